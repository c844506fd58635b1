/*
 * Runs one registry contract against two backends, an in-memory fake and a file-backed registry
 * rooted in a temporary folder, then adds tests only the file backend can show and tests of the
 * UTF-16 helpers. Each backend supplies the registry and a way to make one hive read-only. Results
 * use the win32 status codes, and keys are opened with access rights that limit which calls they
 * allow.
 */
#include "platform/registry.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/linux/registry_files.h"
#include "support/fake_registry.h"
#include "support/temp_dir.h"

namespace tavelin::platform {
namespace {

namespace fs = std::filesystem;
using testing::FakeRegistry;
using testing::TempDir;

// Each backend: the registry under test and a way to make a hive read-only.
struct FakeBackend {
  FakeRegistry registry;
  Registry& get() { return registry; }
  void make_read_only(Hive hive) { registry.set_writable(hive, false); }
};

// dir is declared before registry, so its path is ready when make_file_registry runs, and the
// registry is destroyed before the folder.
struct FileBackend {
  TempDir dir;
  std::unique_ptr<Registry> registry = make_file_registry(dir.path());
  Registry& get() { return *registry; }
  // A hive is made read-only by writing the marker file into that hive's folder, creating the
  // folder first if needed.
  void make_read_only(Hive hive) {
    fs::create_directories(hive_folder(dir.path(), hive));
    std::ofstream(hive_folder(dir.path(), hive) / read_only_marker) << "1";
  }
};

template <class Backend>
class RegistryContract : public ::testing::Test {
 protected:
  Backend backend;
  Registry& registry() { return backend.get(); }

  // EXPECT is used because ASSERT can't appear in a function that returns a value. On failure the
  // returned key may be null, and the caller's next use of it will then fail.
  std::unique_ptr<RegistryKey> create(Hive hive, std::u16string_view path) {
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(registry().create_key(hive, path, key_access::read_write, key), win32::success);
    return key;
  }
};

using Backends = ::testing::Types<FakeBackend, FileBackend>;
TYPED_TEST_SUITE(RegistryContract, Backends);

// Each int is cast to a byte, so values outside 0 to 255 wrap modulo 256.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TYPED_TEST(RegistryContract, QueriesSizeFirstThenData) {
  auto key = this->create(Hive::current_user, u"SOFTWARE\\Test");
  ASSERT_EQ(key->set_value(u"Blob", RegType::binary, bytes({1, 2, 3, 4, 5})), win32::success);

  std::uint32_t size = 0;
  RegType type = RegType::none;
  // This is the two-call pattern: a null buffer asks only for the type and the size.
  ASSERT_EQ(key->query_value(u"Blob", &type, nullptr, &size), win32::success);
  EXPECT_EQ(type, RegType::binary);
  EXPECT_EQ(size, 5u);

  std::uint8_t small[2];
  size = sizeof small;
  // A two-byte buffer is too small for five bytes, so the call returns more_data and writes the
  // needed size, 5, back into size.
  EXPECT_EQ(key->query_value(u"Blob", &type, small, &size), win32::more_data);
  EXPECT_EQ(size, 5u);

