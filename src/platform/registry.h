#pragma once
// The Windows registry as the tracker uses it: keys under two hives, values
// of a type and raw bytes, and the Win32 return codes of the registry
// functions. On Windows this maps one to one onto RegOpenKeyExW and friends;
// here the stand-in keeps each hive in a file (platform/linux/registry_files.h).
//
// Names and paths are UTF-16, as on Windows, so that a name which is not
// valid UTF-16 survives until the caller decides what to do with it.
// Key and value names compare case-insensitively and keep their case.
// Every implementation is safe to use from several threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin::platform {

// A Win32 return code of a registry function: 0 is success.
using RegStatus = std::uint32_t;

// The codes the registry answers with. Named in lower case so that they never
// collide with the ERROR_* macros of the Windows headers.
namespace win32 {
inline constexpr RegStatus success = 0;
inline constexpr RegStatus file_not_found = 2;          // ERROR_FILE_NOT_FOUND: no such key or value
inline constexpr RegStatus access_denied = 5;           // ERROR_ACCESS_DENIED
inline constexpr RegStatus invalid_data = 13;           // ERROR_INVALID_DATA
inline constexpr RegStatus invalid_parameter = 87;      // ERROR_INVALID_PARAMETER
inline constexpr RegStatus disk_full = 112;             // ERROR_DISK_FULL
inline constexpr RegStatus more_data = 234;             // ERROR_MORE_DATA: the buffer is too small
inline constexpr RegStatus no_more_items = 259;         // ERROR_NO_MORE_ITEMS: enumeration is past the end
inline constexpr RegStatus registry_corrupt = 1015;     // ERROR_REGISTRY_CORRUPT: a hive file cannot be read
inline constexpr RegStatus registry_io_failed = 1016;   // ERROR_REGISTRY_IO_FAILED
inline constexpr RegStatus no_unicode_translation = 1113;  // ERROR_NO_UNICODE_TRANSLATION
inline constexpr RegStatus unsupported_type = 1630;     // ERROR_UNSUPPORTED_TYPE
}  // namespace win32

// HRESULT_FROM_WIN32: 0x8007 in the high 16 bits, the code's low 16 bits below.
constexpr std::uint32_t hresult_from_win32(RegStatus code) {
  return code == 0 ? 0 : (code & 0xFFFFu) | 0x80070000u;
}

// The system's message for a Win32 code, without trailing blanks or line
// breaks ("Access is denied."). Unknown codes get a generic text.
std::string win32_message(RegStatus code);

enum class Hive {
  local_machine,  // HKEY_LOCAL_MACHINE, the machine hive
  current_user,   // HKEY_CURRENT_USER, the user's hive
};

// Value types (REG_*). Any other number may be stored and read back as is.
enum class RegType : std::uint32_t {
  none = 0,        // REG_NONE
  sz = 1,          // REG_SZ: UTF-16LE text, normally with its terminating zero
  expand_sz = 2,   // REG_EXPAND_SZ
  binary = 3,      // REG_BINARY
  dword = 4,       // REG_DWORD: 4 bytes little-endian
  multi_sz = 7,    // REG_MULTI_SZ
  qword = 11,      // REG_QWORD: 8 bytes little-endian
};

// Access rights of an opened key (REGSAM).
namespace key_access {
inline constexpr std::uint32_t query_value = 0x0001;        // KEY_QUERY_VALUE
inline constexpr std::uint32_t set_value = 0x0002;          // KEY_SET_VALUE
inline constexpr std::uint32_t create_sub_key = 0x0004;     // KEY_CREATE_SUB_KEY
inline constexpr std::uint32_t enumerate_sub_keys = 0x0008; // KEY_ENUMERATE_SUB_KEYS
inline constexpr std::uint32_t read = 0x20019;              // KEY_READ
inline constexpr std::uint32_t write = 0x20006;             // KEY_WRITE
inline constexpr std::uint32_t read_write = 0x2001F;        // KEY_READ | KEY_WRITE
}  // namespace key_access

