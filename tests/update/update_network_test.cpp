// The update cycle and the installation against a real HTTPS server on this
// machine: a CA and server certificate made with openssl for the run, and
// releases signed with the minisign CLI by keys generated for the run.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"
#include "update/update_manager.h"

namespace tavelin::update {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the signature and package bytes exact, since both are later compared byte for
// byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates missing parent folders first, so publish can write into new /NAME/ and tracker folders.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Standard base64 with = padding, used for the manifest's signature field and the pubkey setting;
// e.g. "ab" (0x61 0x62) gives n = 0x616200 and the output "YWI=".
std::string base64(const std::string& text) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    // The first byte of each group always exists; later bytes are OR-ed in only when present, so
    // missing ones count as zero bits.
    unsigned n = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    // A third output character needs at least two input bytes and a fourth needs three; otherwise
    // = pads the group.
    out += i + 1 < text.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < text.size() ? digits[n & 63] : '=';
  }
  return out;
}

// Hides the tool's output and throws on any non-zero exit, so a failing openssl or minisign call
// stops the suite setup instead of leaving files missing.
void run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status != 0) throw std::runtime_error("command failed: " + command);
}

// Polls every 50 ms, up to 200 tries, about ten seconds.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

// How a published release is put together; each field breaks one thing.
struct Release {
  std::string version = "0.2.0";
  std::string package = "#!/bin/sh\necho installed\n";
  std::string signer = "release";  // which key signs: "release" (the configured one) or "other"
  bool legacy = false;              // minisign -l: plain Ed25519 instead of the prehashed form
  bool signature_as_text = false;   // the signature file's text in the manifest instead of its base64
  // The package on disk is changed after minisign has signed the original bytes.
  bool tamper_after_signing = false;
  // Drops the last line of the signature file; see publish.
  bool truncate_signature = false;
  std::string url_kind = "https";  // "https", "http", "redirect-http", "redirect-https"
  std::string manifest_override;   // replaces the whole manifest when set
};

