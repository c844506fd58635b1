#include "app/run.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>

#include "app/single_instance.h"
#include "app/start_at_login.h"
#include "commands/dispatcher.h"
#include "commands/popover.h"
#include "commands/shared_values.h"
#include "commands/update_settings.h"
#include "common/os_error.h"
#include "shell/fatal.h"
#include "update/update_manager.h"

namespace tavelin::app {

namespace {

std::vector<std::string>& arguments_store() {
  static std::vector<std::string> arguments;
  return arguments;
}

struct ContextJob {
  Result<config::Context> result = fail("the configuration thread did not run");
};

void* context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->result = config::context_thread_body();
  return nullptr;
}

constexpr const char* kRunFailure = "error while running the Tavelin tracker";

Result<std::string> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(os_error_text(error));
  return path.string();
}

shell::Service single_instance_service() {
  shell::Service service;
  service.name = "single-instance";
  service.start = [](shell::App& app) -> Status {
    auto setup = single_instance_setup(
        app.config().identifier, process_arguments(),
        on_second_instance([&app] { commands::show_popover(app); }),
        [&app](std::function<void()> task) { app.run_on_main_thread(std::move(task)); });
    if (setup.must_exit) {
      // A second launch: the running instance shows its popover.
      app.cleanup_before_exit();
      shell::end_process(0);
    }
    if (setup.instance) app.manage(setup.instance);
    return {};
  };
  service.on_event = [](shell::App& app, shell::RunEvent event) {
    if (event != shell::RunEvent::Exit) return;
    if (auto instance = app.state<SingleInstance>()) release_single_instance(*instance);
  };
  return service;
}

shell::Service start_at_login_service() {
  shell::Service service;
  service.name = "start-at-login";
  service.start = [](shell::App& app) -> Status {
    auto path = executable_path();
    if (!path) return fail("the path of the running executable cannot be read: " + path.error());
    app.manage(std::make_shared<LaunchEntry>(default_launch_entry(std::move(*path))));
    return {};
  };
  return service;
}

}  // namespace

void set_process_arguments(int argc, char** argv) {
  auto& arguments = arguments_store();
  arguments.clear();
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& process_arguments() { return arguments_store(); }

bool has_minimized_flag(std::span<const std::string> arguments) {
  for (const auto& argument : arguments)
    if (argument == kMinimizedFlag) return true;
  return false;
}

bool has_minimized_flag() { return has_minimized_flag(process_arguments()); }

config::Context build_context_on_own_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failed = pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread{};
  if (failed == 0) failed = pthread_create(&thread, &attributes, context_thread, &job);
  pthread_attr_destroy(&attributes);
  if (failed != 0) shell::fatal("unable to create thread with 8MiB stack: " + os_error_text(failed));
  pthread_join(thread, nullptr);
  if (!job.result)
    shell::fatal("the generated application configuration failed during its creation: " + job.result.error());
  return std::move(job.result).value();
}

void run(const shell::BackendFactory& backend) {
  auto engine = make_shared_guarded<activity::Engine>();
  shell::Builder builder;

  builder.service(single_instance_service());
  builder.service(start_at_login_service());
  // The updater service keeps the configuration's updater settings for the
  // update thread and the install command.
  builder.service({"updater",
                   [](shell::App& app) {
                     app.manage(std::make_shared<update::UpdaterSettings>(commands::updater_settings(app.config())));
                     return Status{};
                   },
                   nullptr});

  builder.manage<Guarded<activity::Engine>>(engine);
  builder.manage(std::make_shared<commands::LastHide>());
  builder.manage(std::make_shared<commands::HideOnBlur>());
  builder.manage(make_shared_guarded<update::Pending>());
  builder.manage(make_shared_guarded<update::SessionState>());

  builder.invoke_handler(commands::invoke_handler);
  builder.setup([engine](shell::App& app) { return setup_app(app, engine); });

  config::Context context = build_context_on_own_thread();
  auto app = std::move(builder).build(backend, std::move(context));
  if (!app) shell::fatal(std::string(kRunFailure) + ": " + app.error());
  (*app)->run();
  std::abort();  // run() ends the process itself
}

int program_entry(int argc, char** argv, const shell::BackendFactory& backend) {
  set_process_arguments(argc, argv);
  try {
    run(backend);
  } catch (const std::exception& e) {
    shell::fatal(std::string(kRunFailure) + ": " + e.what());
  }
  return 0;
}

}  // namespace tavelin::app
