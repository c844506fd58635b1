/*
 * Runs the shared credential store contract against the in-memory fake, under a fixed service
 * name.
 */
#include "support/fake_credential_store.h"

#include "credential_store_contract.h"

namespace tavelin::platform {
namespace {

struct FakeBackend {
  testing::FakeCredentialStore fake;
  CredentialStore& store() { return fake; }
  std::string service() const { return "com.tavelin.tracker"; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, CredentialStoreContract, FakeBackend);

}  // namespace
}  // namespace tavelin::platform