class UpdateOverHttps : public ::testing::Test {
 protected:
  // Runs once per suite: the certificates, both minisign key pairs and the server are shared by
  // every test, so each test publishes under its own folder name.
  static void SetUpTestSuite() {
    dir_ = new tavelin::testing::TempDir();
    const fs::path& d = dir_->path();
    // A throwaway CA and a certificate for 127.0.0.1 that it signs.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=Tavelin Test CA'"
        " -keyout " + (d / "ca.key").string() + " -out " + (d / "ca.pem").string());
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1'"
        " -keyout " + (d / "server.key").string() + " -out " + (d / "server.csr").string());
    write_file(d / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    run("openssl x509 -req -days 2 -in " + (d / "server.csr").string() + " -CA " + (d / "ca.pem").string() +
        " -CAkey " + (d / "ca.key").string() + " -CAcreateserial -extfile " + (d / "server.ext").string() +
        " -out " + (d / "server.pem").string());
    for (const char* name : {"release", "other"}) {
      // -W creates keys without a password, so the later minisign -S calls need no prompt.
      run(std::string("minisign -G -W -p ") + (d / name).string() + ".pub -s " + (d / name).string() + ".key");
    }
    fs::create_directories(d / "www");
    start_server();
  }

  // Stops and reaps the server before deleting the folder it serves from.
  static void TearDownTestSuite() {
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      waitpid(server_pid_, nullptr, 0);
    }
    delete dir_;
    dir_ = nullptr;
  }

  // The server prints its port on stdout, which the child points at a pipe; port_ is set only from
  // the number the parent reads there.
  static void start_server() {
    const fs::path& d = dir_->path();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    server_pid_ = fork();
    ASSERT_GE(server_pid_, 0);
    if (server_pid_ == 0) {
      // Stdout becomes the pipe's write end; both original descriptors are then closed so only fd
      // 1 refers to it.
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execlp("python3", "python3", TAVELIN_TEST_HTTPS_SERVER, "--root", (d / "www").c_str(), "--cert",
             (d / "server.pem").c_str(), "--key", (d / "server.key").c_str(), "--log", (d / "requests.log").c_str(),
             nullptr);
      // Reached only when execlp fails; _exit leaves the parent's test machinery untouched in the
      // child.
      _exit(127);
    }
    // The parent closes its write end, so fscanf sees end of file instead of blocking if the
    // server dies before printing.
    close(out[1]);
    FILE* port_line = fdopen(out[0], "r");
    // ASSERT in a void function returns at once, so a server that printed no port stops the setup
    // here.
    ASSERT_EQ(fscanf(port_line, "%d", &port_), 1) << "the test server did not start";
    fclose(port_line);
  }

  static std::string base_url() { return "https://127.0.0.1:" + std::to_string(port_); }

  // Publishes `release` under /NAME/ and answers settings that point at it.
  UpdaterSettings publish(const std::string& name, const Release& release) {
    const fs::path& d = dir_->path();
    fs::path folder = d / "www" / name;
    std::string package_name = "tavelin-" + release.version + ".run";
    fs::path package = folder / package_name;
    write_file(package, release.package);
    // owner_all makes the script executable for the install test.
    fs::permissions(package, fs::perms::owner_all);
    // The trusted comment carries the version; minisign writes the signature to the package path
    // plus .minisig.
    run(std::string("minisign -S ") + (release.legacy ? "-l " : "") + "-s " + (d / release.signer).string() +
        ".key -m " + package.string() + " -t 'tavelin " + release.version + "'");
    std::string signature = read_file(package.string() + ".minisig");
    // rfind starting at size-2 skips the final newline and finds the one before the last line, so
    // the kept text ends just before that last line.
    if (release.truncate_signature) signature = signature.substr(0, signature.rfind('\n', signature.size() - 2) + 1);
    if (release.tamper_after_signing) {
      std::string bytes = release.package;
      // The signature in the manifest still covers the original bytes, so the download no longer
      // matches it.
      bytes[bytes.size() / 2] ^= 1;
      write_file(package, bytes);
    }

    std::string url = base_url() + "/" + name + "/" + package_name;
    if (release.url_kind == "http") url = "http://127.0.0.1:" + std::to_string(port_) + "/" + name + "/" + package_name;
    // A redirect kind writes moved.redirect naming the target, and the manifest points at
    // /NAME/moved; RefusalTextsNameTheCause shows that the server answers that path with a
    // redirect.
    if (release.url_kind.rfind("redirect-", 0) == 0) {
      std::string target = release.url_kind == "redirect-http" ? "http://127.0.0.1:" + std::to_string(port_) : base_url();
      write_file(folder / "moved.redirect", target + "/" + name + "/" + package_name);
      url = base_url() + "/" + name + "/moved";
    }
    // The manifest normally holds the base64 of the signature file; signature_as_text puts the raw
    // text in instead.
    nlohmann_json_manifest(folder, release, url, release.signature_as_text ? signature : base64(signature));
    return settings_for(name);
  }

  static void nlohmann_json_manifest(const fs::path& folder, const Release& release, const std::string& url,
                                     const std::string& signature) {
    std::string escaped;
    // Newline and tab are the only characters escaped for the JSON string.
    for (char c : signature) escaped += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    // The windows-x86_64 entry is there so the updater has to pick the linux-x86_64 one.
    std::string manifest = release.manifest_override.empty()
                               ? R"({"version":")" + release.version + R"(","notes":"Release )" + release.version +
                                     R"(","pub_date":"2025-03-01T12:00:00Z","platforms":{"windows-x86_64":{"url":"https://dl.tavelin.com/x.msi","signature":"x"},"linux-x86_64":{"url":")" +
                                     url + R"(","signature":")" + escaped + R"("}}})"
                               : release.manifest_override;
    write_file(folder / "tracker" / "latest.json", manifest);
  }

  UpdaterSettings settings_for(const std::string& name) const {
    UpdaterSettings settings;
    settings.endpoints = {base_url() + "/" + name + "/tracker/latest.json"};
    // The pubkey setting is the base64 of the whole .pub file, and ca_file points the client at
    // the CA made for this run.
    settings.pubkey = base64(read_file(dir_->path() / "release.pub"));
    settings.install_mode = "passive";
    settings.ca_file = (dir_->path() / "ca.pem").string();
    return settings;
  }

  static int requests_for(const std::string& path) {
    std::ifstream log(dir_->path() / "requests.log");
    int count = 0;
    // Counts only lines equal to the path, so other folders and longer paths are not counted; the
    // bool adds as 0 or 1.
    for (std::string line; std::getline(log, line);) count += line == path;
    return count;
  }

  // Static so that every test in the suite shares the one folder, server process and port.
  static tavelin::testing::TempDir* dir_;
  static pid_t server_pid_;
  static int port_;
  Guarded<Pending> pending_;
};

