/*
 * Serves registry calls from a tree of keys in memory and keeps the same tree in a store under the
 * machine directory. Reads and changes lock one mutex, wait until no other thread has a
 * transaction open, then resolve the handle and check its rights. A change goes to the store
 * first, through durable, and reaches the tree only after that succeeded; queries and enumerations
 * use the tree alone. Transactions nest by savepoints, and a rollback rebuilds the tree from the
 * store and ties open handles to the new nodes by key id.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/registry_store.h"
#include "platform/registry_tree.h"

namespace qrv::platform {

using regtree::Node;
using regtree::Value;

namespace {

// removeKey asks for at least one of these rights, not for all of them.
constexpr REGSAM kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | REG_DELETE;

// The child-key calls use this check directly, so a backslash in their name is an error and is not
// read as a path separator.
bool validComponent(std::string_view c) {
  return !c.empty() && c.size() <= regtree::kMaxKeyNameBytes && c.find('\0') == std::string_view::npos &&
         c.find('\\') == std::string_view::npos;
}

// Splits a key path into its components; false when one is empty or too long.
bool splitPath(std::string_view path, std::vector<std::string_view>& out) {
  // The parts are views into `path`, whose text must outlive them. An empty path gives no parts
  // and stands for the starting key itself. A leading, trailing or doubled backslash yields an
  // empty component and fails.
  out.clear();
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view c = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!validComponent(c)) return false;
    out.push_back(c);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool isPredefined(HKEY key) { return key >= HKEY_CURRENT_USER && key <= HKEY_USERS; }

}  // namespace

// The state behind Registry, guarded by mu once open has handed the object out. The methods here
// do not lock mu themselves; the public calls do so first.
class Registry::Impl {
 public:
  regtree::Store store;
  std::mutex mu;
  std::condition_variable turn;
  // mu is free between the calls of a transaction, so these two fields keep other threads out.
  // txOwner counts only while txDepth is above 0; level 1 is the store's own transaction, and
  // deeper levels are savepoints.
  std::thread::id txOwner;
  int txDepth = 0;
  uint32_t failAfter = 0;  // fault injection: the nth durable step from now fails (0 = off)

  // Indexed by key - HKEY_CURRENT_USER, as the predefined handles are consecutive numbers.
  std::shared_ptr<Node> roots[3];
  // Shares ownership of the node, so a key deleted while open keeps its node and resolve can read
  // the deleted flag from it.
  struct Handle {
    std::shared_ptr<Node> node;
    REGSAM access;
  };
  std::unordered_map<HKEY, Handle> handles;
  HKEY nextHandle = 1;
  // The id for the next new key. It does not go back on a rollback, so an undone id is not given
  // to another key that an old handle would then match in reload.
  int64_t nextId = 1;

  // Waits until no other thread holds a transaction.
  void waitTurn(std::unique_lock<std::mutex>& lk) {
    // The owner passes at once, so its own calls inside the transaction do not block; other
    // threads sleep until the outermost commit or rollback notifies them.
    turn.wait(lk, [this] { return txDepth == 0 || txOwner == std::this_thread::get_id(); });
  }

  void adopt(regtree::LoadedTree& tree) {
    for (int i = 0; i < 3; ++i) roots[i] = tree.roots[i];
    // With nextId 12 and a loaded maxId of 8, nextId stays 12.
    nextId = std::max(nextId, tree.maxId + 1);
  }

  // Resolves a handle. `node` is null unless the result is ERROR_SUCCESS.
  LSTATUS resolve(HKEY key, Node*& node, REGSAM& access) {
    node = nullptr;
    if (isPredefined(key)) {
      node = roots[key - HKEY_CURRENT_USER].get();
      access = KEY_ALL_ACCESS;
      return ERROR_SUCCESS;
    }
    auto it = handles.find(key);
    // An unknown number and a deleted key get different errors, because the entry of a deleted key
    // stays in the map until closeKey.
    if (it == handles.end()) return ERROR_INVALID_HANDLE;
    if (it->second.node->deleted) return ERROR_KEY_DELETED;
    node = it->second.node.get();
    access = it->second.access;
    return ERROR_SUCCESS;
  }

  HKEY newHandle(std::shared_ptr<Node> node, REGSAM access) {
    // Passes over 0, which results use for "no handle", the range from HKEY_CURRENT_USER up, and
    // numbers still open. On reaching that range the count starts again at 1.
    while (nextHandle == 0 || nextHandle >= HKEY_CURRENT_USER || handles.count(nextHandle)) {
      nextHandle = nextHandle >= HKEY_CURRENT_USER ? 1 : nextHandle + 1;
    }
    HKEY h = nextHandle++;
    handles.emplace(h, Handle{std::move(node), access});
    return h;
  }

  // Follows `parts` from the key of handle `from` (already resolved); returns the
  // deepest key reached, and in `matched` how many parts were found.
  std::shared_ptr<Node> walk(HKEY from, const std::vector<std::string_view>& parts, size_t& matched) {
    // `from` must have passed resolve, since handles.at throws for an unknown handle. For parts a,
    // b, c where only a exists, the result is a with `matched` 1, which tells openOrCreate where
    // to begin creating. No parts gives the starting key.
    std::shared_ptr<Node> cur = isPredefined(from) ? roots[from - HKEY_CURRENT_USER] : handles.at(from).node;
    matched = 0;
    for (auto part : parts) {
      std::shared_ptr<Node> next = cur->findChild(part);
      if (!next) break;
      cur = std::move(next);
      ++matched;
    }
    return cur;
  }

  bool injectedFailure() {
    // With failAfter 2 the first step lowers it to 1 and goes through, the second reaches 0 and
    // fails; at 0 the injection is off again.
    if (failAfter == 0) return false;
    return --failAfter == 0;
  }

  // Runs the store statements of one change atomically: as its own committed
  // transaction, or inside the caller's transaction under a savepoint.
  LSTATUS durable(const std::function<bool()>& statements) {
    if (txDepth == 0) {
      if (!store.begin()) return ERROR_REGISTRY_IO_FAILED;
      // When `statements` stops halfway, the rollback also removes what it had written, so a
      // change of several keys is stored whole or not at all.
      if (injectedFailure() || !statements() || !store.commit()) {
        store.rollback();
        return ERROR_REGISTRY_IO_FAILED;
      }
      return ERROR_SUCCESS;
    }
    // The savepoint confines a failure to this one change; earlier work in the caller's
    // transaction stands.
    if (!store.savepoint("op")) return ERROR_REGISTRY_IO_FAILED;
    if (injectedFailure() || !statements()) {
      // Rolling back to a savepoint leaves it in place, so it still has to be released.
      store.rollbackTo("op");
      store.release("op");
      return ERROR_REGISTRY_IO_FAILED;
    }
    return store.release("op") ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
  }

  // Rebuilds memory from the store after a rollback. Handles follow their key by id;
  // a handle whose key no longer exists answers "key deleted".
  bool reload() {
    // Loaded apart from the live tree, so a failed load leaves memory and handles as they were.
    regtree::LoadedTree tree;
    if (!store.load(tree)) return false;
    std::unordered_map<int64_t, std::shared_ptr<Node>> byId;
    for (auto& n : tree.all) byId[n->id] = n;
    for (auto& [h, handle] : handles) {
      auto it = byId.find(handle.node->id);
      if (it != byId.end()) {
        // A key deleted in the undone work is found again here, so its handle works once more,
        // with the access it was opened with.
        handle.node = it->second;
      } else {
        handle.node->deleted = true;
      }
    }
    adopt(tree);
    return true;
  }

  LSTATUS openOrCreate(HKEY parent, const std::vector<std::string_view>& parts, REGSAM access, bool mayCreate,
                       HKEY* result, bool* created);
  LSTATUS removeKey(HKEY parent, std::string_view subKey, bool tree);
};

// Walks as far as keys exist and, when mayCreate is set, makes the missing rest: first in the
// store as one durable step, then in memory. Opening what exists asks no particular right of the
// parent handle; creating needs KEY_CREATE_SUB_KEY. `created` is written on success only.
LSTATUS Registry::Impl::openOrCreate(HKEY parent, const std::vector<std::string_view>& parts, REGSAM access,
                                     bool mayCreate, HKEY* result, bool* created) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Node* from;
  REGSAM parentAccess;
  if (LSTATUS rc = resolve(parent, from, parentAccess)) return rc;
  size_t matched;
  std::shared_ptr<Node> cur = walk(parent, parts, matched);
  bool made = false;
  if (matched < parts.size()) {
    if (!mayCreate) return ERROR_FILE_NOT_FOUND;
    if (!(parentAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // From a key at depth 3 with two parts missing, the deepest new key would be at 5; that is the
    // number held against kMaxDepth, before the store is touched.
    if (cur->depth + static_cast<int>(parts.size() - matched) > regtree::kMaxDepth) return ERROR_INVALID_PARAMETER;
    // Ids are worked out without moving nextId, so a failed step uses none up. With nextId 20 and
    // two missing keys, the store gets 20 under `cur` and 21 under 20; the loop after the step
    // numbers the nodes in the same order and must stay in line with it.
    int64_t firstId = nextId;
    int64_t parentId = cur->id;
    LSTATUS rc = durable([&] {
      int64_t p = parentId;
      for (size_t i = matched; i < parts.size(); ++i) {
        int64_t id = firstId + static_cast<int64_t>(i - matched);
        if (!store.insertKey(id, p, parts[i])) return false;
        p = id;
      }
      return true;
    });
    if (rc) return rc;
    for (size_t i = matched; i < parts.size(); ++i) {
      auto node = std::make_shared<Node>();
      node->id = nextId++;
      node->name = std::string(parts[i]);
      node->depth = cur->depth + 1;
      cur->insertChild(node);
      cur = std::move(node);
    }
    made = true;
  }
  if (created) *created = made;
  *result = newHandle(std::move(cur), access);
  return ERROR_SUCCESS;
}

// Serves deleteKey (`tree` false) and deleteTree (`tree` true). Without `tree`, an empty path and
// a key that still has children are refused. In both forms memory is changed only after the store
// step succeeded.
LSTATUS Registry::Impl::removeKey(HKEY parent, std::string_view subKey, bool tree) {
  std::vector<std::string_view> parts;
  if (!splitPath(subKey, parts) || (parts.empty() && !tree)) return ERROR_INVALID_PARAMETER;
  Node* from;
  REGSAM access;
  if (LSTATUS rc = resolve(parent, from, access)) return rc;
  if (!(access & kChangeRights)) return ERROR_ACCESS_DENIED;
  size_t matched;
  std::shared_ptr<Node> target = walk(parent, parts, matched);
  if (matched < parts.size()) return ERROR_FILE_NOT_FOUND;
  if (!tree && !target->children.empty()) return ERROR_ACCESS_DENIED;

  if (parts.empty()) {
    // Empty the key itself: its subtrees and values go, the key stays.
    std::vector<int64_t> ids;
    for (auto& c : target->children) regtree::collectIds(*c, ids);
    int64_t selfId = target->id;
    LSTATUS rc = durable([&] {
      for (int64_t id : ids) {
        if (!store.deleteKey(id)) return false;
      }
      return store.deleteValuesOf(selfId);
    });
    if (rc) return rc;
    // Open handles may still share these nodes, and the mark makes resolve answer
    // ERROR_KEY_DELETED for them. It must come before clear, which drops the links used to reach
    // them.
    for (auto& c : target->children) regtree::markDeleted(*c);
    target->children.clear();
    target->values.clear();
    return ERROR_SUCCESS;
  }

  std::vector<int64_t> ids;
  regtree::collectIds(*target, ids);
  LSTATUS rc = durable([&] {
    for (int64_t id : ids) {
      if (!store.deleteKey(id)) return false;
    }
    return true;
  });
  if (rc) return rc;
  // The parent of the target is the key reached by all but the last part.
  size_t parentMatched;
  // `parts` is not empty here, so end() - 1 is valid. For a\b\c this leaves a and b; for a single
  // part it leaves nothing, and the walk returns the key of `parent`.
  std::vector<std::string_view> upper(parts.begin(), parts.end() - 1);
  std::shared_ptr<Node> owner = walk(parent, upper, parentMatched);
  owner->removeChild(parts.back());
  regtree::markDeleted(*target);
  return ERROR_SUCCESS;
}

// ---- Registry

Registry::Registry(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Registry::~Registry() = default;

// The directory must already exist. `out` is set only once the store is open and its tree loaded;
// on an earlier return it is empty and the half-built Impl is freed.
LSTATUS Registry::open(const std::string& machineDir, std::unique_ptr<Registry>& out) {
  out.reset();
  struct stat st {};
  if (::stat(machineDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  auto impl = std::make_unique<Impl>();
  switch (impl->store.open(machineDir + "/registry.db")) {
    case regtree::Store::OpenResult::ok:
      break;
    case regtree::Store::OpenResult::notOurs:
      return ERROR_BADDB;
    case regtree::Store::OpenResult::ioFailed:
      return ERROR_REGISTRY_IO_FAILED;
  }
  regtree::LoadedTree tree;
  if (!impl->store.load(tree)) return ERROR_BADDB;
  impl->adopt(tree);
  out.reset(new Registry(std::move(impl)));
  return ERROR_SUCCESS;
}

// An empty subKey gives a second handle to the parent's key, with its own access and its own
// closeKey.
LSTATUS Registry::openKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  // Cleared before the path is checked, because a malformed path returns without reaching
  // openOrCreate.
  if (result) *result = 0;
  std::vector<std::string_view> parts;
  if (!splitPath(subKey, parts)) return ERROR_INVALID_PARAMETER;
  return impl_->openOrCreate(parent, parts, access, false, result, nullptr);
}

// An existing key is simply opened, with `created` false; missing keys along the path are made in
// the same step as the last one.
LSTATUS Registry::createKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result, bool* created) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  if (result) *result = 0;
  std::vector<std::string_view> parts;
  if (!splitPath(subKey, parts)) return ERROR_INVALID_PARAMETER;
  return impl_->openOrCreate(parent, parts, access, true, result, created);
}

// Takes `name` as a single component. An empty name is an error here, whereas openKey would take
// it as the parent itself.
LSTATUS Registry::openChildKey(HKEY parent, std::string_view name, REGSAM access, HKEY* result) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  if (result) *result = 0;
  if (!validComponent(name)) return ERROR_INVALID_PARAMETER;
  return impl_->openOrCreate(parent, {name}, access, false, result, nullptr);
}

LSTATUS Registry::createChildKey(HKEY parent, std::string_view name, REGSAM access, HKEY* result, bool* created) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  if (result) *result = 0;
  if (!validComponent(name)) return ERROR_INVALID_PARAMETER;
  return impl_->openOrCreate(parent, {name}, access, true, result, created);
}

// Does not go through resolve, so a handle whose key was deleted can still be closed. Closing a
// predefined key does nothing and succeeds.
LSTATUS Registry::closeKey(HKEY key) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  if (isPredefined(key)) return ERROR_SUCCESS;
  return impl_->handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace {

// Copies `bytes` into the caller's buffer by the query rules.
LSTATUS copyOut(std::string_view bytes, uint8_t* data, uint32_t* size) {
  // Null `data` with a `size` asks only for the length. A 4-byte value and a buffer of 2 gives
  // ERROR_MORE_DATA with the size set to 4 and nothing copied.
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  auto needed = static_cast<uint32_t>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// The size counts the terminating NUL going in but not coming out: "Net" needs a buffer of 4 and
// reports 3, while a buffer that is too small is answered with 4.
LSTATUS copyName(std::string_view nameBytes, char* name, uint32_t* nameSize) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  auto needed = static_cast<uint32_t>(nameBytes.size() + 1);
  if (*nameSize < needed) {
    *nameSize = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, nameBytes.data(), nameBytes.size());
  name[nameBytes.size()] = '\0';
  *nameSize = needed - 1;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS Registry::queryValue(HKEY key, std::string_view name, uint32_t* type, uint8_t* data, uint32_t* size) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  Node* node;
  REGSAM access;
  if (LSTATUS rc = impl_->resolve(key, node, access)) return rc;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  const Value* v = node->findValue(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Set before the copy, so the caller learns the type even when the buffer is too small.
  if (type) *type = v->type;
  return copyOut(v->data, data, size);
}

// Checks handle, right and arguments, then writes to the store and last to memory. Null `data` is
// allowed for a size of 0, and a REG_DWORD must have exactly 4 bytes.
LSTATUS Registry::setValue(HKEY key, std::string_view name, uint32_t type, const uint8_t* data, uint32_t size) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  Node* node;
  REGSAM access;
  if (LSTATUS rc = impl_->resolve(key, node, access)) return rc;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if ((!data && size) || size > regtree::kMaxValueBytes || name.size() > regtree::kMaxValueNameBytes ||
      name.find('\0') != std::string_view::npos || (type == REG_DWORD && size != 4)) {
    return ERROR_INVALID_PARAMETER;
  }
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const Value* existing = node->findValue(name);
  // The store already holds what memory holds, so writing a value over with itself is
  // left out (no commit, no flush).
  if (existing && existing->type == type && existing->data == bytes) return ERROR_SUCCESS;
  // An existing value keeps its stored spelling, so the store and the tree address the same entry
  // under the same name.
  std::string storedName(existing ? std::string_view(existing->name) : name);
  int64_t id = node->id;
  if (LSTATUS rc = impl_->durable([&] { return impl_->store.putValue(id, storedName, type, bytes); })) return rc;
  node->putValue(storedName, type, std::move(bytes));
  return ERROR_SUCCESS;
}

LSTATUS Registry::deleteValue(HKEY key, std::string_view name) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  Node* node;
  REGSAM access;
  if (LSTATUS rc = impl_->resolve(key, node, access)) return rc;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const Value* existing = node->findValue(name);
  if (!existing) return ERROR_FILE_NOT_FOUND;
  // Copied, because `existing` points into the node, and removeValue is about to take that entry
  // away.
  std::string storedName = existing->name;
  int64_t id = node->id;
  if (LSTATUS rc = impl_->durable([&] { return impl_->store.deleteValue(id, storedName); })) return rc;
  node->removeValue(storedName);
  return ERROR_SUCCESS;
}

LSTATUS Registry::enumKey(HKEY key, uint32_t index, char* name, uint32_t* nameSize) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  Node* node;
  REGSAM access;
  if (LSTATUS rc = impl_->resolve(key, node, access)) return rc;
  if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  // The index counts the children as they are now, not a snapshot, so creating or deleting subkeys
  // between calls can change which key an index means.
  if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS;
  return copyName(node->children[index]->name, name, nameSize);
}

LSTATUS Registry::enumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, uint8_t* data,
                            uint32_t* dataSize) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  Node* node;
  REGSAM access;
  if (LSTATUS rc = impl_->resolve(key, node, access)) return rc;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = node->values[index];
  // Check both sizes before copying anything, so a failure leaves both buffers alone.
  bool nameFits = *nameSize >= v.name.size() + 1;
  bool dataFits = !data || *dataSize >= v.data.size();
  // The name size is changed only when the name did not fit, but the data size is reported in
  // either case, so one retry can have both buffers right.
  if (!nameFits || !dataFits) {
    if (!nameFits) *nameSize = static_cast<uint32_t>(v.name.size() + 1);
    if (dataSize) *dataSize = static_cast<uint32_t>(v.data.size());
    return ERROR_MORE_DATA;
  }
  copyName(v.name, name, nameSize);
  if (type) *type = v.type;
  return copyOut(v.data, data, dataSize);
}

LSTATUS Registry::deleteKey(HKEY parent, std::string_view subKey) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  return impl_->removeKey(parent, subKey, false);
}

LSTATUS Registry::deleteTree(HKEY parent, std::string_view subKey) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  return impl_->removeKey(parent, subKey, true);
}

LSTATUS Registry::flush(HKEY key) {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  Node* node;
  REGSAM access;
  if (LSTATUS rc = impl_->resolve(key, node, access)) return rc;
  // Within the caller's own transaction no checkpoint is made and the call still succeeds. The
  // handle only has to resolve; no right is asked of it.
  if (impl_->txDepth == 0 && !impl_->store.checkpoint()) return ERROR_REGISTRY_IO_FAILED;
  return ERROR_SUCCESS;
}

LSTATUS Registry::beginTransaction() {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  // Savepoints are named after the level they open: a second begin finds txDepth 1 and sets "t2",
  // the name that commit and rollback rebuild from txDepth.
  bool ok = impl_->txDepth == 0 ? impl_->store.begin()
                                : impl_->store.savepoint("t" + std::to_string(impl_->txDepth + 1));
  if (!ok) return ERROR_REGISTRY_IO_FAILED;
  if (impl_->txDepth++ == 0) impl_->txOwner = std::this_thread::get_id();
  return ERROR_SUCCESS;
}

LSTATUS Registry::commitTransaction() {
  std::unique_lock lk(impl_->mu);
  Impl& d = *impl_;
  // Does not wait its turn: a thread that does not own the transaction gets an error at once.
  if (d.txDepth == 0 || d.txOwner != std::this_thread::get_id()) return ERROR_INVALID_PARAMETER;
  LSTATUS result = ERROR_SUCCESS;
  // An inner commit only merges its work into the level around it; an outer rollback still undoes
  // it.
  if (d.txDepth > 1) {
    if (!d.store.release("t" + std::to_string(d.txDepth))) result = ERROR_REGISTRY_IO_FAILED;
    --d.txDepth;
    return result;
  }
  if (d.injectedFailure() || !d.store.commit()) {
    // The tree already holds the changes of this transaction, so it is reloaded to match the store
    // again. The transaction is over even when its commit failed.
    d.store.rollback();
    d.reload();
    result = ERROR_REGISTRY_IO_FAILED;
  }
  d.txDepth = 0;
  d.txOwner = {};
  // Wakes all waiters, since one that only reads would not pass the signal on to the others.
  d.turn.notify_all();
  return result;
}

LSTATUS Registry::rollbackTransaction() {
  std::unique_lock lk(impl_->mu);
  Impl& d = *impl_;
  if (d.txDepth == 0 || d.txOwner != std::this_thread::get_id()) return ERROR_INVALID_PARAMETER;
  bool ok;
  if (d.txDepth > 1) {
    std::string sp = "t" + std::to_string(d.txDepth);
    ok = d.store.rollbackTo(sp) && d.store.release(sp);
  } else {
    ok = d.store.rollback();
  }
  // reload stands first so that it runs even when the store reported a failure. At an inner level
  // it reads back the outer level's uncommitted changes, which therefore stay in memory.
  ok = d.reload() && ok;
  if (--d.txDepth == 0) {
    d.txOwner = {};
    d.turn.notify_all();
  }
  return ok ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// Beyond the store's own check, loads the tree afresh and compares it with memory, which shows any
// drift between the two. Orphans in the loaded tree count as a failure.
bool Registry::checkIntegrity() {
  std::unique_lock lk(impl_->mu);
  impl_->waitTurn(lk);
  if (!impl_->store.integrityOk()) return false;
  regtree::LoadedTree tree;
  if (!impl_->store.load(tree) || tree.orphans) return false;
  for (int i = 0; i < 3; ++i) {
    if (!regtree::sameTree(*tree.roots[i], *impl_->roots[i])) return false;
  }
  return true;
}

// Does not wait for a transaction to end, so a fault can be set while another thread holds one.
void Registry::injectFault(uint32_t nth) {
  std::unique_lock lk(impl_->mu);
  impl_->failAfter = nth;
}

// ---- Transaction

Registry::Transaction::Transaction(Registry& registry) : registry_(registry) {
  // Ownership goes to the constructing thread, so commit, rollback and destruction belong on that
  // thread too.
  begun_ = registry_.beginTransaction() == ERROR_SUCCESS;
}

Registry::Transaction::~Transaction() {
  // Leaving the scope without commit or rollback, by an early return for example, undoes the work.
  if (begun_) registry_.rollbackTransaction();
}

LSTATUS Registry::Transaction::commit() {
  if (!begun_) return ERROR_INVALID_PARAMETER;
  // Cleared even if the commit then fails, because the level has ended by then; a rollback from
  // the destructor would hit the enclosing transaction.
  begun_ = false;
  return registry_.commitTransaction();
}

LSTATUS Registry::Transaction::rollback() {
  if (!begun_) return ERROR_INVALID_PARAMETER;
  begun_ = false;
  return registry_.rollbackTransaction();
}

}  // namespace qrv::platform
