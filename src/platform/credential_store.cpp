/*
 * CredentialStore::entry refuses names beyond the byte limit and builds an entry whose target is
 * the name, a full stop and the service. set_text checks the UTF-16 size before passing the text
 * to the store's virtual store_text. get_text and remove go straight to load_text and erase.
 */
#include "platform/credential_store.h"

#include <fmt/format.h>

#include "platform/registry.h"

namespace tavelin::platform {

CredentialEntry::CredentialEntry(CredentialStore& store, std::string service, std::string name)
    : store_(&store), service_(std::move(service)), name_(std::move(name)), target_(name_ + "." + service_) {}

CredentialStatus CredentialEntry::set_text(std::string_view text) const {
  // Each UTF-16 unit is two bytes, so at most 1280 units are accepted, and a character outside the
  // Basic Multilingual Plane takes four bytes.
  std::size_t bytes = utf16_from_utf8(text).size() * 2;
  if (bytes > CREDENTIAL_TEXT_LIMIT)
    return {CredentialOutcome::failed,
            fmt::format("the text is {} bytes long in UTF-16, beyond the credential store's limit of {} bytes",
                        bytes, CREDENTIAL_TEXT_LIMIT)};
  return store_->store_text(*this, text);
}

CredentialText CredentialEntry::get_text() const { return store_->load_text(*this); }

CredentialStatus CredentialEntry::remove() const { return store_->erase(*this); }

Result<CredentialEntry> CredentialStore::entry(std::string_view service, std::string_view name) {
  // The name limit counts UTF-8 bytes, unlike the text limit, which counts UTF-16 bytes.
  if (name.size() > CREDENTIAL_NAME_LIMIT)
    return fail(fmt::format("the entry name is {} bytes long, beyond the credential store's limit of {} bytes",
                            name.size(), CREDENTIAL_NAME_LIMIT));
  return CredentialEntry(*this, std::string(service), std::string(name));
}

}  // namespace tavelin::platform
