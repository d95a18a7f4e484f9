// Any bytes as the rows of a damaged registry database: keys with any id, parent and
// name, values with any owner, name, type and data, written straight into the file of
// a machine directory. Opening it either refuses the file or gives a tree that can be
// walked to its end (every key enumerated, every value read at the size it reports),
// and deleting everything below the roots leaves a sound database.

#include "platform/registry.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qrv::platform;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string bytes(size_t n) {
    n = std::min(n, size - std::min(at, size));
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
};

// Writes the rows the input describes (SQLite refuses what breaks its own constraints).
void writeRows(const std::string& file, Input& in) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* key = nullptr;
  sqlite3_stmt* val = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO keys(id, parent, name) VALUES(?1, ?2, ?3)", -1, &key, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)", -1, &val,
                     nullptr);
  for (int rows = 0; rows < 64 && !in.done(); ++rows) {
    const uint8_t kind = in.byte();
    if (kind & 1) {
      sqlite3_bind_int64(key, 1, in.byte() % 16);
      if (kind & 2) sqlite3_bind_null(key, 2);
      else sqlite3_bind_int64(key, 2, in.byte() % 16);
      const std::string name = in.bytes(in.byte() % 12);
      sqlite3_bind_blob(key, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_step(key);
      sqlite3_reset(key);
    } else {
      sqlite3_bind_int64(val, 1, in.byte() % 16);
      const std::string name = in.bytes(in.byte() % 12);
      sqlite3_bind_blob(val, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(val, 3, static_cast<int8_t>(in.byte()));
      const std::string data = in.bytes(in.byte() % 24);
      sqlite3_bind_blob(val, 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
      sqlite3_step(val);
      sqlite3_reset(val);
    }
  }
  sqlite3_finalize(key);
  sqlite3_finalize(val);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Enumerates every subkey and value below `key`; a tree deeper than the rows allow is a fault.
void walk(Registry& reg, HKEY key, int depth) {
  if (depth > 20) std::abort();
  for (uint32_t i = 0;; ++i) {
    char name[64];
    uint32_t nameSize = sizeof name;
    uint32_t type = 0;
    uint32_t dataSize = 0;
    const LSTATUS rc = reg.enumValue(key, i, name, &nameSize, &type, nullptr, &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    std::vector<uint8_t> data(dataSize + 1);
    uint32_t size = dataSize;
    if (reg.queryValue(key, std::string_view(name, nameSize), nullptr, data.data(), &size) == ERROR_SUCCESS &&
        size > dataSize) {
      std::abort();
    }
  }
  for (uint32_t i = 0;; ++i) {
    char name[64];
    uint32_t nameSize = sizeof name;
    const LSTATUS rc = reg.enumKey(key, i, name, &nameSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    if (nameSize >= sizeof name) std::abort();
    HKEY child = 0;
    if (reg.openChildKey(key, std::string_view(name, nameSize), KEY_READ, &child) == ERROR_SUCCESS) {
      walk(reg, child, depth + 1);
      reg.closeKey(child);
    }
  }
}

const std::string& templateDir() {
  static const std::string dir = [] {
    char pattern[] = "/dev/shm/qrv-fuzz-store-XXXXXX";
    const char* d = mkdtemp(pattern);
    std::unique_ptr<Registry> reg;
    if (d == nullptr || Registry::open(d, reg) != ERROR_SUCCESS) std::abort();
    return std::string(d);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path machine = fs::path(templateDir()).parent_path() / (fs::path(templateDir()).filename().string() + "-m");
  fs::remove_all(machine);
  fs::create_directory(machine);
  fs::copy_file(fs::path(templateDir()) / "registry.db", machine / "registry.db");
  Input in{data, size};
  writeRows((machine / "registry.db").string(), in);

  std::unique_ptr<Registry> reg;
  if (Registry::open(machine.string(), reg) != ERROR_SUCCESS) return 0;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) walk(*reg, root, 0);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) reg->deleteTree(root, "");
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    char name[64];
    uint32_t nameSize = sizeof name;
    if (reg->enumKey(root, 0, name, &nameSize) != ERROR_NO_MORE_ITEMS) std::abort();
  }
  return 0;
}
