// A locked keyring is a failure, never "no such credential". Locking needs
// no prompt but unlocking does, so the test runs itself once more inside a
// private session bus with a keyring of its own, and locks that one.

#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/credential_store.h"
#include "support/temp_dir.h"

namespace tavelin::platform {
namespace {

// Loads the Secret Service with its collections, finds the collection behind the default alias,
// and locks it through a one-element list. It returns true only if the lock call reports at least
// one object locked, and false if the service or the collection can't be reached.
bool lock_default_collection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  if (!service) return false;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  if (!collection) {
    g_object_unref(service);
    return false;
  }
  GList* objects = g_list_append(nullptr, collection);
  gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
  if (error) g_error_free(error);
  return locked > 0;
}

TEST(SecretServiceLocked, LockedKeyringIsAFailure) {
  // Without the variable, the test reruns only itself through dbus-run-session. The sh script gets
  // the scratch folder as $0 and the test binary as $1. It clears the outer keyring variables,
  // points HOME and the XDG folders into scratch, and starts gnome-keyring-daemon unlocked with an
  // empty password, exporting the lines it prints. It then runs this test and kills the daemon.
  // All output is discarded, so the exit code is the only result.
  if (!std::getenv("TAVELIN_PRIVATE_KEYRING")) {
    testing::TempDir scratch;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command =
        "dbus-run-session -- sh -c '"
        "unset GNOME_KEYRING_CONTROL GNOME_KEYRING_PID SSH_AUTH_SOCK; "
        "export HOME=\"$0/home\" XDG_DATA_HOME=\"$0/data\" XDG_RUNTIME_DIR=\"$0/run\" TAVELIN_PRIVATE_KEYRING=1; "
        "mkdir -p \"$HOME\" \"$XDG_DATA_HOME\" \"$XDG_RUNTIME_DIR\"; chmod 700 \"$XDG_RUNTIME_DIR\"; "
        "eval \"$(echo | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null | sed \"s/^/export /\")\"; "
        "\"$1\" --gtest_filter=SecretServiceLocked.LockedKeyringIsAFailure; rc=$?; "
        "[ -n \"$GNOME_KEYRING_PID\" ] && kill \"$GNOME_KEYRING_PID\"; exit $rc' \"" +
        scratch.path().string() + "\" \"" + self + "\" >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the run in a private keyring failed; rerun it by hand: "
                                                   "TAVELIN_PRIVATE_KEYRING=1 inside a fresh session";
    return;
  }
  auto store = make_user_credential_store();
  auto entry = store->entry("com.tavelin.tracker", "locked-test").value();
  ASSERT_EQ(entry.set_text("before").outcome, CredentialOutcome::ok);
  ASSERT_TRUE(lock_default_collection());

  // A second store is made after the lock, so these calls go through a store created while the
  // keyring was already locked.
  auto fresh = make_user_credential_store();
  auto again = fresh->entry("com.tavelin.tracker", "locked-test").value();
  CredentialText text = again.get_text();
  EXPECT_EQ(text.outcome, CredentialOutcome::failed);
  EXPECT_NE(text.text.find("locked"), std::string::npos) << text.text;
  // Even a name that was never stored fails rather than reporting missing, because a locked
  // keyring can't say whether the entry exists.
  EXPECT_EQ(fresh->entry("com.tavelin.tracker", "never-stored").value().get_text().outcome,
            CredentialOutcome::failed);
  EXPECT_EQ(again.remove().outcome, CredentialOutcome::failed);
  EXPECT_EQ(again.set_text("after").outcome, CredentialOutcome::failed);
}

}  // namespace
}  // namespace tavelin::platform
