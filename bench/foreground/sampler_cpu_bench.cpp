// CPU time of sampling: runs the real sampler loop (real probes, one-second
// ticks) against the X11 desktop of $DISPLAY while two windows of the test
// program take turns in front, then reports the CPU time of the loop thread
// and of the whole process, per tick and as a share of one core.
// Usage: sampler_cpu_bench [seconds]   (default 60)

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "activity/commands.h"
#include "foreground/sampler.h"

namespace {

using namespace std::chrono_literals;

struct Window {
  pid_t pid = -1;
  FILE* input = nullptr;
};

Window spawn_window(const char* title) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  Window window;
  window.pid = fork();
  if (window.pid == 0) {
    dup2(fds[0], 0);
    close(fds[1]);
    freopen("/dev/null", "w", stdout);
    execl(TAVELIN_TEST_WINDOW, TAVELIN_TEST_WINDOW, title, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  window.input = fdopen(fds[1], "w");
  return window;
}

void command(Window& window, const char* text) {
  std::fprintf(window.input, "%s\n", text);
  std::fflush(window.input);
}

double seconds_of(clockid_t clock) {
  timespec value{};
  clock_gettime(clock, &value);
  return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_nsec) / 1e9;
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavelin;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X11 display: run inside scripts/desktop-session\n");
    return 2;
  }

  Window first = spawn_window("Quarterly plan - draft");
  Window second = spawn_window("Release notes");
  std::this_thread::sleep_for(1s);

  auto engine = make_shared_guarded<activity::Engine>();
  activity::set_tracking(*engine, activity::TrackingSettings{true, 5, 15, true, true});

  const double process_start = process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  std::thread sampler(foreground::sample_foreground_loop, engine, foreground::system_probes());
  clockid_t sampler_clock{};
  pthread_getcpuclockid(sampler.native_handle(), &sampler_clock);
  sampler.detach();

  // The first ticks also connect to the display; the steady figure leaves
  // them out.
  constexpr int kWarmUp = 5;
  double warm_cpu = 0;
  std::uint64_t warm_ticks = 0;
  const auto recorded_ticks = [&engine] {
    auto held = engine->lock();
    std::uint64_t ticks = 0;
    for (const auto& bucket : held->closed_buckets) ticks += bucket.total_ticks;
    if (held->open_bucket) ticks += held->open_bucket->total_ticks;
    return ticks;
  };
  for (int second_index = 0; second_index < seconds; ++second_index) {
    std::this_thread::sleep_for(1s);
    if (second_index + 1 == kWarmUp) {
      warm_cpu = seconds_of(sampler_clock);
      warm_ticks = recorded_ticks();
    }
    // A window stays in front for five seconds, long enough to be adopted.
    if (second_index % 10 == 0) command(first, "activate");
    if (second_index % 10 == 5) command(second, "activate");
    if (second_index % 20 == 7) command(second, ("title Release notes " + std::to_string(second_index)).c_str());
  }

  const double sampler_cpu = seconds_of(sampler_clock);
  const double process_cpu = process_cpu_seconds() - process_start;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const std::uint64_t ticks = recorded_ticks();
  const std::size_t changes = engine->lock()->changes.size();

  std::printf("wall %.1f s, %llu tracked ticks, %zu change records\n", wall,
              static_cast<unsigned long long>(ticks), changes);
  std::printf("sampler thread CPU: %.1f ms total, %.1f us per tick, %.4f %% of one core\n", sampler_cpu * 1e3,
              ticks ? sampler_cpu * 1e6 / static_cast<double>(ticks) : 0.0, sampler_cpu / wall * 100);
  if (ticks > warm_ticks) {
    std::printf("steady, after %d s:  %.1f us per tick\n", kWarmUp,
                (sampler_cpu - warm_cpu) * 1e6 / static_cast<double>(ticks - warm_ticks));
  }
  std::printf("whole process CPU:  %.1f ms total, %.4f %% of one core\n", process_cpu * 1e3,
              process_cpu / wall * 100);

  for (Window* window : {&first, &second}) {
    if (window->input) fclose(window->input);
    int status = 0;
    if (window->pid > 0) waitpid(window->pid, &status, 0);
  }
  std::fflush(stdout);
  _exit(0);  // the sampler thread is never joined, as in the tracker
}
