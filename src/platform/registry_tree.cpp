/*
 * Implements the registry as an in-memory tree of RegNode per hive, held by a HiveStore. A TreeKey
 * holds no node, only the store, hive, path of names and its rights. It walks that path from the
 * hive's current root on each call, so a key whose path no longer resolves answers file_not_found.
 * Reads use a root snapshot from HiveStore::read; writes pass a change to HiveStore::modify, which
 * in MemoryHiveStore applies it to a copy and publishes the copy only on success. Names match
 * case-insensitively and keep their stored case.
 */
#include "platform/registry_tree.h"

#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>

namespace tavelin::platform {

namespace {

// Simple per-unit uppercase: ASCII directly, other units through ICU's u_toupper. Surrogate
// halves, and any unit whose uppercase lies outside the BMP, stay as they are, so a name's length
// never changes.
char16_t upper_unit(char16_t unit) {
  if (unit < 0x80) return unit >= 'a' && unit <= 'z' ? static_cast<char16_t>(unit - 32) : unit;
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  UChar32 upper = u_toupper(unit);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

// Orders by uppercased units, then by length: "abc" < "ABD" as C < D, and "ab" < "ABC". Names that
// same_reg_name calls equal are never less than each other, so they sort together.
bool name_less(std::u16string_view a, std::u16string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = upper_unit(a[i]), y = upper_unit(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::size_t index(Hive hive) { return hive == Hive::local_machine ? 0 : 1; }

constexpr std::uint32_t write_rights = key_access::set_value | key_access::create_sub_key;

}  // namespace

bool same_reg_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_unit(a[i]) != upper_unit(b[i])) return false;
  return true;
}

// An empty path gives no names, meaning the hive root. Any empty segment, from a leading, trailing
// or doubled backslash, makes the path invalid: "A\B" gives {A, B}, and "A\" gives nothing.
std::optional<std::vector<std::u16string>> split_reg_path(std::u16string_view path) {
  std::vector<std::u16string> names;
  if (path.empty()) return names;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find(u'\\', start);
    std::u16string_view name = path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
    if (name.empty()) return std::nullopt;
    names.emplace_back(name);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return names;
}

RegNode* RegNode::child(std::u16string_view wanted) {
  return const_cast<RegNode*>(static_cast<const RegNode*>(this)->child(wanted));
}

// Binary search relies on children staying in name_less order, which child_or_create keeps.
// lower_bound lands on the first name not below `wanted`, which counts only if same_reg_name
// confirms it.
const RegNode* RegNode::child(std::u16string_view wanted) const {
  auto it = std::lower_bound(children.begin(), children.end(), wanted,
                             [](const RegNode& node, std::u16string_view n) { return name_less(node.name, n); });
  return it != children.end() && same_reg_name(it->name, wanted) ? &*it : nullptr;
}

// Inserts at the lower_bound position so order is kept, or returns an existing case-variant with
// its stored case. The insert can move sibling nodes, so pointers into `children` are not valid
// across it.
RegNode& RegNode::child_or_create(std::u16string_view wanted) {
  auto it = std::lower_bound(children.begin(), children.end(), wanted,
                             [](const RegNode& node, std::u16string_view n) { return name_less(node.name, n); });
  if (it != children.end() && same_reg_name(it->name, wanted)) return *it;
  RegNode node;
  node.name = std::u16string(wanted);
  return *children.insert(it, std::move(node));
}

RegValue* RegNode::value(std::u16string_view wanted) {
  return const_cast<RegValue*>(static_cast<const RegNode*>(this)->value(wanted));
}

const RegValue* RegNode::value(std::u16string_view wanted) const {
  for (const auto& [name, value] : values)
    if (same_reg_name(name, wanted)) return &value;
  return nullptr;
}

namespace {

const RegNode* find(const RegNode& root, const std::vector<std::u16string>& path) {
  const RegNode* node = &root;
  for (const auto& name : path) {
    node = node->child(name);
    if (!node) return nullptr;
  }
  return node;
}

RegNode* find(RegNode& root, const std::vector<std::u16string>& path) {
  return const_cast<RegNode*>(find(static_cast<const RegNode&>(root), path));
}

class TreeKey : public RegistryKey {
 public:
  TreeKey(std::shared_ptr<HiveStore> store, Hive hive, std::vector<std::u16string> path, std::uint32_t access)
      : store_(std::move(store)), hive_(hive), path_(std::move(path)), access_(access) {}

  // The new key's rights come only from `access`; this key's own rights are neither checked nor
  // inherited.
  RegStatus open_subkey(std::u16string_view path, std::uint32_t access,
                        std::unique_ptr<RegistryKey>& out) override {
    auto names = split_reg_path(path);
    if (!names) return win32::invalid_parameter;
    std::vector<std::u16string> full = path_;
    full.insert(full.end(), names->begin(), names->end());
    return open(store_, hive_, std::move(full), access, out);
  }

  // With a buffer too small nothing is copied and *size gets the size needed: a 6-byte value with
  // *size 4 answers more_data and sets *size to 6.
  RegStatus query_value(std::u16string_view name, RegType* type, std::uint8_t* data,
                        std::uint32_t* size) override {
    if (!(access_ & key_access::query_value)) return win32::access_denied;
    if (data && !size) return win32::invalid_parameter;
    std::shared_ptr<const RegNode> root;
    if (RegStatus status = store_->read(hive_, root); status != win32::success) return status;
    const RegNode* node = find(*root, path_);
    if (!node) return win32::file_not_found;
    const RegValue* value = node->value(name);
    if (!value) return win32::file_not_found;
    if (type) *type = value->type;
    auto needed = static_cast<std::uint32_t>(value->data.size());
    if (data) {
      if (*size < needed) {
        *size = needed;
        return win32::more_data;
      }
      if (needed) std::memcpy(data, value->data.data(), needed);
    }
    if (size) *size = needed;
    return win32::success;
  }

