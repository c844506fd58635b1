#pragma once
// The three worker threads' bodies, and the first-run start at login.

#include <filesystem>
#include <functional>

#include "activity/engine.h"
#include "common/result.h"
#include "shell/app.h"

namespace tavelin::app {

struct Workers {
  std::function<void()> retention;  // given the shots folder
  std::function<void()> sampler;    // given the Engine
  std::function<void()> update;     // given the application handle
};

Workers worker_bodies(shell::App& app, activity::SharedEngine engine, std::filesystem::path shots_folder);

// Switches start at login on, with the program's own entry.
Status switch_on_start_at_login(shell::App& app);

}  // namespace tavelin::app
