#pragma once
// Helpers of the desktop tests: an embedded page made at run time, and
// waiting for the result of JavaScript run in a real web view.

#include <brotli/encode.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/config.h"
#include "shell/app.h"
#include "shell/gtk/gtk_shell.h"

namespace tavelin::testing {

// Keeps the compressed bytes alive for the asset table's spans.
struct PageAssets {
  std::vector<std::vector<std::uint8_t>> bodies;
  std::vector<std::string> keys;
  std::vector<config::Asset> table;

  void add(std::string key, std::string_view text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<std::uint8_t> out(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    bodies.push_back(std::move(out));
    keys.push_back(std::move(key));
  }
  std::span<const config::Asset> span() {
    table.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) table.push_back({keys[i], bodies[i]});
    return table;
  }
};

// Runs an async function body in the page and waits for its JSON result.
inline Result<std::string> evaluate(shell::App& app, const std::string& body,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::optional<Result<std::string>> result;
  shell::gtk::call_javascript(app, "main", body, [&](Result<std::string> r) { result = std::move(r); });
  if (!shell::gtk::pump_until([&] { return result.has_value(); }, limit)) return fail("the script did not finish");
  return std::move(*result);
}

inline bool wait_for_page(shell::App& app, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  bool loaded = false;
  shell::gtk::on_page_loaded(app, "main", [&] { loaded = true; });
  return shell::gtk::pump_until([&] { return loaded; }, limit);
}

}  // namespace tavelin::testing
