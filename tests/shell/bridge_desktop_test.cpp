// The command bridge in a real web view: a page calls invoke() and gets
// JSON, raw bytes and error texts back, also when answered from another
// thread.

#include <gtest/gtest.h>

#include <thread>

#include "shell/builder.h"
#include "shell/desktop_page.h"
#include "shell/fake_shell.h"
#include "shell/gtk/gtk_shell.h"

namespace tavelin::shell {
namespace {

using testing::evaluate;

// The suite's only command handler. It answers by exact name and returns false for any other name,
// which the page sees as "command <name> not found", so "Echo" and "echo " both miss.
bool test_handler(Request& request) {
  const auto* args = std::get_if<nlohmann::json>(&request.arguments);
  if (request.name == "echo") {
    if (!args) {
      // With no JSON arguments the variant holds RawBytes, and the reply is a JSON string with
      // their count, e.g. a Uint8Array of 3 gives "raw:3".
      request.reply->json("\"raw:" + std::to_string(std::get<RawBytes>(request.arguments).size()) + "\"");
      return true;
    }
    // dump() serialises the parsed arguments again, so the page gets its own values back; a call
    // without arguments echoes {}.
    request.reply->json(args->dump());
    return true;
  }
  if (request.name == "bytes") {
    // A missing n gives an empty reply. Each byte is its index cast to uint8_t, so it wraps every
    // 256: byte 300 is 44, which the page checks with i & 255.
    std::size_t n = args && args->contains("n") ? (*args)["n"].get<std::size_t>() : 0;
    std::vector<std::uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i);
    request.reply->bytes(std::move(data));
    return true;
  }
  if (request.name == "fail") {
    request.reply->error("it_failed");
    return true;
  }
  if (request.name == "late") {
    // Answered later from a worker thread, as capture_screenshot is.
    std::thread([reply = std::move(request.reply)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reply->json("\"late\"");
    }).detach();
    return true;
  }
  if (request.name == "dropped") {
    // Destroying the reply without an answer rejects the page's promise with "the command ended
    // without an answer".
    request.reply.reset();
    return true;
  }
  if (request.name == "ordered") {
    // The keys are not in sorted order, so ReplyKeysKeepTheirOrder shows whether this text reaches
    // the page without being reordered.
    request.reply->json(R"({"path":"p","size":1,"taken_at":"t","app":null,"detail":null,"kind":null,"activity_pct":null})");
    return true;
  }
  if (request.name == "window") {
    // request.window is the label of the calling window, "main" for this page.
    request.reply->json("\"" + request.window + "\"");
    return true;
  }
  return false;
}

// One app, window and page serve every case; they are built once per suite and kept in statics.
class BridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Holds the compressed bytes that context.assets points into, so it has to outlive the app.
    page_ = new testing::PageAssets;
    page_->add("/index.html", "<!doctype html><html><head><title>bridge</title></head><body>page</body></html>");
    auto context = testing::test_context_for_desktop();
    context.assets = page_->span();
    Builder builder;
    builder.invoke_handler(test_handler);
    auto built = std::move(builder).build(gtk::create_app, std::move(context));
    ASSERT_TRUE(built) << built.error();
    app_ = built->release();
    ASSERT_TRUE(gtk::open_windows_and_setup(*app_));
    ASSERT_TRUE(testing::wait_for_page(*app_));
    // Reached only when every assertion above passed, because a failed ASSERT returns from this
    // function early.
    ready_ = true;
  }
  // A failed suite set-up fails every case instead of skipping it.
  void SetUp() override { ASSERT_TRUE(ready_) << "the window and its page did not come up"; }

  static inline bool ready_ = false;
  static inline testing::PageAssets* page_ = nullptr;
  static inline App* app_ = nullptr;
};

TEST_F(BridgeTest, ThePageHasTheGlobalAndItCannotBeReplaced) {
  // The assignment is wrapped in try because it may throw; the global must stay the same object,
  // and the origin must be the app's own scheme.
  auto result = evaluate(*app_, R"(
    const before = window.__TAVELIN__;
    try { window.__TAVELIN__ = null; } catch (e) {}
    return [typeof before.invoke, window.__TAVELIN__ === before, location.origin];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"(["function",true,"tavelin://localhost"])");
}

TEST_F(BridgeTest, JsonArgumentsAndRepliesArriveIntact) {
  // "s" holds a non-ASCII letter and an escaped quote to check that the text round-trips;
  // Object.keys counts 4 keys.
  auto result = evaluate(*app_, R"(
    const reply = await window.__TAVELIN__.invoke("echo", {a: 1, s: "ü\"x", n: null, list: [true, 2.5]});
    const none = await window.__TAVELIN__.invoke("echo");
    return [reply.a, reply.s, reply.n, reply.list, Object.keys(reply).length, none,
            await window.__TAVELIN__.invoke("window")];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"([1,"ü\"x",null,[true,2.5],4,{},"main"])");
}

