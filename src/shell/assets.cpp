/*
 * Serves the embedded front end by reducing a request path to a key, matching it against the asset
 * keys, brotli-decompressing the body and pairing it with a MIME type taken from the key's
 * extension. page_address builds a window's address under the app's own origin.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <array>

namespace tavelin::shell {

namespace {

// Cuts at whichever of ? or # comes first, so "/a.js?v=1#x" becomes "/a.js".
std::string_view strip_query(std::string_view path) {
  auto end = path.find_first_of("?#");
  return end == std::string_view::npos ? path : path.substr(0, end);
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  }};
  // Case-sensitive suffix match in table order, so "logo.PNG" falls through to octet-stream.
  for (auto& [extension, type] : kTypes)
    if (ends_with(path, extension)) return std::string(type);
  return "application/octet-stream";
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return fail("brotli decoder unavailable");
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 65536> chunk{};
  const std::uint8_t* next_in = packed.data();
  std::size_t available_in = packed.size();
  BrotliDecoderResult result;
  // Each pass fills one 64 KiB chunk and appends what was written. NEEDS_MORE_INPUT ends the loop
  // and counts as corrupt, since all input was given at once.
  do {
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk.data(), next_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  // Freed before the result check, so both the success and failure paths release the decoder.
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("corrupt embedded asset");
  return out;
}

std::optional<Result<ServedAsset>> find_asset(std::span<const config::Asset> assets, std::string_view path) {
  std::string_view key = strip_query(path);
  // "/?v=2" strips to "/" and so also serves "/index.html".
  if (key.empty() || key == "/") key = "/index.html";
  for (const auto& asset : assets) {
    if (asset.key != key) continue;
    auto body = brotli_decompress(asset.brotli);
    // A decode failure is an engaged optional holding the failure; nullopt means only that no key
    // matched.
    if (!body) return Result<ServedAsset>(body.failure());
    return Result<ServedAsset>(ServedAsset{mime_type_for(key), std::move(*body)});
  }
  return std::nullopt;
}

std::string page_address(std::string_view url) {
  std::string address(kOrigin);
  if (url.empty() || url.front() != '/') address += '/';
  address += url;
  return address;
}

}  // namespace tavelin::shell
