/*
 * FakeCredentialStore keeps its entries in a map by target and sends every store, load and erase
 * through intercept. intercept logs the call, then answers a failure text when the store is locked
 * or when a hook returns one. A failed call leaves the entries unchanged.
 */
#include "support/fake_credential_store.h"

namespace tavelin::testing {

using platform::CredentialOutcome;

void FakeCredentialStore::fail(CredentialOp op, std::string target, std::string text) {
  // The op, target and text are captured by copy, so the hook keeps them after this call returns.
  on_call([=](const CredentialCall& call) -> std::optional<std::string> {
    if (call.op == op && call.target == target) return text;
    return std::nullopt;
  });
}

void FakeCredentialStore::on_call(std::function<std::optional<std::string>(const CredentialCall&)> hook) {
  hooks_.push_back(std::move(hook));
}

std::optional<std::string> FakeCredentialStore::intercept(CredentialOp op, const std::string& target) {
  calls_.push_back({op, target});
  // The lock is checked before the hooks, so a locked store fails every call, and the call is
  // still logged.
  if (locked_) return std::string("the keyring that holds the credentials is locked");
  // Hooks are asked in the order they were added, and the first text returned wins.
  for (auto& hook : hooks_)
    if (auto text = hook(calls_.back())) return text;
  return std::nullopt;
}

platform::CredentialStatus FakeCredentialStore::store_text(const platform::CredentialEntry& entry,
                                                           std::string_view text) {
  if (auto error = intercept(CredentialOp::set, entry.target())) return {CredentialOutcome::failed, *error};
  entries[entry.target()] = std::string(text);
  return {};
}

platform::CredentialText FakeCredentialStore::load_text(const platform::CredentialEntry& entry) {
  if (auto error = intercept(CredentialOp::get, entry.target())) return {CredentialOutcome::failed, *error};
  auto it = entries.find(entry.target());
  // A missing target is reported as missing, not as failed.
  if (it == entries.end()) return {CredentialOutcome::missing, "no such credential"};
  return {CredentialOutcome::ok, it->second};
}

platform::CredentialStatus FakeCredentialStore::erase(const platform::CredentialEntry& entry) {
  if (auto error = intercept(CredentialOp::remove, entry.target())) return {CredentialOutcome::failed, *error};
  // erase returns 0 when the target was not there.
  if (!entries.erase(entry.target())) return {CredentialOutcome::missing, "no such credential"};
  return {};
}

}  // namespace tavelin::testing