tavelin::testing::TempDir* UpdateOverHttps::dir_ = nullptr;
pid_t UpdateOverHttps::server_pid_ = -1;
int UpdateOverHttps::port_ = 0;

TEST_F(UpdateOverHttps, NoNewerRelease) {
  for (const char* version : {"0.1.0", "0.0.3", "0.1.0-rc.2"}) {
    Release release;
    release.version = version;
    // None of these versions counts as newer: the cycle succeeds, nothing is pending and the
    // package is never requested.
    Status cycle = check_and_download_update(pending_, publish(std::string("same-") + version, release));
    ASSERT_TRUE(cycle) << cycle.error();
    EXPECT_EQ(update_ready(pending_), std::nullopt) << version;
    EXPECT_EQ(requests_for(std::string("/same-") + version + "/tavelin-" + version + ".run"), 0);
  }
}

TEST_F(UpdateOverHttps, NewerReleaseIsDownloadedInEveryAcceptedForm) {
  struct Form {
    const char* name;
    void (*apply)(Release&);
  };
  const Form forms[] = {
      {"prehashed", [](Release&) {}},
      {"legacy", [](Release& r) { r.legacy = true; }},
      {"text-signature", [](Release& r) { r.signature_as_text = true; }},
      {"https-redirect", [](Release& r) { r.url_kind = "redirect-https"; }},
  };
  for (const auto& form : forms) {
    Guarded<Pending> pending;
    Release release;
    // A comment line per form makes each package's bytes differ, so each one is checked against
    // its own signature.
    release.package += std::string("# ") + form.name + "\n";
    form.apply(release);
    Status cycle = check_and_download_update(pending, publish(std::string("newer-") + form.name, release));
    ASSERT_TRUE(cycle) << form.name << ": " << cycle.error();
    EXPECT_EQ(update_ready(pending), "0.2.0") << form.name;
    auto held = pending.lock();
    ASSERT_TRUE(held->update);
    EXPECT_EQ(std::string(held->update->package.begin(), held->update->package.end()), release.package);
    EXPECT_EQ(held->update->release.notes, "Release 0.2.0");
    EXPECT_EQ(held->update->release.pub_date, "2025-03-01T12:00:00Z");
  }
}

TEST_F(UpdateOverHttps, SameReleaseTwiceIsDownloadedTwice) {
  UpdaterSettings settings = publish("twice", Release{});
  ASSERT_TRUE(check_and_download_update(pending_, settings));
  ASSERT_TRUE(check_and_download_update(pending_, settings));
  // A pending update of the same version does not stop a second download.
  EXPECT_EQ(requests_for("/twice/tavelin-0.2.0.run"), 2);
  EXPECT_EQ(update_ready(pending_), "0.2.0");
}

TEST_F(UpdateOverHttps, NewerReleaseReplacesThePendingOne) {
  UpdaterSettings settings = publish("replace", Release{});
  ASSERT_TRUE(check_and_download_update(pending_, settings));
  Release newer;
  newer.version = "0.3.0";
  newer.package = "#!/bin/sh\necho newer\n";
  // Republishing into the same folder overwrites the manifest, so the earlier settings now see
  // 0.3.0.
  publish("replace", newer);
  ASSERT_TRUE(check_and_download_update(pending_, settings));
  EXPECT_EQ(update_ready(pending_), "0.3.0");
  EXPECT_EQ(pending_.lock()->update->package.size(), newer.package.size());
}

