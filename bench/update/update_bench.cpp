// Costs of the updater's own work between network and disk: reading the
// manifest, reading a signature, and verifying a package of installer size.
#include <benchmark/benchmark.h>

#include <vector>

#include "test_signing.h"
#include "update/manifest.h"
#include "update/minisign.h"

namespace tavelin::update {
namespace {

using testing::TestKey;

void BM_ReadManifest(benchmark::State& state) {
  TestKey key = TestKey::generate();
  std::string signature = testing::base64(key.sign(testing::bytes_of("x"), SignatureAlgorithm::PrehashedBlake2b));
  std::string text = R"({"version":"0.2.0","notes":"Faster start and fewer wake-ups","pub_date":"2025-03-01T12:00:00Z",)"
                     R"("platforms":{"windows-x86_64":{"url":"https://dl.tavelin.com/t-0.2.0.msi","signature":")" +
                     signature + R"("},"linux-x86_64":{"url":"https://dl.tavelin.com/t-0.2.0.run","signature":")" +
                     signature + R"("}}})";
  SemVer current = *parse_semver("0.1.0");
  for (auto _ : state) benchmark::DoNotOptimize(read_manifest(text, current, kPlatformKey));
}
BENCHMARK(BM_ReadManifest);

void BM_ParseSignature(benchmark::State& state) {
  TestKey key = TestKey::generate();
  std::string signature = testing::base64(key.sign(testing::bytes_of("x"), SignatureAlgorithm::PrehashedBlake2b));
  for (auto _ : state) benchmark::DoNotOptimize(parse_minisign_signature(signature));
}
BENCHMARK(BM_ParseSignature);

void BM_VerifyPackage(benchmark::State& state) {
  auto algorithm = state.range(1) ? SignatureAlgorithm::PrehashedBlake2b : SignatureAlgorithm::Ed25519;
  std::vector<std::uint8_t> package(static_cast<std::size_t>(state.range(0)) << 20, 0x5a);
  TestKey key = TestKey::generate();
  auto signature = *parse_minisign_signature(key.sign(package, algorithm));
  auto public_key = *parse_minisign_public_key(key.public_setting());
  for (auto _ : state) {
    if (!verify_minisign(public_key, signature, package)) state.SkipWithError("verification failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(package.size()));
}
// Package sizes in MiB; the second argument is 1 for the prehashed form.
BENCHMARK(BM_VerifyPackage)->Args({16, 1})->Args({16, 0})->Args({128, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelin::update
BENCHMARK_MAIN();
