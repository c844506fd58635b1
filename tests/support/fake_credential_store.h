#pragma once
// An in-memory credential store for unit tests, with a log of operations and
// injected failures.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/credential_store.h"

namespace tavelin::testing {

enum class CredentialOp { set, get, remove };

struct CredentialCall {
  CredentialOp op;
  std::string target;
};

class FakeCredentialStore : public platform::CredentialStore {
 public:
  // The entries by target name.
  std::map<std::string, std::string> entries;

  // Every call whose op and target match answers failed with `text`.
  void fail(CredentialOp op, std::string target, std::string text);
  // The general form: the hook may answer a failure text for any call.
  void on_call(std::function<std::optional<std::string>(const CredentialCall&)> hook);
  // A locked keyring: every call fails.
  void set_locked(bool locked) { locked_ = locked; }

  const std::vector<CredentialCall>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }

 protected:
  platform::CredentialStatus store_text(const platform::CredentialEntry& entry, std::string_view text) override;
  platform::CredentialText load_text(const platform::CredentialEntry& entry) override;
  platform::CredentialStatus erase(const platform::CredentialEntry& entry) override;

 private:
  std::optional<std::string> intercept(CredentialOp op, const std::string& target);
  std::vector<std::function<std::optional<std::string>(const CredentialCall&)>> hooks_;
  std::vector<CredentialCall> calls_;
  bool locked_ = false;
};

}  // namespace tavelin::testing
