// A stand-in tracker for the two-process test: runs the single-instance
// start hook; the first instance writes what a second launch forwards (the
// folder, then each argument, one a line) to the file named by its second
// argument and quits.
// Usage: single_instance_probe IDENTIFIER OUTPUT [ARGS...]

#include <glib.h>

#include <cstdio>
#include <fstream>

#include "app/single_instance.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<std::string> args(argv, argv + argc);
  GMainLoop* loop = nullptr;
  std::string output = argv[2];
  auto setup = tavelin::app::single_instance_setup(
      argv[1], args, [&](const std::vector<std::string>& forwarded, const std::string& folder) {
        std::ofstream out(output, std::ios::binary);
        out << folder << '\n';
        for (const auto& arg : forwarded) out << arg << '\n';
        if (loop) g_main_loop_quit(loop);
      });
  if (setup.must_exit) {
    std::puts("second");
    std::fflush(stdout);
    return 0;
  }
  loop = g_main_loop_new(nullptr, FALSE);
  std::puts(setup.instance ? "first" : "ordinary");
  std::fflush(stdout);
  g_timeout_add_seconds(30, [](gpointer data) { g_main_loop_quit(static_cast<GMainLoop*>(data)); return G_SOURCE_REMOVE; }, loop);
  g_main_loop_run(loop);
  if (setup.instance) tavelin::app::release_single_instance(*setup.instance);
  g_main_loop_unref(loop);
  return 0;
}