TEST_F(BridgeTest, ReplyKeysKeepTheirOrder) {
  auto result = evaluate(*app_, R"(
    return Object.keys(await window.__TAVELIN__.invoke("ordered"));)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"(["path","size","taken_at","app","detail","kind","activity_pct"])");
}

TEST_F(BridgeTest, RawBytesArriveAsAByteArray) {
  auto result = evaluate(*app_, R"(
    const bytes = await window.__TAVELIN__.invoke("bytes", {n: 300000});
    const empty = await window.__TAVELIN__.invoke("bytes", {n: 0});
    let wrong = -1;
    for (let i = 0; i < bytes.length; ++i) if (bytes[i] !== (i & 255)) { wrong = i; break; }
    return [bytes instanceof Uint8Array, bytes.length, wrong, empty instanceof Uint8Array, empty.length];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "[true,300000,-1,true,0]");
}

TEST_F(BridgeTest, FailuresRejectWithTheTextItself) {
  // Only "fail" reaches the handler's error; the other names are unknown, and in every case the
  // rejection value must be a plain string.
  auto result = evaluate(*app_, R"(
    const texts = [];
    for (const name of ["fail", "nope", "Echo", "echo "]) {
      try { await window.__TAVELIN__.invoke(name, {}); texts.push("resolved"); }
      catch (e) { texts.push(typeof e === "string" ? e : "not a string"); }
    }
    return texts;)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"(["it_failed","command nope not found","command Echo not found","command echo  not found"])");
}

TEST_F(BridgeTest, RepliesFromAnotherThreadAndDroppedRepliesSettle) {
  auto result = evaluate(*app_, R"(
    const late = window.__TAVELIN__.invoke("late");
    const quick = await window.__TAVELIN__.invoke("echo", {q: 1});
    let dropped;
    try { await window.__TAVELIN__.invoke("dropped"); dropped = "resolved"; } catch (e) { dropped = e; }
    return [await late, quick, dropped];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"(["late",{"q":1},"the command ended without an answer"])");
}

TEST_F(BridgeTest, ByteArgumentsAreSentAsRawBytes) {
  auto result = evaluate(*app_, R"(
    return [await window.__TAVELIN__.invoke("echo", new Uint8Array([1, 2, 3])),
            await window.__TAVELIN__.invoke("echo", new ArrayBuffer(5))];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"(["raw:3","raw:5"])");
}

TEST_F(BridgeTest, AMessageWithoutThePageKeyIsRefused) {
  // Posts on the WebKit message handler directly, skipping invoke(): a wrong key and a missing key
  // get the same refusal, and a bare number is malformed.
  auto result = evaluate(*app_, R"(
    const channel = window.webkit.messageHandlers.tavelin_ipc;
    const texts = [];
    for (const message of [{key: "guess", command: "echo", args: {}}, {command: "echo"}, 5]) {
      // The raw channel answers with envelopes; a refusal is an error envelope.
      const reply = await channel.postMessage(message);
      texts.push(reply.error ?? "accepted");
    }
    return texts;)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"(["the command bridge refused a message without the page's key",)"
                     R"("the command bridge refused a message without the page's key",)"
                     R"("the command bridge received a malformed message"])");
}

TEST_F(BridgeTest, TheAppSchemeServesOnlyItsAssets) {
  // Even a path under /__tavelin__/reply/ answers 404 through fetch, and pages are served without
  // a content-security-policy header.
  auto result = evaluate(*app_, R"(
    const page = await fetch("/index.html");
    const missing = await fetch("/missing.js");
    const token = await fetch("/__tavelin__/reply/0123");
    return [page.status, page.headers.get("content-type"), missing.status, token.status,
            page.headers.get("content-security-policy")];)");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"([200,"text/html; charset=utf-8",404,404,null])");
}

}  // namespace
}  // namespace tavelin::shell
