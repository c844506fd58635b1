// Arbitrary commands from a page: a name line, then the arguments (JSON, or
// raw bytes when they do not parse). Every request must be answered exactly
// once, and nothing may crash. Commands that reach outside the process
// (keyring, registry, processes, the screen, the installer) are left out.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "activity/engine.h"
#include "commands/dispatcher.h"
#include "commands/shared_values.h"
#include "shell/fake_shell.h"
#include "update/update_manager.h"

namespace {

using namespace tavelin;

constexpr std::string_view kOutside[] = {"open_camera_settings", "secret_get",         "secret_set",
                                         "secret_delete",        "autostart_get",      "autostart_set",
                                         "capture_screenshot",   "install_update"};

testing::FakeApp& fuzz_app() {
  static testing::FakeApp* app = [] {
    auto folder = std::filesystem::temp_directory_path() / ("tavelin-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "com.tavelin.tracker" / "shots");
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    static std::filesystem::path scratch = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch, ignored);
    });
    auto* made = new testing::FakeApp;
    made->manage(make_shared_guarded<activity::Engine>());
    made->manage(std::make_shared<commands::LastHide>());
    made->manage(std::make_shared<commands::HideOnBlur>());
    made->manage(make_shared_guarded<update::Pending>());
    made->manage(make_shared_guarded<update::SessionState>());
    made->add_window("main");
    made->monitors = {testing::monitor_at({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.25)};
    made->cursor = shell::CursorPosition{100, 100};
    shell::TrayIconOptions tray;
    tray.id = "main";
    (void)made->create_tray_icon(std::move(tray));
    return made;
  }();
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  std::string name(input.substr(0, newline));
  std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  // A leading digit picks one of the table's names, so that the decoders
  // get exercised and not only the name matching.
  auto names = commands::command_names();
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') name = std::string(names[(name[0] - '0') % names.size()]);
  for (auto outside : kOutside)
    if (name == outside) return 0;

  shell::Arguments arguments = nlohmann::json::object();
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) arguments = shell::RawBytes(body.begin(), body.end());
  else arguments = std::move(parsed);

  auto& app = fuzz_app();
  std::shared_ptr<testing::Answer> answer;
  auto request = testing::make_request(app, name, std::move(arguments), answer);
  bool handled = commands::invoke_handler(request);
  request.reply.reset();
  // Handled: answered exactly once; unknown: the dispatcher said nothing
  // and the dropped reply settled it.
  if (answer->count != 1) std::abort();
  if (!handled && answer->text != "the command ended without an answer") std::abort();
  return 0;
}
