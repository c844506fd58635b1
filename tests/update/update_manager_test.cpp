/*
 * Unit tests for installing updates with no network. A fixture signs packages in-process with a
 * fresh key, puts them in a Guarded<Pending> and calls install_update with session, engine and
 * settings guards of its own. The exit hooks are closures that only record "before_exit" and
 * "end_process N" in events_, so a test can see how far an install got while the process keeps
 * running. The package used for a successful install is a shell script that writes its own path
 * and arguments to a marker file. TMPDIR points at the test folder, so package folders land where
 * the tests can inspect them.
 */
#include "update/update_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"
#include "test_signing.h"

namespace tavelin::update {
namespace {

using testing::bytes_of;
using testing::TestKey;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls every 50 ms for up to 200 tries, about ten seconds, because the installer runs on its own
// and writes its marker after install_update has returned.
bool wait_for_file(const std::filesystem::path& path) {
  for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::filesystem::exists(path);
}

class UpdateManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // An HTTPS endpoint is needed for the settings to pass the checks that
    // BrokenSettingsAreTheUpdatersError exercises; no test in this file fetches from it.
    settings_.endpoints = {"https://127.0.0.1:9/tracker/latest.json"};
    // The setting is built from key_, so packages from signed_update verify unless their bytes are
    // changed afterwards.
    settings_.pubkey = key_.public_setting();
    settings_.install_mode = "passive";
    // Package folders land inside the test's own folder.
    old_tmpdir_ = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    // The overwrite flag 1 replaces any inherited value; TearDown restores it or unsets it, so
    // later tests see the original environment.
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // A package that records how it was started, signed with the configured key.
  PendingUpdate installer_update(const std::string& version = "0.2.0") {
    // The script writes a .tmp file and renames it, so wait_for_file never sees a half-written
    // marker; line one is $0, the program's path, and line two is all arguments joined.
    std::string script = "#!/bin/sh\nprintf '%s\\n%s' \"$0\" \"$*\" > '" + marker().string() + ".tmp' && mv '" +
                         marker().string() + ".tmp' '" + marker().string() + "'\n";
    return signed_update(script, version);
  }
  PendingUpdate signed_update(const std::string& bytes, const std::string& version = "0.2.0") {
    PendingUpdate update;
    update.release.version = version;
    update.release.platform = "linux-x86_64";
    update.release.url = "https://127.0.0.1:9/tracker/tavelin-" + version + ".run";
    // The signature covers exactly these bytes in the prehashed form, so any later edit to
    // update.package must fail verification.
    update.release.signature = key_.sign(bytes_of(bytes), SignatureAlgorithm::PrehashedBlake2b);
    update.package.assign(bytes.begin(), bytes.end());
    return update;
  }
  std::filesystem::path marker() const { return dir_.path() / "installed"; }

  // Every call shares pending_, so a second call shows whether the first one consumed the update.
  Status install() { return install_update(pending_, session_, engine_, settings_, hooks_); }

