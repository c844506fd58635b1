// The Secret Service stand-in against the session's real keyring (run inside
// scripts/desktop-session, which starts an unlocked gnome-keyring).

#include <unistd.h>

#include <random>

#include "../credential_store_contract.h"

namespace tavelin::platform {
namespace {

struct SecretServiceBackend {
  std::unique_ptr<CredentialStore> real = make_user_credential_store();
  std::string name = "com.tavelin.test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
  CredentialStore& store() { return *real; }
  std::string service() const { return name; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SecretService, CredentialStoreContract, SecretServiceBackend);

}  // namespace
}  // namespace tavelin::platform
