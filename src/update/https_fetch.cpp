/*
 * Downloads one HTTPS resource into memory with libcurl. https_get refuses any address
 * is_https_url rejects, initialises curl once per process, and sets up an easy handle for
 * HTTPS-only transfers with redirects, certificate and host checks, timeouts and a size limit.
 * Body bytes flow through write_body into a Sink, which enforces the limit and flags an overflow.
 * The caller gets either the body of a 200 response or a failure text naming the address.
 */
#include "update/https_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace tavelin::update {
namespace {

void ensure_curl() {
  // std::call_once keeps curl_global_init to a single call even when several threads fetch at the
  // same time.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::vector<std::uint8_t> body;
  std::size_t max_bytes = 0;
  bool too_large = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  // With max_bytes 100, 90 bytes held and a 20-byte chunk, 110 exceeds 100, so the chunk is
  // dropped and the transfer is aborted; a max_bytes of 0 refuses any non-empty body.
  if (sink->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body.insert(sink->body.end(), data, data + n);
  return n;
}

std::string limit_text(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

bool is_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

Result<std::vector<std::uint8_t>> https_get(const std::string& url, const FetchLimits& limits) {
  if (!is_https_url(url)) return fail("refusing a non-HTTPS update address: " + url);
  ensure_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("the HTTP client could not be created");

  Sink sink;
  sink.max_bytes = limits.max_bytes;
  char error[CURL_ERROR_SIZE] = "";
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // HTTPS only, also after a redirect, and the peer's certificate and name checked.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (limits.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, limits.ca_file->c_str());
  // Lets curl refuse early when the server announces a larger size; write_body still guards bodies
  // whose size is not announced.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  // A dead connection must not hold the update thread for good.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next option, a transfer slower than one byte per second for 60 seconds is
  // aborted.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(h);
  // Either test can fire: curl's own size check, or the Sink flag set when write_body returned 0.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return fail("the download from " + url + " is larger than the limit of " + limit_text(limits.max_bytes));
  }
  // A redirect to another scheme ends as an unsupported-protocol error; the effective address
  // tells that case apart from other causes.
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    char* where = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &where);
    if (where && !is_https_url(where)) {
      return fail("the request to " + url + " was redirected to a non-HTTPS address: " + where);
    }
  }
  if (code != CURLE_OK) {
    // The error buffer holds curl's detailed message when it was filled; otherwise the generic
    // text for the code is used.
    std::string detail = error[0] != '\0' ? error : curl_easy_strerror(code);
    return fail("the request to " + url + " failed: " + detail);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Any status but 200, such as 404 or 204, is a failure even though the transfer itself
  // succeeded.
  if (status != 200) return fail("the server answered HTTP " + std::to_string(status) + " for " + url);
  return std::move(sink.body);
}

}  // namespace tavelin::update
