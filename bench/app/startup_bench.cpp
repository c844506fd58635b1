// Time from process start to the popover's page loaded, and resident memory
// of the native process (and of WebKit's web and network processes beside
// it) once the page is up. Each iteration starts a fresh process with a
// fresh profile; run it on a display with a tray host, for example
//   tests/shell/private-display build/.../bench/app/startup_bench

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/run.h"
#include "shell/gtk/gtk_shell.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A field of /proc/PID/status in kB, 0 when absent.
long status_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// The resident memory of this process's children whose name starts so.
long children_rss_kb(const std::string& name_prefix) {
  long total = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid_text = entry.path().filename();
    if (pid_text.empty() || !std::isdigit(static_cast<unsigned char>(pid_text[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string content((std::istreambuf_iterator<char>(stat)), {});
    auto close = content.rfind(')');
    auto open = content.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::string comm = content.substr(open + 1, close - open - 1);
    std::istringstream rest(content.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && comm.rfind(name_prefix, 0) == 0) total += status_kb(std::stoi(pid_text), "VmRSS");
  }
  return total;
}

// The child: the program's own start-up, reporting once the page loaded.
int run_child(std::int64_t started_ns, int report_fd) {
  auto backend = [started_ns, report_fd](tavelin::config::Context context) {
    auto made = tavelin::shell::gtk::create_app(std::move(context));
    if (!made) return made;
    tavelin::shell::App* app = made->get();
    // Queued before the setup hook: waits for the window to exist.
    auto watch = std::make_shared<std::function<void()>>();
    *watch = [app, watch, started_ns, report_fd] {
      if (!app->window("main")) return app->run_on_main_thread(*watch);
      tavelin::shell::gtk::on_page_loaded(*app, "main", [started_ns, report_fd] {
        const double loaded_ms = (monotonic_ns() - started_ns) / 1e6;
        // Let the page settle (fonts, first fit) before reading memory.
        tavelin::shell::gtk::pump_for(std::chrono::seconds(1));
        const pid_t self = getpid();
        std::string line = std::to_string(loaded_ms) + " " + std::to_string(status_kb(self, "VmRSS")) + " " +
                           std::to_string(status_kb(self, "RssAnon")) + " " +
                           std::to_string(children_rss_kb("WebKitWebProces")) + " " +
                           std::to_string(children_rss_kb("WebKitNetworkPr")) + "\n";
        (void)!write(report_fd, line.data(), line.size());
        _exit(0);
      });
    };
    app->run_on_main_thread(*watch);
    return made;
  };
  char program[] = "tavelin-tracker";
  char* argv[] = {program, nullptr};
  return tavelin::app::program_entry(1, argv, backend);
}

std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

void BM_StartToPageLoaded(benchmark::State& state) {
  const fs::path scratch = fs::temp_directory_path() / ("tavelin-startup-bench-" + std::to_string(getpid()));
  double native_rss = 0, native_anon = 0, web_rss = 0, network_rss = 0;
  int runs = 0;
  for (auto _ : state) {
    fs::remove_all(scratch);
    fs::create_directories(scratch / "data");
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return state.SkipWithError("no pipe");
    std::string started = std::to_string(monotonic_ns());
    std::string fd = std::to_string(pipe_fds[1]);
    std::string program = self_path();
    char child_flag[] = "--child";
    char* argv[] = {program.data(), child_flag, started.data(), fd.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
      return state.SkipWithError("the child did not start");
    close(pipe_fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
    close(pipe_fds[0]);
    waitpid(pid, nullptr, 0);
    std::istringstream fields(report);
    double loaded_ms = 0;
    long rss = 0, anon = 0, web = 0, network = 0;
    if (!(fields >> loaded_ms >> rss >> anon >> web >> network)) return state.SkipWithError("no report from the child");
    state.SetIterationTime(loaded_ms / 1000.0);
    native_rss += rss;
    native_anon += anon;
    web_rss += web;
    network_rss += network;
    ++runs;
    // The WebKit helpers end with the child; give them a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  fs::remove_all(scratch);
  if (runs == 0) return;
  state.counters["native_rss_MB"] = native_rss / runs / 1024;
  state.counters["native_private_MB"] = native_anon / runs / 1024;
  state.counters["web_process_MB"] = web_rss / runs / 1024;
  state.counters["network_process_MB"] = network_rss / runs / 1024;
}
BENCHMARK(BM_StartToPageLoaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return run_child(std::atoll(argv[2]), std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
