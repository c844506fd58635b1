/*
 * Tests of Builder and App, run on FakeApp through fake_backend, which wraps the built context in
 * a FakeApp and never fails. They check that shared values registered with manage() are in place
 * before any start hook runs, that hooks run in the order they were added, and that a failing hook
 * ends the build. They also check that each Builder draws its own bridge key, that cleanup runs
 * only once, and that a Reply settles on its first answer or, if it is dropped, with an error.
 */
#include "shell/builder.h"

#include <gtest/gtest.h>

#include "shell/fake_shell.h"

namespace tavelin::shell {
namespace {

using testing::FakeApp;

BackendFactory fake_backend() {
  return [](config::Context context) -> Result<std::unique_ptr<App>> {
    return std::unique_ptr<App>(new FakeApp(std::move(context)));
  };
}

TEST(BuilderTest, ServicesStartInOrderWithTheSharedValuesInPlace) {
  std::vector<std::string> order;
  Builder builder;
  builder.manage(std::make_shared<int>(5));
  // A service is {name, start hook, run-event hook}; nullptr leaves that hook out.
  builder.service({"first", [&](App& app) {
                     order.push_back("first:" + std::to_string(*app.state<int>()));
                     return Status{};
                   },
                   nullptr});
  builder.service({"second", [&](App&) {
                     order.push_back("second");
                     return Status{};
                   },
                   nullptr});
  auto app = std::move(builder).build(fake_backend(), testing::test_context());
  ASSERT_TRUE(app);
  EXPECT_EQ(order, (std::vector<std::string>{"first:5", "second"}));
}

TEST(BuilderTest, AFailingStartHookFailsTheBuildAndStopsTheRest) {
  bool later_ran = false;
  Builder builder;
  builder.service({"single-instance", [](App&) -> Status { return fail("no lock"); }, nullptr});
  builder.service({"later", [&](App&) {
                     later_ran = true;
                     return Status{};
                   },
                   nullptr});
  auto app = std::move(builder).build(fake_backend(), testing::test_context());
  ASSERT_FALSE(app);
  // The hook's failure text becomes the build's error as it stands.
  EXPECT_EQ(app.error(), "no lock");
  EXPECT_FALSE(later_ran);
}

TEST(BuilderTest, SharedValuesAreRegisteredOnceAndFoundByType) {
  FakeApp app;
  EXPECT_EQ(app.state<double>(), nullptr);
  EXPECT_TRUE(app.manage(std::make_shared<double>(1.5)));
  // A second value of a type that is already registered is refused, and the first value stays.
  EXPECT_FALSE(app.manage(std::make_shared<double>(2.5)));
  EXPECT_EQ(*app.state<double>(), 1.5);
}

TEST(BuilderTest, EveryBuilderDrawsItsOwnKey) {
  Builder a, b;
  EXPECT_EQ(a.bridge_key().size(), 32u);
  EXPECT_NE(a.bridge_key(), b.bridge_key());
}

TEST(AppTest, CleanUpDeliversTheExitEventOnceAndRemovesTheTray) {
  FakeApp app;
  int exits = 0;
  app.add_service({"svc", nullptr, [&](App&, RunEvent event) { exits += event == RunEvent::Exit; }});
  app.cleanup_before_exit();
  // The second call does nothing: the Exit event and the tray removal are counted once each.
  app.cleanup_before_exit();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(app.trays_removed, 1);
}

TEST(ReplyTest, OnlyTheFirstAnswerCountsAndADroppedReplyAnswersWithAnError) {
  // Declared outside both scopes so it can be read after the FakeApp and the request are gone;
  // make_request replaces it with a fresh Answer each time.
  std::shared_ptr<testing::Answer> answer;
  {
    FakeApp app;
    auto request = testing::make_request(app, "x", nlohmann::json::object(), answer);
    request.reply->json("1");
    // Reply lets only the first answer through to send_*, so FakeReply's count stays 1 and the
    // text stays "1".
    request.reply->error("late");
    EXPECT_EQ(answer->text, "1");
    EXPECT_EQ(answer->count, 1);
  }
  {
    FakeApp app;
    // The request leaves scope unanswered, and destroying its reply sends the error that is
    // checked below.
    auto request = testing::make_request(app, "x", nlohmann::json::object(), answer);
  }
  EXPECT_EQ(answer->kind, testing::Answer::Kind::Error);
  EXPECT_EQ(answer->text, "the command ended without an answer");
}

TEST(AppTest, TheDataFolderIsTheIdentifierUnderTheLocalDataFolder) {
  FakeApp app;
  // Set before the call; the folder is XDG_DATA_HOME joined with the identifier from test_context.
  setenv("XDG_DATA_HOME", "/tmp/tavelin-xdg", 1);
  auto folder = app.app_local_data_dir();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->string(), "/tmp/tavelin-xdg/com.tavelin.tracker");
}

}  // namespace
}  // namespace tavelin::shell