  RegValue value;
  ASSERT_EQ(read_value(*key, u"blob", value), win32::success);  // names ignore case
  EXPECT_EQ(value.data, bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(read_value(*key, u"Other", value), win32::file_not_found);
}

TYPED_TEST(RegistryContract, OpensExistingKeysOnly) {
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(this->registry().open_key(Hive::current_user, u"SOFTWARE\\Missing", key_access::read, key),
            win32::file_not_found);
  this->create(Hive::current_user, u"SOFTWARE\\Present\\Deep");
  EXPECT_EQ(this->registry().open_key(Hive::current_user, u"software\\PRESENT", key_access::read, key),
            win32::success);
  std::unique_ptr<RegistryKey> deep;
  EXPECT_EQ(key->open_subkey(u"deep", key_access::read, deep), win32::success);
  EXPECT_EQ(key->open_subkey(u"Nope", key_access::read, deep), win32::file_not_found);
  // The other hive is separate.
  EXPECT_EQ(this->registry().open_key(Hive::local_machine, u"SOFTWARE\\Present", key_access::read, key),
            win32::file_not_found);
  // A doubled backslash makes an empty path component, which is rejected as invalid_parameter
  // rather than treated as not found.
  EXPECT_EQ(this->registry().open_key(Hive::current_user, u"SOFTWARE\\\\Present", key_access::read, key),
            win32::invalid_parameter);
}

TYPED_TEST(RegistryContract, ReplacesAndDeletesValues) {
  auto key = this->create(Hive::current_user, u"K");
  ASSERT_EQ(key->set_value(u"V", RegType::sz, reg_sz_bytes(u"first")), win32::success);
  // Names ignore case, so setting "v" replaces "V" in place, including its type, which is why the
  // read below sees dword.
  ASSERT_EQ(key->set_value(u"v", RegType::dword, bytes({7, 0, 0, 0})), win32::success);
  RegValue value;
  ASSERT_EQ(read_value(*key, u"V", value), win32::success);
  EXPECT_EQ(value.type, RegType::dword);
  EXPECT_EQ(key->delete_value(u"V"), win32::success);
  EXPECT_EQ(key->delete_value(u"V"), win32::file_not_found);
  EXPECT_EQ(read_value(*key, u"V", value), win32::file_not_found);
}

TYPED_TEST(RegistryContract, EnumeratesSubkeysInOrder) {
  this->create(Hive::current_user, u"Store\\webcam");
  this->create(Hive::current_user, u"Store\\Microphone");
  this->create(Hive::current_user, u"Store\\location");
  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(this->registry().open_key(Hive::current_user, u"Store", key_access::read, key), win32::success);
  std::vector<std::u16string> names;
  char16_t buffer[64];
  std::uint32_t index = 0;
  // Length goes in as the buffer capacity and comes back as the name's length without its
  // terminator. Enumeration ends at no_more_items.
  for (;; ++index) {
    std::uint32_t length = 64;
    RegStatus status = key->enum_subkey(index, buffer, &length);
    if (status == win32::no_more_items) break;
    ASSERT_EQ(status, win32::success);
    names.emplace_back(buffer, length);
  }
  // The order ignores case: a plain ordinal sort would put "Microphone" first, because uppercase
  // letters sort before lowercase ones.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"location", u"Microphone", u"webcam"}));
  std::uint32_t length = 8;  // "location" and its zero need 9
  EXPECT_EQ(key->enum_subkey(0, buffer, &length), win32::more_data);
}

TYPED_TEST(RegistryContract, ReadOnlyHiveRefusesWrites) {
  this->create(Hive::local_machine, u"SOFTWARE\\Run");
  this->backend.make_read_only(Hive::local_machine);
  std::unique_ptr<RegistryKey> key;
  // On a read-only hive, both creating a key and opening one for writing are refused, but opening
  // it for reading works.
  EXPECT_EQ(this->registry().create_key(Hive::local_machine, u"SOFTWARE\\Run", key_access::read_write, key),
            win32::access_denied);
  EXPECT_EQ(this->registry().open_key(Hive::local_machine, u"SOFTWARE\\Run", key_access::write, key),
            win32::access_denied);
  ASSERT_EQ(this->registry().open_key(Hive::local_machine, u"SOFTWARE\\Run", key_access::read, key),
            win32::success);
  EXPECT_EQ(key->set_value(u"x", RegType::binary, {}), win32::access_denied);
  // The user's hive is still writable.
  EXPECT_EQ(this->registry().create_key(Hive::current_user, u"SOFTWARE\\Run", key_access::read_write, key),
            win32::success);
}

TYPED_TEST(RegistryContract, KeyRightsLimitOperations) {
  this->create(Hive::current_user, u"K\\Sub");
  std::unique_ptr<RegistryKey> key;
  // A read-only key can't set or delete values. After key is replaced by a write-only handle
  // below, that handle can't query or enumerate.
  ASSERT_EQ(this->registry().open_key(Hive::current_user, u"K", key_access::read, key), win32::success);
  EXPECT_EQ(key->set_value(u"x", RegType::binary, {}), win32::access_denied);
  EXPECT_EQ(key->delete_value(u"x"), win32::access_denied);
  ASSERT_EQ(this->registry().open_key(Hive::current_user, u"K", key_access::write, key), win32::success);
  EXPECT_EQ(key->query_value(u"x", nullptr, nullptr, nullptr), win32::access_denied);
  char16_t name[8];
  std::uint32_t length = 8;
  EXPECT_EQ(key->enum_subkey(0, name, &length), win32::access_denied);
}

TYPED_TEST(RegistryContract, GetValueFiltersTypesAndTerminatesText) {
  auto key = this->create(Hive::local_machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  std::vector<std::uint8_t> unterminated = {'2', 0, '2', 0};
  ASSERT_EQ(key->set_value(u"CurrentBuildNumber", RegType::sz, unterminated), win32::success);
  ASSERT_EQ(key->set_value(u"Number", RegType::dword, bytes({1, 0, 0, 0})), win32::success);
  RegValue value;
  // With value_filter::sz, the unterminated 4-byte text comes back with two zero bytes added, 6 in
  // all.
  ASSERT_EQ(get_value(this->registry(), Hive::local_machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                      u"CurrentBuildNumber", value_filter::sz, 4096, value),
            win32::success);
  EXPECT_EQ(value.data, bytes({'2', 0, '2', 0, 0, 0}));
  // A limit of 4 fails even though exactly 4 bytes are stored, so the limit is checked against the
  // terminated 6 bytes.
  EXPECT_EQ(get_value(this->registry(), Hive::local_machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                      u"CurrentBuildNumber", value_filter::sz, 4, value),
            win32::more_data);
  // A dword read under the sz filter is refused as unsupported_type rather than converted.
  EXPECT_EQ(get_value(this->registry(), Hive::local_machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                      u"Number", value_filter::sz, 4096, value),
            win32::unsupported_type);
  EXPECT_EQ(get_value(this->registry(), Hive::local_machine, u"SOFTWARE\\Nowhere", u"x", value_filter::any, 4096,
                      value),
            win32::file_not_found);
}

// What only the files can show.
class FileRegistry : public ::testing::Test {
 protected:
  TempDir dir;
  // Full path of a hive's data file, for tests that read or plant it directly.
  fs::path hive_file(Hive hive) { return hive_folder(dir.path(), hive) / hive_file_name; }
};

// The writer lives in its own scope, so it is gone before the reader opens the same folder. The
// key path includes a lone surrogate and is reopened with different letter case. The value name
// contains a backslash, which in a value name is an ordinary character rather than a separator.
// The empty value name holds no data.
TEST_F(FileRegistry, ChangesReachOtherProcessesAndOddNamesSurvive) {
  const std::u16string odd = u"a b%c\\d\"[e]\xD800\x00E9";  // blank, escapes, a lone surrogate, é
  {
    auto writer = make_file_registry(dir.path());
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(writer->create_key(Hive::current_user, u"Odd Key\\x\xDC00", key_access::read_write, key),
              win32::success);
    ASSERT_EQ(key->set_value(odd, RegType::binary, bytes({0, 255})), win32::success);
    ASSERT_EQ(key->set_value(u"", RegType::none, {}), win32::success);
  }
  auto reader = make_file_registry(dir.path());
  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(reader->open_key(Hive::current_user, u"odd key\\X\xDC00", key_access::read, key), win32::success);
  RegValue value;
  ASSERT_EQ(read_value(*key, odd, value), win32::success);
  EXPECT_EQ(value.data, bytes({0, 255}));
  ASSERT_EQ(read_value(*key, u"", value), win32::success);
  EXPECT_TRUE(value.data.empty());

  // A change by another writer shows in the next read of an open key.
  auto other = make_file_registry(dir.path());
  std::unique_ptr<RegistryKey> writer_key;
  // A third registry writes through its own handle while the reader's key stays open.
  ASSERT_EQ(other->open_key(Hive::current_user, u"Odd Key\\x\xDC00", key_access::write, writer_key),
            win32::success);
  ASSERT_EQ(writer_key->set_value(odd, RegType::binary, bytes({1, 2, 3})), win32::success);
  ASSERT_EQ(read_value(*key, odd, value), win32::success);
  EXPECT_EQ(value.data, bytes({1, 2, 3}));

  // Nothing but the hive and its lock is left in the folder.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(hive_folder(dir.path(), Hive::current_user)))
    files.push_back(entry.path().filename().string());
  // The names are sorted because directory_iterator gives no fixed order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"hive.lock", "hive.reg"}));
}

TEST_F(FileRegistry, CorruptHiveIsReportedAndNeverOverwritten) {
  fs::create_directories(hive_folder(dir.path(), Hive::current_user));
  // The hive file is written by hand with contents the parser rejects.
  std::ofstream(hive_file(Hive::current_user)) << "tavelin-registry-hive 1\n[A]\n\"v\" 3 0g\n";
  auto registry = make_file_registry(dir.path());
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(registry->open_key(Hive::current_user, u"A", key_access::read, key), win32::registry_corrupt);
  // A write that would need to rewrite the hive is refused too, and the check below confirms the
  // file's bytes are untouched.
  EXPECT_EQ(registry->create_key(Hive::current_user, u"B", key_access::read_write, key), win32::registry_corrupt);
  std::ifstream in(hive_file(Hive::current_user));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "tavelin-registry-hive 1\n[A]\n\"v\" 3 0g\n");
}

TEST_F(FileRegistry, FileInPlaceOfTheHiveFolderIsNotWritable) {
  // A regular file sits where the hive folder should be. Reads see no keys, and creating a key is
  // refused.
  std::ofstream(hive_folder(dir.path(), Hive::local_machine)) << "not a folder";
  auto registry = make_file_registry(dir.path());
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(registry->open_key(Hive::local_machine, u"SOFTWARE", key_access::read, key), win32::file_not_found);
  EXPECT_EQ(registry->create_key(Hive::local_machine, u"SOFTWARE", key_access::read_write, key),
            win32::access_denied);
}

TEST(RegistryText, Utf16Conversions) {
  EXPECT_EQ(utf8_from_utf16(u"G\x00E9\xD83D\xDE00"), std::optional<std::string>("G\xC3\xA9\xF0\x9F\x98\x80"));
  // Turning UTF-16 into UTF-8 fails outright on an unpaired surrogate, whether it is a high one at
  // the end or a low one at the start.
  EXPECT_EQ(utf8_from_utf16(u"a\xD800"), std::nullopt);
  EXPECT_EQ(utf8_from_utf16(u"\xDC00" "a"), std::nullopt);
  // In the other direction, bad input is replaced rather than rejected: the stray 0xFF and the
  // cut-off two-byte tail each become one U+FFFD.
  EXPECT_EQ(utf16_from_utf8("a\xFF" "b\xE2\x82"), u"a\xFFFD" "b\xFFFD");
  EXPECT_EQ(utf16_from_utf8("\xED\xA0\x80"), u"\xFFFD\xFFFD\xFFFD");  // an encoded surrogate is not text
  // reg_sz_units stops at the first zero unit, so the trailing zeros are dropped.
  EXPECT_EQ(reg_sz_units(bytes({'a', 0, 'b', 0, 0, 0, 0, 0})), u"ab");
  EXPECT_EQ(hresult_from_win32(win32::access_denied), 0x80070005u);
  EXPECT_EQ(hresult_from_win32(win32::no_unicode_translation), 0x80070459u);
}

}  // namespace
}  // namespace tavelin::platform