  tavelin::testing::TempDir dir_;
  std::optional<std::string> old_tmpdir_;
  TestKey key_ = TestKey::generate();
  UpdaterSettings settings_;
  Guarded<Pending> pending_;
  Guarded<SessionState> session_;
  Guarded<activity::Engine> engine_;
  std::vector<std::string> events_;
  // Neither hook touches the process, so an empty events_ proves install_update stopped before its
  // clean-up.
  ExitHooks hooks_{[this] { events_.push_back("before_exit"); },
                   [this](int code) { events_.push_back("end_process " + std::to_string(code)); }};
};

// update_ready only reads: the version stays pending across calls, and a poisoned guard reads as
// no update rather than as an error.
TEST_F(UpdateManager, UpdateReadyAnswersThePendingVersion) {
  EXPECT_EQ(update_ready(pending_), std::nullopt);
  pending_.lock()->update = signed_update("bytes", "0.3.1-beta.2");
  EXPECT_EQ(update_ready(pending_), "0.3.1-beta.2");
  EXPECT_EQ(update_ready(pending_), "0.3.1-beta.2");  // reading leaves it pending
  pending_.mark_poisoned();
  EXPECT_EQ(update_ready(pending_), std::nullopt);
}

// set_session_state must still write once the lock is poisoned, unlike update_ready, which treats
// poison as empty.
TEST_F(UpdateManager, SetSessionStateWritesThroughAPoisonedLock) {
  set_session_state(session_, true, true);
  EXPECT_TRUE(session_.lock()->resolved);
  EXPECT_TRUE(session_.lock()->clocked_in);
  session_.mark_poisoned();
  set_session_state(session_, true, false);
  EXPECT_TRUE(session_.lock()->resolved);
  EXPECT_FALSE(session_.lock()->clocked_in);
}

// Each row gives the session, tracking and pending inputs, which guard is poisoned, the expected
// error and whether the update is still pending afterwards; e.g. resolved, not clocked in, not
// tracking, with an update, reaches verification, and the bad signature drops the update.
TEST_F(UpdateManager, GateTable) {
  enum class Poison { None, Session, Engine, Pending };
  struct Row {
    bool resolved, clocked_in, tracking, pending;
    Poison poison;
    std::string answer;
    bool stays_pending;
  };
  const std::string bad_signature = "the update package does not match its signature";
  const Row rows[] = {
      // The gate comes before Pending is looked at, so a closed gate keeps the update.
      {false, false, false, true, Poison::None, kGateClosed, true},
      {false, false, false, false, Poison::None, kGateClosed, false},
      {true, true, false, true, Poison::None, kGateClosed, true},
      {true, false, true, true, Poison::None, kGateClosed, true},
      {false, true, true, true, Poison::None, kGateClosed, true},
      {true, false, false, false, Poison::None, kNoUpdate, false},
      {true, false, false, true, Poison::None, bad_signature, false},
      {true, false, false, true, Poison::Session, kPoisonedLock, true},
      {false, true, true, true, Poison::Session, kPoisonedLock, true},
      {true, false, false, true, Poison::Engine, kPoisonedLock, true},
      {true, false, false, true, Poison::Pending, kPoisonedLock, true},
      {false, false, false, true, Poison::Pending, kGateClosed, true},
  };
  for (const auto& row : rows) {
    Guarded<Pending> pending;
    Guarded<SessionState> session;
    Guarded<activity::Engine> engine;
    set_session_state(session, row.resolved, row.clocked_in);
    engine.lock()->tracking = row.tracking;
    if (row.pending) {
      PendingUpdate update = signed_update("package");
      update.package.push_back('!');  // fails verification, so nothing is started
      pending.lock()->update = std::move(update);
    }
    if (row.poison == Poison::Session) session.mark_poisoned();
    if (row.poison == Poison::Engine) engine.mark_poisoned();
    if (row.poison == Poison::Pending) pending.mark_poisoned();
    // Labels each failed expectation with the row's inputs, since the loop gives no row number.
    std::string where = "resolved " + std::to_string(row.resolved) + " clocked_in " + std::to_string(row.clocked_in) +
                        " tracking " + std::to_string(row.tracking) + " pending " + std::to_string(row.pending) +
                        " poison " + std::to_string(static_cast<int>(row.poison));

    Status answer = install_update(pending, session, engine, settings_, hooks_);
    ASSERT_FALSE(answer) << where;
    EXPECT_EQ(answer.error(), row.answer) << where;
    // A poisoned lock is reported before the update is taken out, so it survives; the last row
    // shows a closed gate is reported ahead of a poisoned Pending.
    EXPECT_EQ(pending.lock()->update.has_value(), row.stays_pending) << where;
  }
  EXPECT_TRUE(events_.empty());  // no row got as far as the clean-up
}

TEST_F(UpdateManager, FailedInstallLeavesNoUpdateNext) {
  set_session_state(session_, true, false);
  PendingUpdate update = installer_update();
  // XOR with 0x20 changes one byte of the script text but keeps its length, so only the signature
  // check can catch it.
  update.package[3] ^= 0x20;  // one tampered byte
  pending_.lock()->update = std::move(update);

  EXPECT_EQ(install().error(), "the update package does not match its signature");
  // The failed update was removed, so a retry finds nothing instead of checking the same bytes
  // again.
  EXPECT_EQ(install().error(), kNoUpdate);
  EXPECT_EQ(update_ready(pending_), std::nullopt);
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST_F(UpdateManager, SignatureByAnotherKeyIsNeverStarted) {
  set_session_state(session_, true, false);
  PendingUpdate update = installer_update();
  TestKey other = TestKey::generate();
  update.release.signature = other.sign(update.package, SignatureAlgorithm::Ed25519);
  pending_.lock()->update = std::move(update);

  Status answer = install();
  // The error names both key ids as key_id_text prints them, so the mismatch is reported as a
  // wrong key, not as a bad signature.
  EXPECT_EQ(answer.error(), "the update was signed with key " + key_id_text(other.key_id) +
                                ", not with the configured key " + key_id_text(key_.key_id));
  EXPECT_EQ(install().error(), kNoUpdate);
  EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST_F(UpdateManager, InstallStartsTheVerifiedPackageInPassiveMode) {
  set_session_state(session_, true, false);
  pending_.lock()->update = installer_update();

  Status answer = install();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(events_, (std::vector<std::string>{"before_exit", "end_process 0"}));
  // The update has left Pending once the installer has started, so it cannot be installed twice.
  EXPECT_FALSE(pending_.lock()->update);

  ASSERT_TRUE(wait_for_file(marker()));
  std::string text = read_file(marker());
  // Line one of the marker is the installer's own path, line two its arguments.
  std::filesystem::path program = text.substr(0, text.find('\n'));
  EXPECT_EQ(text.substr(text.find('\n') + 1), "--passive");
  EXPECT_EQ(program.filename(), "tavelin-0.2.0.run");
  // The package sits in a folder of its own that only we can enter.
  struct stat folder {};
  ASSERT_EQ(stat(program.parent_path().c_str(), &folder), 0);
  // Masking with 0777 drops the file-type bits and leaves only the permission bits.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.st_uid, geteuid());
  // The package folder's parent is TMPDIR, which SetUp set to the test folder.
  EXPECT_EQ(program.parent_path().parent_path(), dir_.path());
}

TEST_F(UpdateManager, APackageThatCannotStartIsAnError) {
  set_session_state(session_, true, false);
  pending_.lock()->update = signed_update("not a program");

  Status answer = install();
  EXPECT_EQ(answer.error(), "the installer could not be started: Exec format error (os error 8)");
  // The clean-up has run by then: the installer's start is the last step before the end.
  EXPECT_EQ(events_, (std::vector<std::string>{"before_exit"}));
  EXPECT_EQ(install().error(), kNoUpdate);
  // The failed package is removed again.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // rfind(prefix, 0) == 0 holds only when the name starts with the prefix, so no package folder
    // may be left behind.
    EXPECT_NE(entry.path().filename().string().rfind("tavelin-update-", 0), 0u) << entry.path();
  }
}

TEST_F(UpdateManager, BrokenSettingsAreTheUpdatersError) {
  set_session_state(session_, true, false);
  struct Case {
    void (*change)(UpdaterSettings&);
    std::string error;
  };
  const Case cases[] = {
      {[](UpdaterSettings& s) { s.install_mode = "quiet"; }, "unsupported install mode \"quiet\""},
      {[](UpdaterSettings& s) { s.pubkey = "not a key!"; }, "the update public key is not valid base64"},
      {[](UpdaterSettings& s) { s.endpoints = {"http://dl.tavelin.com/tracker/latest.json"}; },
       "the update endpoint is not an HTTPS address: http://dl.tavelin.com/tracker/latest.json"},
      {[](UpdaterSettings& s) { s.endpoints.clear(); }, "the updater has no endpoint"},
  };
  // Each case breaks one setting on a fresh copy, and install_update and check_and_download_update
  // must both give the same text; with an open gate and a valid package, the settings error comes
  // before verification.
  for (const auto& c : cases) {
    UpdaterSettings settings = settings_;
    c.change(settings);
    // A valid update is pending each time, so the settings error cannot be mistaken for kNoUpdate.
    pending_.lock()->update = installer_update();
    Status answer = install_update(pending_, session_, engine_, settings, hooks_);
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(check_and_download_update(pending_, settings).error(), c.error);
  }
}

TEST(UpdateSettings, BuiltInSettingsHaveTheReleaseShape) {
  // Checks only the shape: one HTTPS endpoint ending in the manifest path, a key that parses,
  // passive mode, no custom CA file, and settings that Updater::create accepts.
  UpdaterSettings settings = built_in_updater_settings();
  ASSERT_EQ(settings.endpoints.size(), 1u);
  const std::string& endpoint = settings.endpoints[0];
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_TRUE(endpoint.ends_with("/tracker/latest.json"));
  EXPECT_EQ(endpoint.size(), 42u);
  EXPECT_EQ(settings.pubkey.size(), 152u);
  EXPECT_TRUE(parse_minisign_public_key(settings.pubkey));
  EXPECT_EQ(settings.install_mode, "passive");
  EXPECT_FALSE(settings.ca_file);
  EXPECT_TRUE(Updater::create(settings));
}

}  // namespace
}  // namespace tavelin::update
