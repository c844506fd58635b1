/*
 * A typed gtest contract that each credential store backend instantiates. The fixture holds one
 * Backend, which supplies store() and service(), and every test gets its entries through entry(),
 * which asks the store for an entry under that service. The tests cover absent entries, the
 * set-get-replace-remove cycle, separation by name, and the size limits, and each one must be
 * listed in REGISTER_TYPED_TEST_SUITE_P.
 */
#pragma once
// What every credential store must do, run against the fake (unit) and the
// Secret Service (desktop). A backend gives `store()` and a service name
// of its own, so that runs in parallel never meet.

#include <gtest/gtest.h>

#include "platform/credential_store.h"

namespace tavelin::platform {

template <class Backend>
class CredentialStoreContract : public ::testing::Test {
 protected:
  Backend backend;
  // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
  // that return void. If the entry can't be made, value() is still called on the failed result.
  CredentialEntry entry(std::string_view name) {
    auto made = backend.store().entry(backend.service(), name);
    EXPECT_TRUE(made.ok());
    return std::move(made).value();
  }
};

TYPED_TEST_SUITE_P(CredentialStoreContract);

TYPED_TEST_P(CredentialStoreContract, MissingIsToldApart) {
  CredentialEntry entry = this->entry("never-set");
  EXPECT_EQ(entry.target(), "never-set." + this->backend.service());
  // Reading and removing an absent entry both report missing rather than failed, so callers can
  // tell absence apart from an error.
  EXPECT_EQ(entry.get_text().outcome, CredentialOutcome::missing);
  EXPECT_EQ(entry.remove().outcome, CredentialOutcome::missing);
}

TYPED_TEST_P(CredentialStoreContract, SetGetReplaceRemove) {
  CredentialEntry entry = this->entry("k#0");
  CredentialStatus first = entry.set_text("first");
  ASSERT_EQ(first.outcome, CredentialOutcome::ok) << first.error;
  // The second text holds an embedded zero byte and non-ASCII bytes. It is built with an explicit
  // length of 12 so the zero doesn't cut it short, and it replaces the first text.
  ASSERT_EQ(entry.set_text(std::string("sec\0ond \xF0\x9F\x98\x80", 12)).outcome, CredentialOutcome::ok);
  CredentialText text = entry.get_text();
  ASSERT_EQ(text.outcome, CredentialOutcome::ok) << text.text;
  EXPECT_EQ(text.text, std::string("sec\0ond \xF0\x9F\x98\x80", 12));
  ASSERT_EQ(entry.set_text("").outcome, CredentialOutcome::ok);
  EXPECT_EQ(entry.get_text().text, "");
  EXPECT_EQ(entry.remove().outcome, CredentialOutcome::ok);
  EXPECT_EQ(entry.get_text().outcome, CredentialOutcome::missing);
}

TYPED_TEST_P(CredentialStoreContract, EntriesAreKeyedByTargetName) {
  CredentialEntry a = this->entry("a");
  CredentialEntry b = this->entry("b");
  ASSERT_EQ(a.set_text("1").outcome, CredentialOutcome::ok);
  ASSERT_EQ(b.set_text("2").outcome, CredentialOutcome::ok);
  EXPECT_EQ(this->entry("a").get_text().text, "1");
  EXPECT_EQ(b.get_text().text, "2");
  a.remove();
  b.remove();
}

TYPED_TEST_P(CredentialStoreContract, EnforcesTheLimits) {
  // Names of 513 characters are accepted and 514 refused. Texts of 1280 characters are accepted
  // and 1281 refused, with an error that mentions 2560, twice the text limit.
  EXPECT_TRUE(this->backend.store().entry(this->backend.service(), std::string(513, 'n')).ok());
  EXPECT_FALSE(this->backend.store().entry(this->backend.service(), std::string(514, 'n')).ok());
  CredentialEntry entry = this->entry("limit");
  CredentialStatus longest = entry.set_text(std::string(1280, 'x'));
  EXPECT_EQ(longest.outcome, CredentialOutcome::ok) << longest.error;
  CredentialStatus refused = entry.set_text(std::string(1281, 'x'));
  EXPECT_EQ(refused.outcome, CredentialOutcome::failed);
  EXPECT_NE(refused.error.find("2560"), std::string::npos);
  EXPECT_EQ(entry.get_text().text, std::string(1280, 'x'));  // the refused text changed nothing
  entry.remove();
}

REGISTER_TYPED_TEST_SUITE_P(CredentialStoreContract, MissingIsToldApart, SetGetReplaceRemove,
                            EntriesAreKeyedByTargetName, EnforcesTheLimits);

}  // namespace tavelin::platform
