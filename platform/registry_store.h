#pragma once
// The registry's database file (private to registry*.cpp): SQLite in WAL mode with
// full sync. Not thread-safe; the Registry serialises every call.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_tree.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qrv::platform::regtree {

/// Row ids of the three hive roots.
inline constexpr int64_t kRootIdCurrentUser = 1;
inline constexpr int64_t kRootIdLocalMachine = 2;
inline constexpr int64_t kRootIdUsers = 3;

/// A tree as loaded from the store.
struct LoadedTree {
  std::shared_ptr<Node> roots[3];  // current user, local machine, users
  std::vector<std::shared_ptr<Node>> all;
  int64_t maxId = 0;
  bool orphans = false;  // rows whose parent is missing (damage)
};

class Store {
 public:
  enum class OpenResult { ok, notOurs, ioFailed };

  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  /// Opens or creates the file at `path` (owner-only permissions when created), sets
  /// WAL and full sync, and creates the schema and hive roots when new. A new store
  /// appears whole under its name (built aside, flushed once, linked in).
  OpenResult open(const std::string& path);

  /// Reads the whole tree. False on a read failure.
  bool load(LoadedTree& out);

  // Single statements; false on failure. Run them inside begin/commit or a savepoint.
  bool insertKey(int64_t id, int64_t parent, std::string_view name);
  bool deleteKey(int64_t id);  // the key row and its values
  bool deleteValuesOf(int64_t id);
  bool putValue(int64_t key, std::string_view name, uint32_t type, std::string_view data);
  bool deleteValue(int64_t key, std::string_view name);

  bool begin();  // BEGIN IMMEDIATE
  bool commit();
  bool rollback();
  bool savepoint(std::string_view name);
  bool release(std::string_view name);
  bool rollbackTo(std::string_view name);  // and leaves the savepoint open

  /// Folds the journal into the database file.
  bool checkpoint();
  /// SQLite's integrity check says "ok".
  bool integrityOk();

 private:
  bool exec(const char* sql);
  bool prepareAll();
  bool createSchema();
  static bool isMissingOrEmpty(const std::string& path);
  static bool createFresh(const std::string& path);
  bool startJournal();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertKey_ = nullptr;
  sqlite3_stmt* deleteKey_ = nullptr;
  sqlite3_stmt* deleteValues_ = nullptr;
  sqlite3_stmt* putValue_ = nullptr;
  sqlite3_stmt* deleteValue_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace qrv::platform::regtree
