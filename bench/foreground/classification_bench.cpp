// classify_foreground per call, over the kinds of input the sampler sees.

#include <benchmark/benchmark.h>

#include "foreground/classification.h"

namespace tavelin::foreground {
namespace {

void BM_ClassifyKnownApp(benchmark::State& state) {
  for (auto _ : state) {
    auto record = classify_foreground("Code.exe", "main.cpp - tavelin - Visual Studio Code", std::nullopt);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ClassifyKnownApp);

void BM_ClassifyBrowserWithHost(benchmark::State& state) {
  const std::optional<std::string> host = "acme.atlassian.net";  // row 4: near the front
  const std::optional<std::string> late = "airtable.com";        // the last row
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    auto record = classify_foreground("chrome.exe", "Board - Jira - Google Chrome", flip ? host : late);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ClassifyBrowserWithHost);

void BM_ClassifyUnknownApp(benchmark::State& state) {
  for (auto _ : state) {
    auto record = classify_foreground("my_tool-x.exe", "Report - draft 3", std::nullopt);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ClassifyUnknownApp);

void BM_ClassifyNonAsciiTitle(benchmark::State& state) {
  const std::string title =
      "Überprüfung der Quartalszahlen — Entwurf für die Geschäftsführung, Fassung 2 (vertraulich) "
      "mit Anmerkungen zu Kapitel 4, 5 und 6 sowie den Anlagen - Mozilla Firefox";
  for (auto _ : state) {
    auto record = classify_foreground("Firefox.EXE", title, std::nullopt);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ClassifyNonAsciiTitle);

void BM_HostFromUrl(benchmark::State& state) {
  for (auto _ : state) {
    auto host = host_from_url("https://user@WWW.GitHub.com:443/tavelin/tracker?tab=readme#top");
    benchmark::DoNotOptimize(host);
  }
}
BENCHMARK(BM_HostFromUrl);

}  // namespace
}  // namespace tavelin::foreground

BENCHMARK_MAIN();