// Every failing cycle must leave the pending 0.2.0 in place; errors are checked only by their
// start, since ports and key ids change per run.
TEST_F(UpdateOverHttps, AFailingCycleKeepsTheEarlierRelease) {
  ASSERT_TRUE(check_and_download_update(pending_, publish("earlier", Release{})));
  ASSERT_EQ(update_ready(pending_), "0.2.0");

  struct Case {
    const char* name;
    void (*change)(Release&, UpdaterSettings&);
    std::string error;  // the start of the error text
  };
  const std::string port = std::to_string(port_);
  const Case cases[] = {
      {"tampered", [](Release& r, UpdaterSettings&) { r.tamper_after_signing = true; },
       "the update package does not match its signature"},
      {"other-key", [](Release& r, UpdaterSettings&) { r.signer = "other"; }, "the update was signed with key "},
      {"truncated-signature", [](Release& r, UpdaterSettings&) { r.truncate_signature = true; },
       "the update signature is incomplete"},
      {"plain-http-url", [](Release& r, UpdaterSettings&) { r.url_kind = "http"; },
       "the update package address is not HTTPS: http://127.0.0.1:"},
      {"redirect-to-http", [](Release& r, UpdaterSettings&) { r.url_kind = "redirect-http"; }, "the request to https://"},
      {"oversized", [](Release&, UpdaterSettings& s) { s.max_package_bytes = 10; },
       "the download from https://127.0.0.1:"},
      {"malformed-json", [](Release& r, UpdaterSettings&) { r.manifest_override = R"({"version":"0.4.0","platf)"; },
       "the update manifest is not valid JSON"},
      {"no-platform-entry",
       [](Release& r, UpdaterSettings&) {
         r.manifest_override = R"({"version":"0.4.0","platforms":{"windows-x86_64":{"url":"https://x","signature":"y"}}})";
       },
       "the update manifest has no entry for linux-x86_64"},
      {"missing-manifest", [](Release&, UpdaterSettings& s) { s.endpoints[0] += ".gone"; },
       "the server answered HTTP 404 for https://"},
      {"untrusted-certificate", [](Release&, UpdaterSettings& s) { s.ca_file = "/etc/ssl/certs/ca-certificates.crt"; },
       "the request to https://"},
  };
  for (const auto& c : cases) {
    Release release;
    release.version = "0.4.0";
    // The settings are built before publishing so a case can change them; the settings that
    // publish returns are ignored.
    UpdaterSettings settings = settings_for(std::string("fail-") + c.name);
    c.change(release, settings);
    publish(std::string("fail-") + c.name, release);
    Status cycle = check_and_download_update(pending_, settings);
    ASSERT_FALSE(cycle) << c.name;
    EXPECT_EQ(cycle.error().rfind(c.error, 0), 0u) << c.name << ": " << cycle.error();
    EXPECT_EQ(update_ready(pending_), "0.2.0") << c.name;
  }
}

TEST_F(UpdateOverHttps, RefusalTextsNameTheCause) {
  Release release;
  release.url_kind = "redirect-http";
  Status cycle = check_and_download_update(pending_, publish("why-redirect", release));
  EXPECT_EQ(cycle.error(), "the request to " + base_url() + "/why-redirect/moved was redirected to a non-HTTPS address: " +
                              "http://127.0.0.1:" + std::to_string(port_) + "/why-redirect/tavelin-0.2.0.run");
  EXPECT_EQ(requests_for("/why-redirect/moved"), 1);
  EXPECT_EQ(requests_for("/why-redirect/tavelin-0.2.0.run"), 0);

  // Key ids read as minisign prints them.
  auto key_id = [](const char* name) {
    std::string pub = read_file(dir_->path() / (std::string(name) + ".pub"));
    std::string comment = pub.substr(0, pub.find('\n'));
    return comment.substr(comment.rfind(' ') + 1);
  };
  Release other;
  other.signer = "other";
  EXPECT_EQ(check_and_download_update(pending_, publish("why-key", other)).error(),
            "the update was signed with key " + key_id("other") + ", not with the configured key " + key_id("release"));

  UpdaterSettings settings = publish("why-size", Release{});
  settings.max_package_bytes = 10;
  EXPECT_TRUE(check_and_download_update(pending_, settings).error().ends_with("is larger than the limit of 10 bytes"));
}