  // Rights and writability are checked on each call, not only at open. An existing value is
  // replaced under its stored name's case; a new one is appended.
  RegStatus set_value(std::u16string_view name, RegType type, std::span<const std::uint8_t> data) override {
    if (!(access_ & key_access::set_value) || !store_->writable(hive_)) return win32::access_denied;
    return store_->modify(hive_, [&](RegNode& root) -> RegStatus {
      RegNode* node = find(root, path_);
      if (!node) return win32::file_not_found;
      RegValue fresh{type, std::vector<std::uint8_t>(data.begin(), data.end())};
      if (RegValue* value = node->value(name)) *value = std::move(fresh);
      else node->values.emplace_back(std::u16string(name), std::move(fresh));
      return win32::success;
    });
  }

  RegStatus delete_value(std::u16string_view name) override {
    if (!(access_ & key_access::set_value) || !store_->writable(hive_)) return win32::access_denied;
    return store_->modify(hive_, [&](RegNode& root) -> RegStatus {
      RegNode* node = find(root, path_);
      if (!node) return win32::file_not_found;
      auto it = std::find_if(node->values.begin(), node->values.end(),
                             [&](const auto& entry) { return same_reg_name(entry.first, name); });
      if (it == node->values.end()) return win32::file_not_found;
      node->values.erase(it);
      return win32::success;
    });
  }

  // The buffer needs room for the terminating zero: a 5-unit name needs *length of at least 6. On
  // more_data *length is left as given, unlike query_value.
  RegStatus enum_subkey(std::uint32_t index, char16_t* name, std::uint32_t* length) override {
    if (!(access_ & key_access::enumerate_sub_keys)) return win32::access_denied;
    if (!name || !length) return win32::invalid_parameter;
    std::shared_ptr<const RegNode> root;
    if (RegStatus status = store_->read(hive_, root); status != win32::success) return status;
    const RegNode* node = find(*root, path_);
    if (!node) return win32::file_not_found;
    if (index >= node->children.size()) return win32::no_more_items;
    const std::u16string& child = node->children[index].name;
    if (child.size() + 1 > *length) return win32::more_data;
    std::copy(child.begin(), child.end(), name);
    name[child.size()] = 0;
    *length = static_cast<std::uint32_t>(child.size());
    return win32::success;
  }

  // Checks run in order: write rights on a read-only hive, then reading the hive, then the path's
  // existence. The key keeps only the path, so existence is checked here once.
  static RegStatus open(const std::shared_ptr<HiveStore>& store, Hive hive, std::vector<std::u16string> path,
                        std::uint32_t access, std::unique_ptr<RegistryKey>& out) {
    if ((access & write_rights) && !store->writable(hive)) return win32::access_denied;
    std::shared_ptr<const RegNode> root;
    if (RegStatus status = store->read(hive, root); status != win32::success) return status;
    if (!find(*root, path)) return win32::file_not_found;
    out = std::make_unique<TreeKey>(store, hive, std::move(path), access);
    return win32::success;
  }

 private:
  std::shared_ptr<HiveStore> store_;
  Hive hive_;
  std::vector<std::u16string> path_;
  std::uint32_t access_;
};

}  // namespace

RegStatus TreeRegistry::open_key(Hive hive, std::u16string_view path, std::uint32_t access,
                                 std::unique_ptr<RegistryKey>& out) {
  auto names = split_reg_path(path);
  if (!names) return win32::invalid_parameter;
  return TreeKey::open(store_, hive, std::move(*names), access, out);
}

// Creates every missing level in one modify, so with MemoryHiveStore a name over 255 units leaves
// the hive unchanged even after earlier levels were added. An existing key is simply opened, and
// the requested rights are checked by open afterwards.
RegStatus TreeRegistry::create_key(Hive hive, std::u16string_view path, std::uint32_t access,
                                   std::unique_ptr<RegistryKey>& out) {
  auto names = split_reg_path(path);
  if (!names) return win32::invalid_parameter;
  if (!store_->writable(hive)) return win32::access_denied;
  RegStatus status = store_->modify(hive, [&](RegNode& root) -> RegStatus {
    RegNode* node = &root;
    for (const auto& name : *names) {
      if (name.size() > 255) return win32::invalid_parameter;
      node = &node->child_or_create(name);
    }
    return win32::success;
  });
  if (status != win32::success) return status;
  return TreeKey::open(store_, hive, std::move(*names), access, out);
}

// The snapshot can be read without the lock afterwards, since modify never changes a published
// root; it only replaces the pointer.
RegStatus MemoryHiveStore::read(Hive hive, std::shared_ptr<const RegNode>& out) {
  std::lock_guard lock(mutex_);
  out = roots_[index(hive)];
  return win32::success;
}

RegStatus MemoryHiveStore::modify(Hive hive, const std::function<RegStatus(RegNode&)>& change) {
  std::lock_guard lock(mutex_);
  // Copies the whole hive tree, so readers holding the old root keep a consistent view; a failed
  // change discards the copy.
  auto copy = std::make_shared<RegNode>(*roots_[index(hive)]);
  RegStatus status = change(*copy);
  if (status == win32::success) roots_[index(hive)] = std::move(copy);
  return status;
}

bool MemoryHiveStore::writable(Hive hive) {
  std::lock_guard lock(mutex_);
  return writable_[index(hive)];
}

// TreeKey checks this on each set_value and delete_value, so clearing it also stops keys already
// opened with set_value.
void MemoryHiveStore::set_writable(Hive hive, bool writable) {
  std::lock_guard lock(mutex_);
  writable_[index(hive)] = writable;
}

}  // namespace tavelin::platform
