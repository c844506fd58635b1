/*
 * FakeRegistry serves the platform registry interface from an in-memory store. open_key and
 * create_key go to an inner registry built on MemoryHiveStore, and every key they return is
 * wrapped in FakeKey, which asks the owner's intercept before passing each call to the inner key.
 * intercept logs each call as a RegCall with hive, full path, value name and index, and lets hooks
 * return a status code in place of the real result. put, put_key, get and has_key work on the
 * store directly, skipping the log and the hooks, so tests can seed and check state without it
 * showing up in calls().
 */
#include "support/fake_registry.h"

namespace tavelin::testing {

using namespace platform;

namespace {

// Joins two paths with a backslash, and an empty side gives the other: "Software" and "App" give
// "Software\App".
std::u16string join(std::u16string_view base, std::u16string_view path) {
  if (base.empty()) return std::u16string(path);
  if (path.empty()) return std::u16string(base);
  std::u16string out(base);
  out += u'\\';
  out += path;
  return out;
}

// Keeps the key's full path from the hive root, so its calls are logged and matched by full path
// rather than by the relative one.
class FakeKey : public RegistryKey {
 public:
  FakeKey(FakeRegistry& owner, Hive hive, std::u16string path, std::unique_ptr<RegistryKey> inner)
      : owner_(owner), hive_(hive), path_(std::move(path)), inner_(std::move(inner)) {}

  RegStatus open_subkey(std::u16string_view path, std::uint32_t access,
                        std::unique_ptr<RegistryKey>& out) override {
    // The full path is logged, while the inner key is opened with the relative path.
    std::u16string full = join(path_, path);
    // An intercepted open returns the hook's code and leaves out untouched.
    if (auto code = owner_.intercept({RegOp::open, hive_, full, u"", 0})) return *code;
    std::unique_ptr<RegistryKey> inner;
    RegStatus status = inner_->open_subkey(path, access, inner);
    // Only a successful open is wrapped; on failure out is left as it was.
    if (status == win32::success) out = std::make_unique<FakeKey>(owner_, hive_, full, std::move(inner));
    return status;
  }

  RegStatus query_value(std::u16string_view name, RegType* type, std::uint8_t* data,
                        std::uint32_t* size) override {
    if (auto code = owner_.intercept({RegOp::query, hive_, path_, std::u16string(name), 0})) return *code;
    return inner_->query_value(name, type, data, size);
  }

  RegStatus set_value(std::u16string_view name, RegType type, std::span<const std::uint8_t> data) override {
    if (auto code = owner_.intercept({RegOp::set, hive_, path_, std::u16string(name), 0})) return *code;
    return inner_->set_value(name, type, data);
  }

  RegStatus delete_value(std::u16string_view name) override {
    if (auto code = owner_.intercept({RegOp::delete_value, hive_, path_, std::u16string(name), 0})) return *code;
    return inner_->delete_value(name);
  }

  RegStatus enum_subkey(std::uint32_t index, char16_t* name, std::uint32_t* length) override {
    // The index is logged so a hook can fail one step of an enumeration.
    if (auto code = owner_.intercept({RegOp::enumerate, hive_, path_, u"", index})) return *code;
    return inner_->enum_subkey(index, name, length);
  }

