#pragma once
// An in-memory registry for unit tests: the same tree and codes as the
// stand-in, plus a log of every call and injected failures.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_tree.h"

namespace tavelin::testing {

using platform::Hive;
using platform::RegStatus;
using platform::RegType;
using platform::RegValue;

enum class RegOp { open, create, query, set, delete_value, enumerate };

struct RegCall {
  RegOp op;
  Hive hive;
  std::u16string path;  // the key's full path from the hive's root
  std::u16string name;  // the value's name (query, set, delete)
  std::uint32_t index = 0;  // enumerate
};

class FakeRegistry : public platform::Registry {
 public:
  FakeRegistry();

  RegStatus open_key(Hive hive, std::u16string_view path, std::uint32_t access,
                     std::unique_ptr<platform::RegistryKey>& out) override;
  RegStatus create_key(Hive hive, std::u16string_view path, std::uint32_t access,
                       std::unique_ptr<platform::RegistryKey>& out) override;

  // A hive that refuses writes with access denied (a machine hive without
  // administrator rights).
  void set_writable(Hive hive, bool writable);
  // Every call matching op, hive, path and name (case-insensitive; an empty
  // name matches any) answers `code` instead of running.
  void fail(RegOp op, Hive hive, std::u16string path, std::u16string name, RegStatus code);
  // The general form: the hook sees every call first and may answer for it.
  void on_call(std::function<std::optional<RegStatus>(const RegCall&)> hook);

  // Arranging and inspecting the hives, past any injection or protection.
  void put_key(Hive hive, std::u16string_view path);
  void put(Hive hive, std::u16string_view path, std::u16string_view name, RegType type,
           std::vector<std::uint8_t> data);
  void put_text(Hive hive, std::u16string_view path, std::u16string_view name, std::u16string_view text);
  void put_qword(Hive hive, std::u16string_view path, std::u16string_view name, std::uint64_t value);
  std::optional<RegValue> get(Hive hive, std::u16string_view path, std::u16string_view name) const;
  bool has_key(Hive hive, std::u16string_view path) const;

  const std::vector<RegCall>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }

  // Used by the keys this registry hands out.
  std::optional<RegStatus> intercept(const RegCall& call);

 private:
  std::shared_ptr<platform::MemoryHiveStore> store_;
  platform::TreeRegistry inner_;
  std::vector<std::function<std::optional<RegStatus>(const RegCall&)>> hooks_;
  std::vector<RegCall> calls_;
};

}  // namespace tavelin::testing
