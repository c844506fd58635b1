#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "activity/engine.h"
#include "commands/shared_values.h"
#include "shell/fake_shell.h"
#include "support/temp_dir.h"
#include "update/update_manager.h"

namespace tavelin::commands {
namespace {

using nlohmann::json;
using testing::Answer;

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
    std::filesystem::create_directories(temp.path() / "com.tavelin.tracker");
    app.manage(engine);
    app.manage(last_hide);
    app.manage(hide_on_blur);
    app.manage(pending);
    app.manage(session);
    window = app.add_window("main");
    app.monitors = {testing::monitor_at({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0)};
  }

  // Sends one command and gives its answer; false from the handler is the
  // shell's not-found answer.
  Answer send(const std::string& name, shell::Arguments arguments = json::object()) {
    std::shared_ptr<Answer> answer;
    auto request = testing::make_request(app, name, std::move(arguments), answer);
    if (!invoke_handler(request)) {
      request.reply->error(shell::not_found_text(name));
    }
    request.reply.reset();
    return *answer;
  }

  testing::TempDir temp;
  testing::FakeApp app;
  activity::SharedEngine engine = make_shared_guarded<activity::Engine>();
  std::shared_ptr<LastHide> last_hide = std::make_shared<LastHide>();
  std::shared_ptr<HideOnBlur> hide_on_blur = std::make_shared<HideOnBlur>();
  Shared<update::Pending> pending = make_shared_guarded<update::Pending>();
  Shared<update::SessionState> session = make_shared_guarded<update::SessionState>();
  std::shared_ptr<testing::FakeWindow> window;
};

TEST_F(DispatcherTest, TheTableHoldsTheTwentyCommands) {
  std::vector<std::string> names(command_names().begin(), command_names().end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "autostart_get", "autostart_set", "capture_screenshot", "delete_file", "discard_observations",
                       "fit_popover", "hide_on_blur_get", "hide_on_blur_set", "hide_popover", "install_update",
                       "open_camera_settings", "read_file", "secret_delete", "secret_get", "secret_set",
                       "set_session_state", "set_tracking", "set_tray_state", "take_observations", "update_ready"}));
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  window->visible = true;
  for (const std::string& name : {std::string("Hide_popover"), std::string("hide_popover "),
                                  std::string(" hide_popover"), std::string("hide_popove"),
                                  std::string("hide_popoverx"), std::string("HIDE_POPOVER"),
                                  std::string("hide-popover"), std::string(), std::string("hide_popover\0", 13)}) {
    std::shared_ptr<Answer> answer;
    auto request = testing::make_request(app, name, json::object(), answer);
    EXPECT_FALSE(invoke_handler(request)) << name;
    EXPECT_EQ(answer->kind, Answer::Kind::None) << "an unknown command answered by itself: " << name;
  }
  EXPECT_TRUE(window->visible);  // nothing ran
  EXPECT_EQ(window->hide_calls, 0);
  EXPECT_EQ(send("hide_popover").text, "null");
  EXPECT_FALSE(window->visible);
}

TEST_F(DispatcherTest, SetTrackingDecodesEachArgumentByKeyAndKind) {
  const json valid = {{"on", true}, {"idle_limit_min", 5}, {"reading_grace_min", 4294967295u},
                      {"apps", true}, {"activity", false}};
  struct Case {
    const char* what;
    std::string key;
    json value;  // null with `remove` drops the key
    bool remove;
    std::string reason;  // empty: accepted
  };
  const Case cases[] = {
      {"valid", "", nullptr, false, ""},
      {"extra keys are ignored", "unknown_key", "x", false, ""},
      {"fractional minutes", "idle_limit_min", 2.5, false, "expected a whole number from 0 to 4294967295, found the number 2.5"},
      {"negative minutes", "idle_limit_min", -1, false, "expected a whole number from 0 to 4294967295, found the integer -1"},
      {"minutes as a string", "idle_limit_min", "5", false, "expected a whole number from 0 to 4294967295, found the string \"5\""},
      {"minutes above 32 bits", "reading_grace_min", 4294967296u, false, "expected a whole number from 0 to 4294967295, found the integer 4294967296"},
      {"zero minutes", "idle_limit_min", 0, false, ""},
      {"whole float is not an integer", "idle_limit_min", 5.0, false, "expected a whole number from 0 to 4294967295, found the number 5.0"},
      {"flag as a number", "on", 1, false, "expected true or false, found the integer 1"},
      {"flag as null", "activity", nullptr, false, "expected true or false, found null"},
      {"apps missing", "apps", nullptr, true, "missing required key apps"},
  };
  for (const auto& c : cases) {
    json arguments = valid;
    if (c.remove) arguments.erase(c.key);
    else if (!c.key.empty()) arguments[c.key] = c.value;
    engine->lock()->tracking = false;
    engine->lock()->idle_limit_min = 77;
    auto answer = send("set_tracking", arguments);
    if (c.reason.empty()) {
      EXPECT_EQ(answer.kind, Answer::Kind::Json) << c.what << ": " << answer.text;
      EXPECT_TRUE(engine->lock()->tracking) << c.what;
      continue;
    }
    const std::string key = c.key;
    EXPECT_EQ(answer.kind, Answer::Kind::Error) << c.what;
    EXPECT_EQ(answer.text, "invalid argument `" + key + "` for command `set_tracking`: " + c.reason) << c.what;
    // The operation did not run: the Engine keeps its settings.
    EXPECT_FALSE(engine->lock()->tracking) << c.what;
    EXPECT_EQ(engine->lock()->idle_limit_min, 77u) << c.what;
  }
}

