#pragma once
// The user's credential store (the Windows Credential Manager's generic
// credentials): entries named by (service, name), each holding one text.
// The target name of an entry is the name, a full stop and the service. The
// store's limits hold on every platform: a name of at most 513 bytes, a text
// of at most 2560 bytes in UTF-16. A missing credential is told apart from
// every other failure; failures are readable texts and never carry the
// secret itself.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavelin::platform {

inline constexpr std::size_t CREDENTIAL_NAME_LIMIT = 513;   // bytes of the entry's name
inline constexpr std::size_t CREDENTIAL_TEXT_LIMIT = 2560;  // bytes of the text in UTF-16

enum class CredentialOutcome { ok, missing, failed };

struct CredentialStatus {
  CredentialOutcome outcome = CredentialOutcome::ok;
  std::string error;  // for missing and failed
};

struct CredentialText {
  CredentialOutcome outcome = CredentialOutcome::ok;
  std::string text;  // the entry's text when ok, else the error
};

class CredentialStore;

// One entry of a store; the store outlives it.
class CredentialEntry {
 public:
  CredentialStatus set_text(std::string_view text) const;
  CredentialText get_text() const;
  CredentialStatus remove() const;  // a missing credential answers missing

  const std::string& service() const { return service_; }
  const std::string& name() const { return name_; }
  const std::string& target() const { return target_; }

 private:
  friend class CredentialStore;
  CredentialEntry(CredentialStore& store, std::string service, std::string name);
  CredentialStore* store_;
  std::string service_;
  std::string name_;
  std::string target_;
};

// The rules every store shares (limits, target names) live here; a store
// only keeps and finds texts by target name.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  Result<CredentialEntry> entry(std::string_view service, std::string_view name);

 protected:
  friend class CredentialEntry;
  virtual CredentialStatus store_text(const CredentialEntry& entry, std::string_view text) = 0;
  virtual CredentialText load_text(const CredentialEntry& entry) = 0;
  virtual CredentialStatus erase(const CredentialEntry& entry) = 0;
};

// The credential store of this user on this machine, made anew. Here: the
// Secret Service of the session (platform/linux/secret_service_store.cpp).
std::unique_ptr<CredentialStore> make_user_credential_store();

}  // namespace tavelin::platform
