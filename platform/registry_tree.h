#pragma once
// The registry's in-memory tree and its name rules (private to registry*.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::platform::regtree {

/// Longest key name component, value name, value, and nesting depth the store takes.
inline constexpr size_t kMaxKeyNameBytes = 255;
inline constexpr size_t kMaxValueNameBytes = 16383;
inline constexpr size_t kMaxValueBytes = 1u << 20;
inline constexpr int kMaxDepth = 512;

/// Compares two names without regard to ASCII letter case (letters folded to upper
/// case, then bytes unsigned): negative, zero or positive.
int compareNames(std::string_view a, std::string_view b);

struct Value {
  std::string name;  // as first written
  uint32_t type = 0;
  std::string data;  // the bytes as stored
};

/// One key. Shared by the tree and by the handles that name it, so a handle into a
/// deleted key stays valid memory and can answer "key deleted".
struct Node {
  int64_t id = 0;      // row id in the store; never reused while the process runs
  std::string name;    // as created
  int depth = 0;       // 0 for a hive root
  bool deleted = false;
  std::vector<std::shared_ptr<Node>> children;  // sorted by compareNames
  std::vector<Value> values;                    // sorted by compareNames

  /// The child called `name` (any case), or null.
  std::shared_ptr<Node> findChild(std::string_view name) const;
  /// Inserts `child` at its sorted place (the name must be new here).
  void insertChild(std::shared_ptr<Node> child);
  /// Removes the child called `name`; returns it (null if absent).
  std::shared_ptr<Node> removeChild(std::string_view name);

  /// The value called `name` (any case), or null.
  Value* findValue(std::string_view name);
  /// Inserts or replaces a value; a replaced value keeps its stored name.
  void putValue(std::string_view name, uint32_t type, std::string data);
  /// Removes the value called `name`; false if absent.
  bool removeValue(std::string_view name);
};

/// Marks `node` and everything below it deleted.
void markDeleted(Node& node);

/// Appends the ids of `node` and everything below it to `ids`.
void collectIds(const Node& node, std::vector<int64_t>& ids);

/// True when the two trees hold the same keys, names and values.
bool sameTree(const Node& a, const Node& b);

}  // namespace qrv::platform::regtree
