// The real command table answering a page in a real web view: JSON values,
// raw bytes, refusal codes, the shell's rejections and not-found texts, a
// reply from the async runtime, and the popover fitted on screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "activity/engine.h"
#include "commands/dispatcher.h"
#include "commands/shared_values.h"
#include "shell/builder.h"
#include "shell/desktop_page.h"
#include "shell/fake_shell.h"
#include "shell/gtk/gtk_shell.h"
#include "update/update_manager.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::evaluate;

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[1024];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

class CommandsDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shots_ = fs::path(std::getenv("XDG_DATA_HOME")) / "com.tavelin.tracker" / "shots";
    fs::create_directories(shots_);
    page_ = new testing::PageAssets;
    page_->add("/index.html", "<!doctype html><html><head><title>commands</title></head><body></body></html>");
    auto context = testing::test_context_for_desktop();
    context.assets = page_->span();
    shell::Builder builder;
    builder.manage(make_shared_guarded<activity::Engine>());
    builder.manage(std::make_shared<commands::LastHide>());
    builder.manage(std::make_shared<commands::HideOnBlur>());
    builder.manage(make_shared_guarded<update::Pending>());
    builder.manage(make_shared_guarded<update::SessionState>());
    builder.invoke_handler(commands::invoke_handler);
    auto built = std::move(builder).build(shell::gtk::create_app, std::move(context));
    ASSERT_TRUE(built) << built.error();
    app_ = built->release();
    ASSERT_TRUE(shell::gtk::open_windows_and_setup(*app_));
    ASSERT_TRUE(testing::wait_for_page(*app_));
    ready_ = true;
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "the window and its page did not come up"; }

  static inline bool ready_ = false;
  static inline testing::PageAssets* page_ = nullptr;
  static inline shell::App* app_ = nullptr;
  static inline fs::path shots_;
};

TEST_F(CommandsDesktopTest, JsonRepliesRejectionsAndUnknownNames) {
  auto result = evaluate(*app_, R"(
    const ipc = window.__TAVELIN__;
    const text = async (p) => { try { await p; return "resolved"; } catch (e) { return e; } };
    // Stringified here: the test's own result would lose its key order on
    // the way out of the page.
    return JSON.stringify([
      await ipc.invoke("hide_on_blur_get"),
      await ipc.invoke("take_observations"),
      await ipc.invoke("set_tracking", {on: false, idle_limit_min: 5, reading_grace_min: 2, apps: true, activity: true}),
      await text(ipc.invoke("set_tracking", {on: true, idle_limit_min: 2.5, reading_grace_min: 2, apps: true, activity: true})),
      await text(ipc.invoke("set_tray_state", {on: true})),
      await text(ipc.invoke("install_update")),
      await text(ipc.invoke("Take_observations")),
    ]);)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(nlohmann::json::parse(*result).get<std::string>(),
            R"([true,{"changes":[],"samples":[]},null,)"
            R"("invalid argument `idle_limit_min` for command `set_tracking`: expected a whole number from 0 to 4294967295, found the number 2.5",)"
            R"("no_tray","session_unresolved_or_tracking","command Take_observations not found"])");
}

TEST_F(CommandsDesktopTest, ReadFileGivesTheShotsBytes) {
  std::string bytes("RIFF\x00\x01\x02\xff", 8);
  { std::ofstream(shots_ / "1700000000123-42.webp", std::ios::binary) << bytes; }
  auto result = evaluate(*app_, "const path = " + nlohmann::json((shots_ / "1700000000123-42.webp").string()).dump() + R"(;
    const data = await window.__TAVELIN__.invoke("read_file", {path});
    let outside;
    try { await window.__TAVELIN__.invoke("read_file", {path: "/etc/hostname"}); outside = "read"; }
    catch (e) { outside = e; }
    const deleted = await window.__TAVELIN__.invoke("delete_file", {path});
    return [data instanceof Uint8Array, Array.from(data), outside, deleted];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"([true,[82,73,70,70,0,1,2,255],"path_not_allowed",null])");
  EXPECT_FALSE(fs::exists(shots_ / "1700000000123-42.webp"));
}

TEST_F(CommandsDesktopTest, CaptureIsAnsweredFromTheRuntime) {
  auto result = evaluate(*app_, R"(
    const texts = [];
    const both = [window.__TAVELIN__.invoke("capture_screenshot"), window.__TAVELIN__.invoke("capture_screenshot")];
    texts.push(await window.__TAVELIN__.invoke("hide_popover"));
    for (const p of both) { try { await p; texts.push("captured"); } catch (e) { texts.push(e); } }
    return texts;)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"([null,"tracking_off","tracking_off"])");
}

TEST_F(CommandsDesktopTest, FitPopoverSizesAndAnchorsTheShownWindow) {
  auto window = app_->window("main");
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->show());
  auto result = evaluate(*app_, R"(return await window.__TAVELIN__.invoke("fit_popover", {height: 300});)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "null");
  const std::string id = std::to_string(shell::gtk::x11_window_id(*app_, "main"));
  std::string info;
  bool placed = shell::gtk::pump_until(
      [&] {
        info = shell_output("xwininfo -id " + id);
        return info.find("Height: 300") != std::string::npos;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(placed) << info;
  EXPECT_NE(info.find("Width: 360"), std::string::npos) << info;
  // Work area bottom 1048 (the tray host's strut), margin 12: top at 736.
  shell::gtk::pump_until([&] { return shell_output("xwininfo -id " + id).find("upper-left Y:  736") != std::string::npos; },
                         std::chrono::seconds(5));
  EXPECT_NE(shell_output("xwininfo -id " + id).find("Absolute upper-left Y:  736"), std::string::npos)
      << shell_output("xwininfo -id " + id);
}

}  // namespace
}  // namespace tavelin