// An open key (an HKEY). Closing it is destroying it (RegCloseKey). An
// operation that needs a right the key was not opened with answers
// access_denied: querying needs query_value, enumerating enumerate_sub_keys,
// setting and deleting values set_value.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // RegOpenKeyExW relative to this key. `path` may hold several levels
  // separated by backslashes. Not found: file_not_found.
  virtual RegStatus open_subkey(std::u16string_view path, std::uint32_t access,
                                std::unique_ptr<RegistryKey>& out) = 0;

  // RegQueryValueExW. `type`, `data` and `size` may each be null. With a
  // null `data` and a `size`, gives the data size in bytes. With `data`,
  // `*size` is the buffer's size in bytes on entry; a buffer too small
  // answers more_data and sets `*size` to the size needed. The empty name is
  // the key's default value. No such value: file_not_found.
  virtual RegStatus query_value(std::u16string_view name, RegType* type, std::uint8_t* data,
                                std::uint32_t* size) = 0;

  // RegSetValueExW: creates or replaces the value with these bytes.
  virtual RegStatus set_value(std::u16string_view name, RegType type, std::span<const std::uint8_t> data) = 0;

  // RegDeleteValueW. No such value: file_not_found.
  virtual RegStatus delete_value(std::u16string_view name) = 0;

  // RegEnumKeyExW: the name of the subkey at `index` (subkeys in
  // case-insensitive alphabetical order) into `name`, a buffer of `*length`
  // UTF-16 units; on success `*length` is the name's length without the
  // terminating zero that follows it. A buffer too small for the name and
  // its zero answers more_data. Past the last subkey: no_more_items.
  virtual RegStatus enum_subkey(std::uint32_t index, char16_t* name, std::uint32_t* length) = 0;
};

// The registry: the roots of the two hives.
class Registry {
 public:
  virtual ~Registry() = default;

  // RegOpenKeyExW of a key below a hive's root ("SOFTWARE\\Microsoft\\...").
  // Not found: file_not_found. Asking for set_value or create_sub_key in a
  // hive this process may not write: access_denied.
  virtual RegStatus open_key(Hive hive, std::u16string_view path, std::uint32_t access,
                             std::unique_ptr<RegistryKey>& out) = 0;

  // RegCreateKeyExW (options 0): opens the key, creating it and every
  // missing key above it first. A hive this process may not write answers
  // access_denied.
  virtual RegStatus create_key(Hive hive, std::u16string_view path, std::uint32_t access,
                               std::unique_ptr<RegistryKey>& out) = 0;
};

// The registry of this machine, made on first use and kept for the life of
// the process. Here: the file-backed stand-in under $TAVELIN_REGISTRY_DIR
// (default $XDG_DATA_HOME/tavelin-registry), see platform/linux/registry_files.h.
Registry& system_registry();

// A value as read: its type and bytes.
struct RegValue {
  RegType type = RegType::none;
  std::vector<std::uint8_t> data;
};

// RegQueryValueExW the usual way: first the size, then the data (again if
// the value grew in between).
RegStatus read_value(RegistryKey& key, std::u16string_view name, RegValue& out);

// RegGetValueW flags restricting the accepted types (RRF_RT_*).
namespace value_filter {
inline constexpr std::uint32_t sz = 0x0002;         // RRF_RT_REG_SZ
inline constexpr std::uint32_t expand_sz = 0x0004;  // RRF_RT_REG_EXPAND_SZ
inline constexpr std::uint32_t binary = 0x0008;     // RRF_RT_REG_BINARY
inline constexpr std::uint32_t dword = 0x0010;      // RRF_RT_REG_DWORD
inline constexpr std::uint32_t multi_sz = 0x0020;   // RRF_RT_REG_MULTI_SZ
inline constexpr std::uint32_t qword = 0x0040;      // RRF_RT_REG_QWORD
inline constexpr std::uint32_t any = 0xFFFF;        // RRF_RT_ANY
}  // namespace value_filter

// RegGetValueW: opens `path` under the hive for reading and reads `name`.
// A type outside `filter` answers unsupported_type. String data is given
// with a terminating zero, added when the stored data lacks one. Data
// (with that zero) larger than `capacity` bytes answers more_data.
RegStatus get_value(Registry& registry, Hive hive, std::u16string_view path, std::u16string_view name,
                    std::uint32_t filter, std::uint32_t capacity, RegValue& out);

// UTF-16 helpers for value data and names.
// The UTF-16LE bytes of `text` with a terminating zero (REG_SZ data).
std::vector<std::uint8_t> reg_sz_bytes(std::u16string_view text);
// REG_SZ / REG_EXPAND_SZ data as UTF-16 units: trailing zero units dropped,
// an odd last byte ignored.
std::u16string reg_sz_units(std::span<const std::uint8_t> data);
// UTF-16 to UTF-8; nothing when a surrogate is unpaired.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);
// UTF-8 to UTF-16; every invalid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

}  // namespace tavelin::platform
