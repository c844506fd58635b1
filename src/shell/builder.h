#pragma once
// Assembles the application before it runs: services in order, shared
// values, the command handler and the setup hook. Building hands them to a
// backend's App and runs the services' start hooks in registration order.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "common/result.h"
#include "config/config.h"
#include "shell/app.h"

namespace tavelin::shell {

// Creates the backend's App from the configuration (no window yet).
using BackendFactory = std::function<Result<std::unique_ptr<App>>(config::Context)>;

class Builder {
 public:
  // Draws the random key of the command bridge from the system's random source.
  Builder();

  Builder& service(Service service);
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    managed_.push_back([value](App& app) { app.manage<T>(value); });
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);

  const std::string& bridge_key() const { return bridge_key_; }

  // Creates the App, moves everything into it and runs the start hooks.
  Result<std::unique_ptr<App>> build(const BackendFactory& backend, config::Context context) &&;

 private:
  std::string bridge_key_;
  std::vector<Service> services_;
  std::vector<std::function<void(App&)>> managed_;
  CommandHandler command_handler_;
  SetupHook setup_hook_;
};

}  // namespace tavelin::shell
