#include "platform/registry_store.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

namespace qrv::platform::regtree {

namespace {

constexpr int kFormatVersion = 1;

// Runs a prepared statement to its end and resets it for the next use.
bool runStatement(sqlite3_stmt* s) {
  int rc;
  do {
    rc = sqlite3_step(s);
  } while (rc == SQLITE_ROW);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc == SQLITE_DONE;
}

void bindBlob(sqlite3_stmt* s, int index, std::string_view bytes) {
  // A zero-length blob must not be bound as NULL, so point at something.
  static const char kEmpty = 0;
  sqlite3_bind_blob(s, index, bytes.empty() ? &kEmpty : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_TRANSIENT);
}

std::string columnBytes(sqlite3_stmt* s, int column) {
  const void* p = sqlite3_column_blob(s, column);
  int n = sqlite3_column_bytes(s, column);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool isRootId(int64_t id) { return id >= kRootIdCurrentUser && id <= kRootIdUsers; }

}  // namespace

Store::~Store() {
  for (sqlite3_stmt* s : {insertKey_, deleteKey_, deleteValues_, putValue_, deleteValue_, begin_, commit_,
                          rollback_}) {
    sqlite3_finalize(s);
  }
  if (db_) sqlite3_close(db_);
}

bool Store::isMissingOrEmpty(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_size == 0;
}

bool Store::createFresh(const std::string& path) {
  // Built under a private name with syncing off, flushed once, then linked into place:
  // the store's name only ever shows a complete database. link() rather than rename()
  // leaves a store another process made in the meantime alone (and then says false).
  std::string scratch = path + ".new-XXXXXX";
  int fd = ::mkostemp(scratch.data(), O_CLOEXEC);  // owner-only
  if (fd < 0) return false;
  ::close(fd);
  auto removeScratch = [&scratch] {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((scratch + suffix).c_str());
  };
  bool built = false;
  {
    Store fresh;
    if (sqlite3_open_v2(scratch.c_str(), &fresh.db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      built = fresh.exec("PRAGMA synchronous=OFF") && fresh.exec("PRAGMA journal_mode=WAL") && fresh.createSchema();
    }
    // Closing folds the journal into the file (unflushed, as syncing is off).
  }
  fd = built ? ::open(scratch.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  built = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  built = built && ::link(scratch.c_str(), path.c_str()) == 0;
  removeScratch();
  return built;
}

Store::OpenResult Store::open(const std::string& path) {
  const bool fresh = isMissingOrEmpty(path) && createFresh(path);
  // (A store that could not be made that way, or a leftover empty file, is made in place.)
  // Create the file ourselves so it is the owner's only; SQLite gives its journal
  // files the same permissions as the database.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return OpenResult::ioFailed;
  ::close(fd);

  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    return OpenResult::ioFailed;
  }
  sqlite3_busy_timeout(db_, 5000);
  // Every commit is flushed before it returns, so folding the journal into the file at
  // close buys nothing; the next open reads the journal instead.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_stmt* mode = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK) {
    int code = sqlite3_errcode(db_);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? OpenResult::notOurs : OpenResult::ioFailed;
  }
  int rc = sqlite3_step(mode);
  bool wal = rc == SQLITE_ROW &&
             std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
  sqlite3_finalize(mode);
  if (!wal) {
    int code = sqlite3_errcode(db_);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? OpenResult::notOurs : OpenResult::ioFailed;
  }
  if (fresh && !startJournal()) return OpenResult::ioFailed;
  if (!exec("PRAGMA synchronous=FULL")) return OpenResult::ioFailed;
  if (!createSchema()) {
    int code = sqlite3_errcode(db_);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? OpenResult::notOurs : OpenResult::ioFailed;
  }

  // A file of ours carries its format number.
  sqlite3_stmt* fmt = nullptr;
  bool ours = false;
  if (sqlite3_prepare_v2(db_, "SELECT v FROM meta WHERE k='format'", -1, &fmt, nullptr) == SQLITE_OK) {
    ours = sqlite3_step(fmt) == SQLITE_ROW && sqlite3_column_int(fmt, 0) == kFormatVersion;
  }
  sqlite3_finalize(fmt);
  if (!ours) return OpenResult::notOurs;
  return prepareAll() ? OpenResult::ok : OpenResult::ioFailed;
}

bool Store::startJournal() {
  // A brand-new journal holds no older frames that a lost header write could bring back,
  // so its first frame is written unflushed; the first real commit flushes it along with
  // its own frames.
  // (Writing a row over with its own bytes writes nothing, hence the step there and back.)
  return exec("PRAGMA synchronous=OFF") &&
         exec("BEGIN IMMEDIATE; UPDATE meta SET v=v+1 WHERE k='format'; UPDATE meta SET v=v-1 WHERE k='format'; "
              "COMMIT");
}

bool Store::createSchema() {
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = exec("CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v)") &&
            exec("CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER, name BLOB NOT NULL)") &&
            exec("CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name BLOB NOT NULL, "
                 "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name)) WITHOUT ROWID") &&
            exec("INSERT OR IGNORE INTO meta(k, v) VALUES('format', 1)") &&
            exec("INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
                 "(1, NULL, 'HKEY_CURRENT_USER'), (2, NULL, 'HKEY_LOCAL_MACHINE'), (3, NULL, 'HKEY_USERS')");
  if (!ok) {
    exec("ROLLBACK");
    return false;
  }
  return exec("COMMIT");
}

bool Store::prepareAll() {
  auto prep = [this](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  };
  return prep("INSERT INTO keys(id, parent, name) VALUES(?1, ?2, ?3)", &insertKey_) &&
         prep("DELETE FROM keys WHERE id=?1", &deleteKey_) &&
         prep("DELETE FROM vals WHERE key=?1", &deleteValues_) &&
         prep("INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
              "ON CONFLICT(key, name) DO UPDATE SET type=excluded.type, data=excluded.data",
              &putValue_) &&
         prep("DELETE FROM vals WHERE key=?1 AND name=?2", &deleteValue_) &&
         prep("BEGIN IMMEDIATE", &begin_) && prep("COMMIT", &commit_) && prep("ROLLBACK", &rollback_);
}

bool Store::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Store::load(LoadedTree& out) {
  out = LoadedTree{};
  std::unordered_map<int64_t, std::shared_ptr<Node>> byId;
  sqlite3_stmt* s = nullptr;
  // Parents always have smaller ids than their children (ids only grow), so one pass
  // in id order links every key that has its parent.
  if (sqlite3_prepare_v2(db_, "SELECT id, parent, name FROM keys ORDER BY id", -1, &s, nullptr) != SQLITE_OK) {
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    auto node = std::make_shared<Node>();
    node->id = sqlite3_column_int64(s, 0);
    node->name = columnBytes(s, 2);
    out.maxId = std::max(out.maxId, node->id);
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) {
      if (!isRootId(node->id)) {
        out.orphans = true;
        continue;
      }
      out.roots[node->id - kRootIdCurrentUser] = node;
    } else {
      auto parent = byId.find(sqlite3_column_int64(s, 1));
      if (parent == byId.end()) {
        out.orphans = true;
        continue;
      }
      node->depth = parent->second->depth + 1;
      parent->second->children.push_back(node);
    }
    byId[node->id] = node;
    out.all.push_back(node);
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return false;
  for (auto& root : out.roots) {
    if (!root) return false;
  }

  if (sqlite3_prepare_v2(db_, "SELECT key, name, type, data FROM vals", -1, &s, nullptr) != SQLITE_OK) return false;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    auto owner = byId.find(sqlite3_column_int64(s, 0));
    if (owner == byId.end()) {
      out.orphans = true;
      continue;
    }
    owner->second->values.push_back(
        Value{columnBytes(s, 1), static_cast<uint32_t>(sqlite3_column_int64(s, 2)), columnBytes(s, 3)});
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return false;

  for (auto& node : out.all) {
    std::sort(node->children.begin(), node->children.end(),
              [](const auto& a, const auto& b) { return compareNames(a->name, b->name) < 0; });
    std::sort(node->values.begin(), node->values.end(),
              [](const Value& a, const Value& b) { return compareNames(a.name, b.name) < 0; });
  }
  return true;
}

bool Store::insertKey(int64_t id, int64_t parent, std::string_view name) {
  sqlite3_bind_int64(insertKey_, 1, id);
  sqlite3_bind_int64(insertKey_, 2, parent);
  bindBlob(insertKey_, 3, name);
  return runStatement(insertKey_);
}

bool Store::deleteKey(int64_t id) {
  if (!deleteValuesOf(id)) return false;
  sqlite3_bind_int64(deleteKey_, 1, id);
  return runStatement(deleteKey_);
}

bool Store::deleteValuesOf(int64_t id) {
  sqlite3_bind_int64(deleteValues_, 1, id);
  return runStatement(deleteValues_);
}

bool Store::putValue(int64_t key, std::string_view name, uint32_t type, std::string_view data) {
  sqlite3_bind_int64(putValue_, 1, key);
  bindBlob(putValue_, 2, name);
  sqlite3_bind_int64(putValue_, 3, type);
  bindBlob(putValue_, 4, data);
  return runStatement(putValue_);
}

bool Store::deleteValue(int64_t key, std::string_view name) {
  sqlite3_bind_int64(deleteValue_, 1, key);
  bindBlob(deleteValue_, 2, name);
  return runStatement(deleteValue_);
}

bool Store::begin() { return runStatement(begin_); }
bool Store::commit() { return runStatement(commit_); }
bool Store::rollback() { return runStatement(rollback_); }

bool Store::savepoint(std::string_view name) { return exec(("SAVEPOINT " + std::string(name)).c_str()); }
bool Store::release(std::string_view name) { return exec(("RELEASE " + std::string(name)).c_str()); }
bool Store::rollbackTo(std::string_view name) { return exec(("ROLLBACK TO " + std::string(name)).c_str()); }

bool Store::checkpoint() {
  return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
}

bool Store::integrityOk() {
  sqlite3_stmt* s = nullptr;
  bool ok = false;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
    ok = sqlite3_step(s) == SQLITE_ROW &&
         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
  }
  sqlite3_finalize(s);
  return ok;
}

}  // namespace qrv::platform::regtree