TEST_F(DispatcherTest, RejectionsAreNeverOneSnakeCaseWord) {
  const std::regex refusal("^[a-z]+(_[a-z]+)*$");
  for (auto& [name, arguments] : std::vector<std::pair<std::string, shell::Arguments>>{
           {"fit_popover", json{{"height", nullptr}}},
           {"fit_popover", json::array()},
           {"fit_popover", shell::RawBytes{1, 2, 3}},
           {"set_tray_state", json("on")},
           {"secret_get", json::object()},
           {"no_such_command", json::object()}}) {
    auto answer = send(name, arguments);
    EXPECT_EQ(answer.kind, Answer::Kind::Error) << name;
    EXPECT_FALSE(std::regex_match(answer.text, refusal)) << answer.text;
  }
  EXPECT_EQ(send("fit_popover", shell::RawBytes{1}).text,
            "invalid argument `height` for command `fit_popover`: the arguments are raw bytes, not a JSON object");
  EXPECT_EQ(send("fit_popover", json::array()).text,
            "invalid argument `height` for command `fit_popover`: the arguments are an array, not a JSON object");
}

TEST_F(DispatcherTest, CommandsWithoutArgumentsRunWithAnEmptyObjectOrAnything) {
  EXPECT_EQ(send("hide_on_blur_get").text, "true");
  EXPECT_EQ(send("take_observations").kind, Answer::Kind::Json);
  EXPECT_EQ(send("discard_observations").text, "null");
  EXPECT_EQ(send("update_ready").text, "null");
  EXPECT_EQ(send("update_ready", shell::RawBytes{}).text, "null");  // nothing is decoded
  EXPECT_EQ(send("install_update").text, "session_unresolved_or_tracking");
  EXPECT_EQ(send("hide_popover", json(5)).text, "null");
}

TEST_F(DispatcherTest, PopoverAndTrayCommandsReplyAsTheirOperations) {
  EXPECT_EQ(send("fit_popover", json{{"height", 400}}).text, "null");
  EXPECT_EQ(window->size.height, 400);
  EXPECT_EQ(send("fit_popover", json{{"height", 400.5}}).text, "null");
  EXPECT_EQ(window->size.height, 400.5);
  EXPECT_EQ(send("set_tray_state", json{{"on", true}}).text, "no_tray");
  EXPECT_EQ(send("hide_on_blur_set", json{{"on", false}}).text, "null");
  EXPECT_EQ(send("hide_on_blur_get").text, "false");
}

TEST_F(DispatcherTest, SessionStateFeedsTheInstallGate) {
  EXPECT_EQ(send("set_session_state", json{{"resolved", true}}).kind, Answer::Kind::Error);
  EXPECT_EQ(send("set_session_state", json{{"resolved", true}, {"clocked_in", false}}).text, "null");
  EXPECT_EQ(send("install_update").text, "no_update");
  engine->lock()->tracking = true;
  EXPECT_EQ(send("install_update").text, "session_unresolved_or_tracking");
}

TEST_F(DispatcherTest, ReadFileAnswersRawBytesOnlyInsideTheShotsFolder) {
  auto shots = temp.path() / "com.tavelin.tracker" / "shots";
  std::filesystem::create_directories(shots);
  { std::ofstream(shots / "1-2.webp", std::ios::binary) << std::string("\x00\x01\xff", 3); }
  auto answer = send("read_file", json{{"path", (shots / "1-2.webp").string()}});
  ASSERT_EQ(answer.kind, Answer::Kind::Bytes) << answer.text;
  EXPECT_EQ(answer.bytes, (std::vector<std::uint8_t>{0, 1, 255}));
  { std::ofstream(temp.path() / "outside.txt") << "secret"; }
  EXPECT_EQ(send("read_file", json{{"path", (temp.path() / "outside.txt").string()}}).text, "path_not_allowed");
  EXPECT_EQ(send("delete_file", json{{"path", (shots / "1-2.webp").string()}}).text, "null");
  EXPECT_FALSE(std::filesystem::exists(shots / "1-2.webp"));
}

TEST_F(DispatcherTest, CaptureRunsOnTheRuntimeAndOtherCommandsDoNotWait) {
  // With tracking off the capture answers at once; what matters is that it
  // is answered by the task, off this thread.
  std::shared_ptr<Answer> first, second;
  auto one = testing::make_request(app, "capture_screenshot", json::object(), first);
  auto two = testing::make_request(app, "capture_screenshot", json::object(), second);
  ASSERT_TRUE(invoke_handler(one));
  ASSERT_TRUE(invoke_handler(two));
  EXPECT_EQ(send("hide_popover").text, "null");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((first->count == 0 || second->count == 0) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(first->text, "tracking_off");
  EXPECT_EQ(second->text, "tracking_off");
  EXPECT_EQ(first->count, 1);
}

TEST_F(DispatcherTest, AStateNeverManagedIsRejectedWithItsKey) {
  testing::FakeApp bare;
  std::shared_ptr<Answer> answer;
  auto request = testing::make_request(bare, "hide_on_blur_get", json::object(), answer);
  ASSERT_TRUE(invoke_handler(request));
  EXPECT_EQ(answer->text,
            "invalid argument `state` for command `hide_on_blur_get`: the shared value it names is not under the "
            "shell's management");
}

}  // namespace
}  // namespace tavelin::commands
