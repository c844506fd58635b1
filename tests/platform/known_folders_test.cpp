/*
 * Checks that local_data_folder uses XDG_DATA_HOME when it is absolute, otherwise falls back to
 * HOME plus /.local/share, and fails when neither is usable. The test changes the process
 * environment and puts it back at the end.
 */
#include "platform/known_folders.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tavelin::platform {
namespace {

TEST(LocalDataFolder, PrefersXdgDataHomeThenHome) {
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  // The values are copied into strings because a later setenv or unsetenv may invalidate the
  // pointers getenv returned.
  std::string data = saved_data ? saved_data : "", home = saved_home ? saved_home : "";

  setenv("XDG_DATA_HOME", "/tmp/data", 1);
  EXPECT_EQ(local_data_folder().value(), "/tmp/data");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/worker", 1);
  EXPECT_EQ(local_data_folder().value(), "/home/worker/.local/share");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(local_data_folder().ok());

  saved_data ? setenv("XDG_DATA_HOME", data.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  saved_home ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace tavelin::platform
