#include "foreground/call_device.h"

#include <gtest/gtest.h>

#include "support/fake_registry.h"

namespace tavelin::foreground {
namespace {

using platform::Hive;
using platform::RegType;
using testing::FakeRegistry;
using testing::RegCall;
using testing::RegOp;

const std::u16string store = std::u16string(CONSENT_STORE_PATH);

struct App {
  std::u16string key;  // below the consent store
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> stop;
};

void add(FakeRegistry& registry, const App& app) {
  std::u16string path = store + u"\\" + app.key;
  registry.put_key(Hive::current_user, path);
  if (app.start) registry.put_qword(Hive::current_user, path, u"LastUsedTimeStart", *app.start);
  if (app.stop) registry.put_qword(Hive::current_user, path, u"LastUsedTimeStop", *app.stop);
}

struct Case {
  const char* what;
  std::vector<App> apps;
  bool in_call;
};

class CallDevice : public ::testing::TestWithParam<Case> {};

TEST_P(CallDevice, Answers) {
  FakeRegistry registry;
  for (const App& app : GetParam().apps) add(registry, app);
  EXPECT_EQ(call_device_in_use(registry), GetParam().in_call);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallDevice,
    ::testing::Values(
        Case{"nothing recorded", {}, false},
        Case{"desktop zoom on the microphone",
             {{u"microphone\\NonPackaged\\C:#Program Files#Zoom#bin#Zoom.exe", 133000000000000000ull, 0}}, true},
        Case{"packaged teams on the webcam only",
             {{u"microphone\\Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", 5, 9},
              {u"webcam\\MSTeams_8wekyb3d8bbwe", 5, 0}},
             true},
        Case{"chrome in a web meeting",
             {{u"microphone\\NonPackaged\\C:#Program Files#Google#Chrome#Application#chrome.exe", 7, 0}}, true},
        Case{"sound recorder holds the microphone",
             {{u"microphone\\Microsoft.WindowsSoundRecorder_8wekyb3d8bbwe", 7, 0}}, false},
        Case{"start and stop both 0", {{u"microphone\\NonPackaged\\zoom.exe", 0, 0}}, false},
        Case{"stop missing", {{u"microphone\\NonPackaged\\zoom.exe", 7, std::nullopt}}, false},
        Case{"start missing", {{u"microphone\\NonPackaged\\zoom.exe", std::nullopt, 0}}, false},
        Case{"use ended", {{u"webcam\\NonPackaged\\zoom.exe", 7, 8}}, false},
        Case{"upper case name", {{u"microphone\\NonPackaged\\C:#APPS#ZOOM.EXE", 7, 0}}, true},
        Case{"no microphone key at all, webcam desktop app",
             {{u"webcam\\NonPackaged\\C:#Discord#Discord.exe", 1, 0}}, true},
        Case{"marker only in another app's name",
             {{u"microphone\\NonPackaged\\zoom.exe", 7, 9}, {u"microphone\\NonPackaged\\recorder.exe", 7, 0}},
             false}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(CallDeviceValues, WrongTypeOrSizeCountsAsUnreadable) {
  FakeRegistry registry;
  const std::u16string app = store + u"\\microphone\\NonPackaged\\zoom.exe";
  registry.put_qword(Hive::current_user, app, u"LastUsedTimeStart", 7);
  registry.put(Hive::current_user, app, u"LastUsedTimeStop", RegType::binary, std::vector<std::uint8_t>(8, 0));
  EXPECT_FALSE(call_device_in_use(registry));  // a stop of the wrong type is "not 0"
  registry.put(Hive::current_user, app, u"LastUsedTimeStop", RegType::qword, std::vector<std::uint8_t>(4, 0));
  EXPECT_FALSE(call_device_in_use(registry));  // and so is one of 4 bytes
  registry.put_qword(Hive::current_user, app, u"LastUsedTimeStop", 0);
  EXPECT_TRUE(call_device_in_use(registry));
  registry.put(Hive::current_user, app, u"LastUsedTimeStart", RegType::dword, {7, 0, 0, 0});
  EXPECT_FALSE(call_device_in_use(registry));
}

TEST(CallDeviceValues, InvalidNamesAndFailingSubkeysAreSkipped) {
  FakeRegistry registry;
  add(registry, {u"microphone\\zoom\xD800", 7, 0});       // not text: skipped
  add(registry, {u"microphone\\teams-broken", 7, 0});     // cannot be opened
  add(registry, {u"microphone\\webex-enum", 7, 0});
  registry.fail(RegOp::open, Hive::current_user, store + u"\\microphone\\teams-broken", u"",
                platform::win32::access_denied);
  // The enumeration itself fails at one index and goes on with the next.
  registry.on_call([](const RegCall& call) -> std::optional<platform::RegStatus> {
    if (call.op == RegOp::enumerate && call.index == 0) return platform::win32::more_data;
    return std::nullopt;
  });
  // Index 0 is "teams-broken" (sorted first), 1 is "webex-enum".
  EXPECT_TRUE(call_device_in_use(registry));
}

TEST(CallDeviceScan, AsksMicrophoneThenItsDesktopAppsThenWebcam) {
  FakeRegistry registry;
  registry.put_key(Hive::current_user, store + u"\\microphone\\NonPackaged");
  registry.put_key(Hive::current_user, store + u"\\webcam\\NonPackaged");
  add(registry, {u"webcam\\NonPackaged\\slack.exe", 1, 0});
  ASSERT_TRUE(call_device_in_use(registry));
  std::vector<std::u16string> opened;
  for (const RegCall& call : registry.calls())
    if (call.op == RegOp::open) opened.push_back(call.path.substr(store.size()));
  // The desktop-apps key under a device key is itself enumerated, has no
  // times and is skipped there.
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"\\microphone", u"\\microphone\\NonPackaged",
                                                 u"\\microphone\\NonPackaged", u"\\webcam",
                                                 u"\\webcam\\NonPackaged", u"\\webcam\\NonPackaged",
                                                 u"\\webcam\\NonPackaged\\slack.exe"}));
}

TEST(CallDeviceScan, StopsAtTheFirstCall) {
  FakeRegistry registry;
  add(registry, {u"microphone\\NonPackaged\\zoom.exe", 1, 0});
  add(registry, {u"webcam\\NonPackaged\\zoom.exe", 1, 0});
  ASSERT_TRUE(call_device_in_use(registry));
  for (const RegCall& call : registry.calls()) EXPECT_EQ(call.path.find(u"webcam"), std::u16string::npos);
}

}  // namespace
}  // namespace tavelin::foreground