// With Pending poisoned, the package is still downloaded and the cycle reports success, but the
// update is not stored.
TEST_F(UpdateOverHttps, APoisonedPendingDropsTheDownload) {
  pending_.mark_poisoned();
  Status cycle = check_and_download_update(pending_, publish("poisoned", Release{}));
  EXPECT_TRUE(cycle) << cycle.error();
  EXPECT_EQ(requests_for("/poisoned/tavelin-0.2.0.run"), 1);
  EXPECT_FALSE(pending_.lock()->update);
}

TEST_F(UpdateOverHttps, CyclesStartAtOnceAndWaitSixHoursBetween) {
  UpdaterSettings settings = publish("cycles", Release{});
  std::vector<std::chrono::seconds> waits;
  std::vector<std::optional<std::string>> ready_at_wait;
  run_update_cycles(pending_, settings, [&](std::chrono::seconds interval) {
    waits.push_back(interval);
    ready_at_wait.push_back(update_ready(pending_));
    // The callback's result decides whether cycles go on: after the third wait it returns false,
    // so three waits follow three manifest fetches.
    return waits.size() < 3;
  });
  // 21,600 seconds is six hours.
  EXPECT_EQ(waits, std::vector<std::chrono::seconds>(3, std::chrono::seconds(21'600)));
  EXPECT_EQ(ready_at_wait.front(), "0.2.0");  // the first cycle ran before the first wait
  EXPECT_EQ(requests_for("/cycles/tracker/latest.json"), 3);
}

TEST_F(UpdateOverHttps, InstallStartsTheDownloadedInstallerAndTheProcessExitsZero) {
  const fs::path work = dir_->path() / "install";
  fs::create_directories(work);
  const fs::path marker = work / "installed";
  const fs::path cleanup = work / "cleaned-up";
  Release release;
  release.package = "#!/bin/sh\nsleep 0.2\nprintf '%s' \"$*\" > '" + marker.string() + ".tmp' && mv '" +
                    marker.string() + ".tmp' '" + marker.string() + "'\n";
  UpdaterSettings settings = publish("install", release);

  // The install runs in a forked child because a successful install ends the process through
  // default_exit_hooks; the parent checks its exit code.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The tracker's side, through the commands: download, session known, install.
    setenv("TMPDIR", work.c_str(), 1);
    Guarded<Pending> pending;
    Guarded<SessionState> session;
    Guarded<activity::Engine> engine;
    if (!check_and_download_update(pending, settings) || !update_ready(pending)) _exit(2);
    // Session state has not been set yet, so the gate is closed and the update must stay pending
    // for the next call.
    if (install_update(pending, session, engine, settings, default_exit_hooks()).error() != kGateClosed) _exit(3);
    set_session_state(session, true, false);
    ExitHooks hooks = default_exit_hooks();
    // Only before_exit is replaced; end_process stays the default, which ends the child.
    hooks.before_exit = [&] { write_file(cleanup, "1"); };
    (void)install_update(pending, session, engine, settings, hooks);
    _exit(4);  // reached only when the installation failed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 0 comes from the default end_process after the installer has been started.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(cleanup));
  // The installer outlives the tracker: it writes its marker after the exit.
  ASSERT_TRUE(wait_for_file(marker));
  // The script's sleep 0.2 makes the marker appear only after the child has exited.
  EXPECT_EQ(read_file(marker), "--passive");
}

}  // namespace
}  // namespace tavelin::update
