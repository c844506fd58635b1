/*
 * Turns the text of a release manifest into a ReleaseRecord for this build's platform.
 * read_manifest bounds and parses the JSON, compares its "version" with the running version, and
 * returns no record when the announced one is not newer; only then are the notes, the publication
 * date and the platform entry read. The two helpers give uniform failure texts for required and
 * optional string members. Every malformed part ends in a failure rather than a partial record.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/https_fetch.h"

namespace tavelin::update {
namespace {

using nlohmann::json;

// An optional text member: absent and null are the same; another type is an error.
Result<std::optional<std::string>> optional_text(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail(std::string("the update manifest's \"") + name + "\" is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

// Fails when the member is absent or not a string; `where` is appended to the message, as " for
// linux-x86_64" for platform members, and is empty for top-level ones.
Result<std::string> required_text(const json& object, const char* name, const char* where) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) {
    return fail(std::string("the update manifest has no text \"") + name + "\"" + where);
  }
  return it->get<std::string>();
}

}  // namespace

Result<std::optional<ReleaseRecord>> read_manifest(std::string_view text, const SemVer& current,
                                                   std::string_view platform_key) {
  if (text.size() > kMaxManifestBytes) return fail("the update manifest is too large");
  // Parsing without exceptions yields a discarded value on bad input, which the next line checks.
  json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("the update manifest is not valid JSON");
  if (!doc.is_object()) return fail("the update manifest is not a JSON object");

  auto version = required_text(doc, "version", "");
  if (!version) return version.failure();
  auto announced = parse_semver(*version);
  if (!announced) return fail("the update manifest's version \"" + *version + "\" is not a semantic version");
  // With current 1.4.0, a manifest announcing 1.4.0 or 1.3.9 gives an empty optional, not a
  // failure, and the rest of the manifest is not examined.
  if (compare_semver(*announced, current) <= 0) return std::optional<ReleaseRecord>{};

  ReleaseRecord record;
  record.version = std::move(*version);
  auto notes = optional_text(doc, "notes");
  if (!notes) return notes.failure();
  record.notes = std::move(*notes);
  auto pub_date = optional_text(doc, "pub_date");
  if (!pub_date) return pub_date.failure();
  record.pub_date = std::move(*pub_date);

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return fail("the update manifest has no \"platforms\" object");
  // Only this build's key is looked up; entries for other platforms are never checked.
  auto entry = platforms->find(std::string(platform_key));
  if (entry == platforms->end()) return fail("the update manifest has no entry for " + std::string(platform_key));
  if (!entry->is_object()) return fail("the update manifest's entry for " + std::string(platform_key) + " is not an object");
  std::string where = " for " + std::string(platform_key);
  auto url = required_text(*entry, "url", where.c_str());
  if (!url) return url.failure();
  auto signature = required_text(*entry, "signature", where.c_str());
  if (!signature) return signature.failure();
  // The package address must itself be HTTPS, by the same test https_get applies before
  // downloading.
  if (!is_https_url(*url)) return fail("the update package address is not HTTPS: " + *url);
  record.platform = std::string(platform_key);
  record.url = std::move(*url);
  record.signature = std::move(*signature);
  return std::optional<ReleaseRecord>(std::move(record));
}

}  // namespace tavelin::update
