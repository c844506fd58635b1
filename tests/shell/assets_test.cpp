/*
 * Tests the shell's asset lookup and its bridge helpers. Assets are stored Brotli-compressed in a
 * table keyed by request path. find_asset resolves a path to a decompressed body and a MIME type
 * chosen by extension. The outer result is empty when no entry matches, and the inner one is false
 * when decompression fails. The bridge tests check the script's placeholder substitution, the JSON
 * envelopes, and key comparison.
 */
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "shell/bridge_script.h"

namespace tavelin::shell {
namespace {

std::vector<std::uint8_t> pack(std::string_view text) {
  // Brotli's worst-case bound plus 16 bytes of headroom. size goes in as the buffer capacity and
  // comes back as the compressed length, which the vector is then shrunk to.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(AssetsTest, RequestPathsAreKeysAndTheRootIsTheIndex) {
  auto index = pack("<html></html>");
  auto script = pack("export const a = 1;");
  std::vector<config::Asset> table{{"/index.html", index}, {"/assets/index-1.js", script}};

  struct Case {
    std::string_view path;
    std::optional<std::string> body;
    std::string mime;
  };
  // A query string or fragment is ignored, while letter case matters. A bare folder path and a
  // path climbing with ".." find nothing.
  const Case cases[] = {
      {"/", "<html></html>", "text/html"},
      {"/index.html", "<html></html>", "text/html"},
      {"/assets/index-1.js?v=2", "export const a = 1;", "text/javascript"},
      {"/assets/index-1.js#x", "export const a = 1;", "text/javascript"},
      {"/assets/INDEX-1.js", std::nullopt, ""},
      {"/assets/", std::nullopt, ""},
      {"/../index.html", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto found = find_asset(table, c.path);
    ASSERT_EQ(found.has_value(), c.body.has_value()) << c.path;
    if (!found) continue;
    ASSERT_TRUE(*found) << c.path;
    EXPECT_EQ(std::string((*found)->body.begin(), (*found)->body.end()), *c.body);
    EXPECT_EQ((*found)->mime, c.mime);
  }
}

TEST(AssetsTest, ACorruptAssetIsAnErrorNotACrash) {
  std::vector<std::uint8_t> junk{1, 2, 3, 4, 5};
  std::vector<config::Asset> table{{"/index.html", junk}};
  auto found = find_asset(table, "/index.html");
  ASSERT_TRUE(found);
  // The entry is found, but its bytes aren't valid Brotli, so the inner result reports failure.
  EXPECT_FALSE(*found);
}

TEST(AssetsTest, TypesFollowTheExtension) {
  EXPECT_EQ(mime_type_for("/a.css"), "text/css");
  EXPECT_EQ(mime_type_for("/a.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for("/a.woff2"), "font/woff2");
  // An extension that isn't recognised, or a path with no extension, falls back to
  // application/octet-stream.
  EXPECT_EQ(mime_type_for("/noextension"), "application/octet-stream");
  EXPECT_EQ(page_address("index.html"), "tavelin://localhost/index.html");
}

TEST(BridgeScriptTest, TheKeyAndHandlerAreFilledIn) {
  std::string script = bridge_script("0123abcd");
  EXPECT_NE(script.find("\"0123abcd\""), std::string::npos);
  EXPECT_NE(script.find("messageHandlers[\"tavelin_ipc\"]"), std::string::npos);
  // Every @BRIDGE_ placeholder must be replaced, and the key must appear as a quoted string.
  EXPECT_EQ(script.find("@BRIDGE_"), std::string::npos);
  EXPECT_NE(script.find("__TAVELIN__"), std::string::npos);
}

TEST(BridgeScriptTest, EnvelopesAreJson) {
  EXPECT_EQ(ok_envelope("null"), R"({"json":"null"})");
  // ok_envelope embeds the JSON text as an escaped string under "json", without parsing it or
  // reordering its keys.
  EXPECT_EQ(ok_envelope(R"({"b":1,"a":"x"})"), R"({"json":"{\"b\":1,\"a\":\"x\"}"})");
  EXPECT_EQ(error_envelope("a \"quoted\" text"), R"({"error":"a \"quoted\" text"})");
  // Invalid UTF-8 in an error text is replaced, never thrown on.
  EXPECT_EQ(error_envelope("bad \xff byte"), "{\"error\":\"bad \xEF\xBF\xBD byte\"}");
  EXPECT_EQ(bytes_envelope("tavelin://localhost/x"), R"({"bytes":"tavelin://localhost/x"})");
  EXPECT_TRUE(same_key("abc", "abc"));
  EXPECT_FALSE(same_key("abc", "abd"));
  // A key that only shares a prefix doesn't match, so the comparison also requires equal length.
  EXPECT_FALSE(same_key("abc", "abcd"));
}

}  // namespace
}  // namespace tavelin::shell
