/*
 * Free helpers over the RegistryKey and Registry interfaces, keeping no state between calls.
 * read_value does a size-then-data query that retries when the value grows, and get_value builds
 * on it: it opens the key, filters by type, terminates string data and checks capacity. The rest
 * are fixed message texts for the win32 codes and conversions between UTF-16 text, its
 * little-endian REG_SZ bytes and UTF-8.
 */
#include "platform/registry.h"

#include <array>

namespace tavelin::platform {

// Fixed texts for the codes named in win32; any other number gets "Unknown error".
std::string win32_message(RegStatus code) {
  switch (code) {
    case win32::success: return "The operation completed successfully.";
    case win32::file_not_found: return "The system cannot find the file specified.";
    case win32::access_denied: return "Access is denied.";
    case win32::invalid_data: return "The data is invalid.";
    case win32::invalid_parameter: return "The parameter is incorrect.";
    case win32::disk_full: return "There is not enough space on the disk.";
    case win32::more_data: return "More data is available.";
    case win32::no_more_items: return "No more data is available.";
    case win32::registry_corrupt:
      return "The registry is corrupted. The structure of one of the files containing registry data is "
             "corrupted, or the system's memory image of the file is corrupted, or the file could not be "
             "recovered because the alternate copy or log was absent or corrupted.";
    case win32::registry_io_failed:
      return "An I/O operation initiated by the registry failed unrecoverably. The registry could not read "
             "in, or write out, or flush, one of the files that contain the system's image of the registry.";
    case win32::no_unicode_translation:
      return "No mapping for the Unicode character exists in the target multi-byte code page.";
    case win32::unsupported_type: return "Data of this type is not supported.";
    default: return "Unknown error";
  }
}

// Queries the size with a null buffer, then the data into a buffer of that size. A more_data from
// the second call means the value grew, so the loop starts over, giving up with more_data after
// eight rounds. `out` is set only on success.
RegStatus read_value(RegistryKey& key, std::u16string_view name, RegValue& out) {
  // The value may grow between the two calls; a few retries settle it.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::uint32_t size = 0;
    RegType type = RegType::none;
    if (RegStatus status = key.query_value(name, &type, nullptr, &size); status != win32::success) return status;
    std::vector<std::uint8_t> data(size);
    std::uint32_t got = size;
    RegStatus status = key.query_value(name, &type, data.empty() ? nullptr : data.data(), &got);
    if (status == win32::more_data) continue;
    if (status != win32::success) return status;
    // Keeps the count the second call reported, since the value may also have shrunk.
    data.resize(got);
    out.type = type;
    out.data = std::move(data);
    return win32::success;
  }
  return win32::more_data;
}

namespace {

// A type outside the enum gives 0, so get_value rejects it under every filter except
// value_filter::any.
std::uint32_t filter_bit(RegType type) {
  switch (type) {
    case RegType::none: return 0x0001;
    case RegType::sz: return value_filter::sz;
    case RegType::expand_sz: return value_filter::expand_sz;
    case RegType::binary: return value_filter::binary;
    case RegType::dword: return value_filter::dword;
    case RegType::multi_sz: return value_filter::multi_sz;
    case RegType::qword: return value_filter::qword;
  }
  return 0;
}

bool is_string_type(RegType type) {
  return type == RegType::sz || type == RegType::expand_sz || type == RegType::multi_sz;
}

}  // namespace

// Checks run in order: type filter, string termination, then capacity, so capacity counts any
// added terminator. Every failure returns before `out` is touched.
RegStatus get_value(Registry& registry, Hive hive, std::u16string_view path, std::u16string_view name,
                    std::uint32_t filter, std::uint32_t capacity, RegValue& out) {
  std::unique_ptr<RegistryKey> key;
  if (RegStatus status = registry.open_key(hive, path, key_access::query_value, key); status != win32::success)
    return status;
  RegValue value;
  if (RegStatus status = read_value(*key, name, value); status != win32::success) return status;
  if (filter != value_filter::any && (filter & filter_bit(value.type)) == 0) return win32::unsupported_type;
  if (is_string_type(value.type)) {
    // Evens the length so the check below sees a whole UTF-16 unit. Stored bytes 61 00 62 become
    // 61 00 62 00, whose last unit is not zero, so 00 00 is appended for 6 bytes; 61 00 00 00
    // stays as it is.
    if (value.data.size() % 2 != 0) value.data.push_back(0);
    std::size_t n = value.data.size();
    if (n < 2 || value.data[n - 1] != 0 || value.data[n - 2] != 0) value.data.insert(value.data.end(), {0, 0});
  }
  if (value.data.size() > capacity) return win32::more_data;
  out = std::move(value);
  return win32::success;
}

// Low byte first: u"A" gives 41 00 00 00, and an empty text gives just 00 00.
std::vector<std::uint8_t> reg_sz_bytes(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// All trailing zero units go, so a multi_sz's double terminator is stripped too, while zeros
// inside the text stay.
std::u16string reg_sz_units(std::span<const std::uint8_t> data) {
  std::u16string units;
  units.reserve(data.size() / 2);
  for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  while (!units.empty() && units.back() == 0) units.pop_back();
  return units;
}

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::optional<std::string> utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A pair combines as 0x10000 + (hi − 0xD800) × 1024 + (lo − 0xDC00): D83D DE00 gives U+1F600.
    // A lone low surrogate, or a high one not followed by a low one, fails the whole conversion.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  auto put = [&out](char32_t c) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  };
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  // Each maximal ill-formed subpart becomes one U+FFFD, as the Unicode
  // standard recommends (and as the usual lossy decoders do).
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) { put(b); ++i; continue; }
    std::size_t need;
    char32_t c;
    // lo and hi narrow only the first continuation byte. After E0 and F0 they reject overlong
    // forms, after ED surrogate code points, and after F4 values above U+10FFFF. Lead bytes C0,
    // C1, F5–FF and stray continuation bytes each become one U+FFFD.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) { need = 1; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2; c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3; c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else { put(0xFFFD); ++i; continue; }
    std::size_t j = i + 1;
    bool good = true;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      unsigned char low = k == 0 ? lo : 0x80, high = k == 0 ? hi : 0xBF;
      if (j >= n || s[j] < low || s[j] > high) { good = false; break; }
      c = (c << 6) | (s[j] & 0x3F);
    }
    // The failing byte is not consumed, since the break skips ++j, so it is decoded afresh: E2 82
    // 41 gives U+FFFD then 'A'. Input ending mid-sequence likewise yields one U+FFFD.
    if (!good) { put(0xFFFD); i = j; continue; }
    put(c);
    i = j;
  }
  return out;
}

}  // namespace tavelin::platform
