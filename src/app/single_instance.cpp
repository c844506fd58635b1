#include "app/single_instance.h"

#include <filesystem>
#include <mutex>

#include "platform/registry.h"

namespace tavelin::app {

namespace {

std::string valid_utf8(std::string_view text) {
  return platform::utf8_from_utf16(platform::utf16_from_utf8(text)).value_or(std::string());
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    fields.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::string working_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

}  // namespace

SingleInstanceNames single_instance_names(std::string_view identifier) {
  std::string id(identifier);
  return {id + "-sim", id + "-sic", id + "-siw"};
}

std::vector<std::uint8_t> build_copydata_payload(std::string_view folder, const std::vector<std::string>& args) {
  std::string text = valid_utf8(folder);
  for (const std::string& arg : args) {
    text.push_back('\0');
    text += valid_utf8(arg);
  }
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<ForwardedLaunch> parse_copydata(std::uint64_t data, std::span<const std::uint8_t> payload) {
  std::string_view bytes(reinterpret_cast<const char*>(payload.data()), payload.size());
  char separator;
  if (data == COPYDATA_ARGS_TEXT) {
    bytes = bytes.substr(0, bytes.find('\0'));
    separator = '|';
  } else if (data == COPYDATA_ARGS_NUL) {
    separator = '\0';
  } else {
    return std::nullopt;
  }
  // Split the bytes first: U+FFFD never holds either separator.
  std::vector<std::string> fields = split(bytes, separator);
  ForwardedLaunch launch;
  launch.working_folder = valid_utf8(fields.front());
  for (std::size_t i = 1; i < fields.size(); ++i) launch.args.push_back(valid_utf8(fields[i]));
  return launch;
}

std::intptr_t instance_window_proc(const SecondInstanceCallback& callback, std::uint64_t data,
                                   std::span<const std::uint8_t> payload) {
  auto launch = parse_copydata(data, payload);
  if (launch && callback) callback(launch->args, launch->working_folder);
  return 1;
}

SecondInstanceCallback on_second_instance(std::function<void()> show_popover) {
  return [show = std::move(show_popover)](const std::vector<std::string>&, const std::string&) {
    if (show) show();
  };
}

SingleInstanceSetup single_instance_setup(std::string_view identifier, const std::vector<std::string>& args,
                                          SecondInstanceCallback callback, platform::UiPost post) {
  SingleInstanceNames names = single_instance_names(identifier);
  platform::MutexOutcome mutex = platform::create_named_mutex(names.mutex);

  if (mutex.creation == platform::MutexCreation::already_exists) {
    auto window = platform::find_instance_window(names.window_class, names.window_name);
    if (!window) {
      // An ordinary instance: the handle stays open, unused, until the
      // process ends, and nothing is registered.
      static std::vector<std::unique_ptr<platform::NamedMutex>> kept_open;
      static std::mutex kept_mutex;
      std::lock_guard lock(kept_mutex);
      kept_open.push_back(std::move(mutex.handle));
      return {};
    }
    if (std::uint32_t owner = window->owner_process(); owner != 0) platform::allow_set_foreground_window(owner);
    std::vector<std::uint8_t> payload = build_copydata_payload(working_folder(), args);
    // The answer, a time-out and a failure all end this launch alike.
    (void)window->send_copy_data(COPYDATA_ARGS_NUL, payload, SECOND_INSTANCE_SEND_TIMEOUT);
    return {true, nullptr};
  }

  // Created, or the mutex failed: this is the first instance.
  auto instance = std::make_shared<SingleInstance>();
  instance->mutex = std::move(mutex.handle);
  instance->window = platform::create_message_window(
      names.window_class, names.window_name,
      [callback = std::move(callback)](std::uint64_t data, std::span<const std::uint8_t> payload) {
        return instance_window_proc(callback, data, payload);
      },
      std::move(post));
  return {false, std::move(instance)};
}

void release_single_instance(SingleInstance& instance) {
  instance.mutex.reset();
  instance.window.reset();
}

}  // namespace tavelin::app
