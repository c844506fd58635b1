#pragma once
// A registry kept as a tree of keys in memory, above a store that loads and
// saves whole hives. The file-backed stand-in and the test fake share it, so
// both answer with the same codes in the same cases.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace tavelin::platform {

struct RegNode {
  std::u16string name;
  std::vector<std::pair<std::u16string, RegValue>> values;  // in the order first set
  std::vector<RegNode> children;                            // case-insensitive alphabetical order

  RegNode* child(std::u16string_view name);
  const RegNode* child(std::u16string_view name) const;
  RegNode& child_or_create(std::u16string_view name);
  RegValue* value(std::u16string_view name);
  const RegValue* value(std::u16string_view name) const;
};

// Key and value names compare as Windows does: unit by unit, upper-cased.
bool same_reg_name(std::u16string_view a, std::u16string_view b);

// Splits "A\\B\\C" into its names; nothing when a name is empty (a leading,
// doubled or trailing backslash). The empty path is the root itself.
std::optional<std::vector<std::u16string>> split_reg_path(std::u16string_view path);

// Where the trees live: loaded whole, changed whole.
class HiveStore {
 public:
  virtual ~HiveStore() = default;
  // The hive as it is now; an empty root when it holds nothing yet.
  virtual RegStatus read(Hive hive, std::shared_ptr<const RegNode>& out) = 0;
  // Applies `change` to the hive and keeps the result when the change
  // answers success. Only called for hives that `writable` allows.
  virtual RegStatus modify(Hive hive, const std::function<RegStatus(RegNode&)>& change) = 0;
  virtual bool writable(Hive hive) = 0;
};

class TreeRegistry : public Registry {
 public:
  explicit TreeRegistry(std::shared_ptr<HiveStore> store) : store_(std::move(store)) {}

  RegStatus open_key(Hive hive, std::u16string_view path, std::uint32_t access,
                     std::unique_ptr<RegistryKey>& out) override;
  RegStatus create_key(Hive hive, std::u16string_view path, std::uint32_t access,
                       std::unique_ptr<RegistryKey>& out) override;

  HiveStore& store() { return *store_; }

 private:
  std::shared_ptr<HiveStore> store_;
};

// Hives held in memory only.
class MemoryHiveStore : public HiveStore {
 public:
  RegStatus read(Hive hive, std::shared_ptr<const RegNode>& out) override;
  RegStatus modify(Hive hive, const std::function<RegStatus(RegNode&)>& change) override;
  bool writable(Hive hive) override;
  void set_writable(Hive hive, bool writable);

 private:
  std::mutex mutex_;
  std::shared_ptr<const RegNode> roots_[2] = {std::make_shared<RegNode>(), std::make_shared<RegNode>()};
  bool writable_[2] = {true, true};
};

}  // namespace tavelin::platform
