/*
 * Keeps each key's subkeys and values in sorted vectors, searched by binary search under one
 * case-insensitive order. Lookups, insertions and removals go through the same lower-bound search,
 * so they agree on what counts as the same name and where it belongs. Nothing here touches the
 * database or takes a lock. The functions at the end walk whole subtrees to mark, list or compare
 * them.
 */
#include "platform/registry_tree.h"

#include <algorithm>

namespace qrv::platform::regtree {

namespace {

// Unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
unsigned char fold(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

template <typename T>
std::string_view nameOf(const T& item);
template <>
std::string_view nameOf(const std::shared_ptr<Node>& item) { return item->name; }
template <>
std::string_view nameOf(const Value& item) { return item.name; }

// The first element whose name is not below `name`.
template <typename Vec>
auto lowerBound(Vec& items, std::string_view name) {
  return std::lower_bound(items.begin(), items.end(), name, [](const auto& item, std::string_view n) {
    return compareNames(nameOf(item), n) < 0;
  });
}

template <typename Vec>
auto findExact(Vec& items, std::string_view name) {
  auto it = lowerBound(items, name);
  if (it != items.end() && compareNames(nameOf(*it), name) == 0) return it;
  return items.end();
}

}  // namespace

int compareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = fold(a[i]);
    unsigned char y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter name comes first: "Run" sorts before "RunOnce".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::shared_ptr<Node> Node::findChild(std::string_view childName) const {
  auto it = findExact(children, childName);
  return it == children.end() ? nullptr : *it;
}

void Node::insertChild(std::shared_ptr<Node> child) {
  // Duplicates aren't detected: an equal name would go in front of the existing one and hide it
  // from findChild.
  auto it = lowerBound(children, child->name);
  children.insert(it, std::move(child));
}

std::shared_ptr<Node> Node::removeChild(std::string_view childName) {
  auto it = findExact(children, childName);
  if (it == children.end()) return nullptr;
  // Taken out before the erase, so the subtree outlives its slot; its deleted flags are left as
  // they were.
  std::shared_ptr<Node> out = std::move(*it);
  children.erase(it);
  return out;
}

Value* Node::findValue(std::string_view valueName) {
  auto it = findExact(values, valueName);
  // Points into the vector, so inserting or removing a value of this key can invalidate it.
  return it == values.end() ? nullptr : &*it;
}

void Node::putValue(std::string_view valueName, uint32_t type, std::string data) {
  auto it = lowerBound(values, valueName);
  // Writing "PATH" over "Path" changes type and data but keeps "Path".
  if (it != values.end() && compareNames(it->name, valueName) == 0) {
    it->type = type;
    it->data = std::move(data);
    return;
  }
  values.insert(it, Value{std::string(valueName), type, std::move(data)});
}

bool Node::removeValue(std::string_view valueName) {
  auto it = findExact(values, valueName);
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

void markDeleted(Node& node) {
  // An explicit stack keeps deep trees off the call stack; child links stay intact.
  std::vector<Node*> stack{&node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->deleted = true;
    for (auto& c : n->children) stack.push_back(c.get());
  }
}

void collectIds(const Node& node, std::vector<int64_t>& ids) {
  std::vector<const Node*> stack{&node};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    ids.push_back(n->id);
    for (auto& c : n->children) stack.push_back(c.get());
  }
}

bool sameTree(const Node& a, const Node& b) {
  // Names must match here in case too. Pairing by index relies on both sides being sorted.
  if (a.id != b.id || a.name != b.name || a.children.size() != b.children.size() ||
      a.values.size() != b.values.size()) {
    return false;
  }
  for (size_t i = 0; i < a.values.size(); ++i) {
    const Value& x = a.values[i];
    const Value& y = b.values[i];
    if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
  }
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!sameTree(*a.children[i], *b.children[i])) return false;
  }
  return true;
}

}  // namespace qrv::platform::regtree
