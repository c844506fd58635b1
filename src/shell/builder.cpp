#include "shell/builder.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include <fmt/format.h>

namespace tavelin::shell {

namespace {

std::string random_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Without the system's random source there is no key that a foreign
      // frame could not guess; refusing to start is the safe answer.
      throw std::runtime_error("the system's random source is unavailable");
    }
    filled += static_cast<std::size_t>(got);
  }
  std::string key;
  for (auto b : bytes) key += fmt::format("{:02x}", b);
  return key;
}

}  // namespace

Builder::Builder() : bridge_key_(random_key()) {}

Builder& Builder::service(Service service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(const BackendFactory& backend, config::Context context) && {
  auto made = backend(std::move(context));
  if (!made) return made.failure();
  std::unique_ptr<App> app = std::move(*made);
  app->bridge_key_ = bridge_key_;
  app->command_handler_ = std::move(command_handler_);
  app->setup_hook_ = std::move(setup_hook_);
  for (auto& register_value : managed_) register_value(*app);
  app->services_ = std::move(services_);
  // Start hooks run in registration order; a service registered later may
  // rely on those before it, and a start hook may end the process.
  for (auto& service : app->services_) {
    if (!service.start) continue;
    auto started = service.start(*app);
    if (!started) return started.failure();
  }
  return app;
}

}  // namespace tavelin::shell