 private:
  // A reference: the FakeRegistry has to outlive every FakeKey it returned.
  FakeRegistry& owner_;
  Hive hive_;
  std::u16string path_;
  std::unique_ptr<RegistryKey> inner_;
};

}  // namespace

// store_ is shared with the inner registry, so put and get see the same data that opened keys
// read.
FakeRegistry::FakeRegistry() : store_(std::make_shared<MemoryHiveStore>()), inner_(store_) {}

RegStatus FakeRegistry::open_key(Hive hive, std::u16string_view path, std::uint32_t access,
                                 std::unique_ptr<RegistryKey>& out) {
  if (auto code = intercept({RegOp::open, hive, std::u16string(path), u"", 0})) return *code;
  std::unique_ptr<RegistryKey> inner;
  RegStatus status = inner_.open_key(hive, path, access, inner);
  if (status == win32::success) out = std::make_unique<FakeKey>(*this, hive, std::u16string(path), std::move(inner));
  return status;
}

RegStatus FakeRegistry::create_key(Hive hive, std::u16string_view path, std::uint32_t access,
                                   std::unique_ptr<RegistryKey>& out) {
  if (auto code = intercept({RegOp::create, hive, std::u16string(path), u"", 0})) return *code;
  std::unique_ptr<RegistryKey> inner;
  RegStatus status = inner_.create_key(hive, path, access, inner);
  if (status == win32::success) out = std::make_unique<FakeKey>(*this, hive, std::u16string(path), std::move(inner));
  return status;
}

void FakeRegistry::set_writable(Hive hive, bool writable) { store_->set_writable(hive, writable); }

void FakeRegistry::fail(RegOp op, Hive hive, std::u16string path, std::u16string name, RegStatus code) {
  on_call([=](const RegCall& call) -> std::optional<RegStatus> {
    if (call.op != op || call.hive != hive || !same_reg_name(call.path, path)) return std::nullopt;
    // An empty name matches any value name, and also calls that carry no name, such as open and
    // create.
    if (!name.empty() && !same_reg_name(call.name, name)) return std::nullopt;
    return code;
  });
}

void FakeRegistry::on_call(std::function<std::optional<RegStatus>(const RegCall&)> hook) {
  hooks_.push_back(std::move(hook));
}

std::optional<RegStatus> FakeRegistry::intercept(const RegCall& call) {
  calls_.push_back(call);
  for (auto& hook : hooks_)
    if (auto code = hook(call)) return code;
  return std::nullopt;
}

void FakeRegistry::put_key(Hive hive, std::u16string_view path) {
  auto names = split_reg_path(path).value();
  (void)store_->modify(hive, [&](RegNode& root) {
    RegNode* node = &root;
    for (const auto& name : names) node = &node->child_or_create(name);
    return win32::success;
  });
}

void FakeRegistry::put(Hive hive, std::u16string_view path, std::u16string_view name, RegType type,
                       std::vector<std::uint8_t> data) {
  auto names = split_reg_path(path).value();
  (void)store_->modify(hive, [&](RegNode& root) {
    RegNode* node = &root;
    for (const auto& n : names) node = &node->child_or_create(n);
    // Overwrites an existing value where it is, and otherwise appends a new one.
    if (RegValue* value = node->value(name)) *value = RegValue{type, data};
    else node->values.emplace_back(std::u16string(name), RegValue{type, data});
    return win32::success;
  });
}

void FakeRegistry::put_text(Hive hive, std::u16string_view path, std::u16string_view name,
                            std::u16string_view text) {
  put(hive, path, name, RegType::sz, reg_sz_bytes(text));
}

void FakeRegistry::put_qword(Hive hive, std::u16string_view path, std::u16string_view name, std::uint64_t value) {
  std::vector<std::uint8_t> bytes(8);
  // Little-endian: the value 0x0102 gives the bytes 02 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  put(hive, path, name, RegType::qword, std::move(bytes));
}

std::optional<RegValue> FakeRegistry::get(Hive hive, std::u16string_view path, std::u16string_view name) const {
  std::shared_ptr<const RegNode> root;
  (void)store_->read(hive, root);
  const RegNode* node = root.get();
  const auto names = split_reg_path(path).value();
  for (const auto& n : names) {
    // Walks down one level per name; a missing level gives nullopt.
    node = node->child(n);
    if (!node) return std::nullopt;
  }
  if (const RegValue* value = node->value(name)) return *value;
  return std::nullopt;
}

bool FakeRegistry::has_key(Hive hive, std::u16string_view path) const {
  std::shared_ptr<const RegNode> root;
  (void)store_->read(hive, root);
  const RegNode* node = root.get();
  const auto names = split_reg_path(path).value();
  for (const auto& n : names) {
    node = node->child(n);
    if (!node) return false;
  }
  // Reached when every level exists, so an empty path is true.
  return true;
}

}  // namespace tavelin::testing
