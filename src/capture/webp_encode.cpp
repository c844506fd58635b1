#include "capture/webp_encode.h"

#include <webp/encode.h>

#include <fmt/format.h>

namespace tavelin::capture {
namespace {

const char* encoding_error_name(WebPEncodingError code) {
  switch (code) {
    case VP8_ENC_OK: return "VP8_ENC_OK";
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "VP8_ENC_ERROR_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_NULL_PARAMETER: return "VP8_ENC_ERROR_NULL_PARAMETER";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "VP8_ENC_ERROR_INVALID_CONFIGURATION";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "VP8_ENC_ERROR_BAD_DIMENSION";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "VP8_ENC_ERROR_PARTITION0_OVERFLOW";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "VP8_ENC_ERROR_PARTITION_OVERFLOW";
    case VP8_ENC_ERROR_BAD_WRITE: return "VP8_ENC_ERROR_BAD_WRITE";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "VP8_ENC_ERROR_FILE_TOO_BIG";
    case VP8_ENC_ERROR_USER_ABORT: return "VP8_ENC_ERROR_USER_ABORT";
    case VP8_ENC_ERROR_LAST: break;
  }
  return "unknown error";
}

// Owns the picture and the writer so that both are released on every path.
struct Encoding {
  WebPPicture picture;
  WebPMemoryWriter writer;
  Encoding() {
    WebPPictureInit(&picture);
    WebPMemoryWriterInit(&writer);
  }
  ~Encoding() {
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
  }
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_webp(const RgbaImage& image) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return fail("webp encoding failed: VP8_ENC_ERROR_INVALID_CONFIGURATION");
  config.lossless = 0;
  config.quality = kWebpQuality;
  config.alpha_compression = 1;

  Encoding encoding;
  WebPPicture& picture = encoding.picture;
  picture.use_argb = 1;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // The import's own failure shows again as WebPEncode's error below.
  WebPPictureImportRGBA(&picture, image.pixels.data(), static_cast<int>(image.width * 4));

  if (!WebPValidateConfig(&config)) return fail("webp encoding failed: VP8_ENC_ERROR_INVALID_CONFIGURATION");
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &encoding.writer;
  if (!WebPEncode(&config, &picture))
    return fail(fmt::format("webp encoding failed: {}", encoding_error_name(picture.error_code)));
  return std::vector<std::uint8_t>(encoding.writer.mem, encoding.writer.mem + encoding.writer.size);
}

}  // namespace tavelin::capture
