#pragma once
// The registry port: the system's hierarchical store of keys and typed values, kept
// durably in SQLite (WAL journal, full sync) in the machine directory.
//
// The calls are shaped like the system's registry calls so the program uses them one
// for one: predefined root handles, key handles as small numbers, access rights, value
// types and result numbers all carry the system's values.
//
// Names. Key and value names are byte strings (UTF-8 text in practice). They compare
// without regard to ASCII letter case (A-Z and a-z only; other bytes, UTF-8 included,
// compare exactly) and keep the case they were created with. Subkeys and values
// enumerate in that case-insensitive order (letters folded to upper case, then bytes
// compared unsigned). A key path is a backslash-separated list of components; an empty
// component (leading, trailing or doubled backslash) is refused. A name may not hold a
// NUL byte. A key name component holds at most 255 bytes, a value name 16383 bytes, a
// value 1 MiB, and keys nest at most 512 deep.
//
// Durability. The whole tree is read into memory at open and every read is served
// from memory. Every change is committed to the database before the call returns,
// except inside a transaction, where the changes become durable together when the
// outermost transaction commits, or vanish together (memory included) on rollback.
//
// One Registry object per machine directory at a time: the tree in memory is the
// truth while it is open, so a second object (or process) on the same directory
// would not see the first one's changes. The single-instance mutex keeps a second
// program away. The hives start empty; whoever sets up a machine creates its keys.
//
// Threads. Every call may be made from any thread. While one thread holds a
// transaction open, calls from other threads wait until it ends, so nobody sees half
// a rewrite; the holder must therefore not wait for other threads that use the
// registry, nor sleep, while the transaction is open.

#include "platform/win_errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qrv::platform {

/// A key handle: one of the predefined roots or a number returned by openKey/createKey.
using HKEY = uint32_t;
/// A set of access rights (KEY_* values).
using REGSAM = uint32_t;
/// A result: ERROR_SUCCESS (0) or one of the system's error numbers (win_errors.h):
/// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
/// ERROR_INVALID_PARAMETER, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_BADDB,
/// ERROR_REGISTRY_IO_FAILED, ERROR_KEY_DELETED.
using LSTATUS = uint32_t;

// Predefined root keys. Always open with every right; closeKey on them does nothing.
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;   // the per-user hive
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

// Access rights of a handle.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;         // queryValue, enumValue
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;           // setValue, deleteValue
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;      // createKey below this key
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;  // enumKey
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM REG_DELETE = 0x00010000;          // the system's DELETE right
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types. Any type number may be stored; these are the ones the program uses.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;         // text, stored with or without its NUL
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;      // exactly 4 bytes, little-endian
inline constexpr uint32_t REG_MULTI_SZ = 7;

/// The registry of one machine directory. Create with open(); thread-safe.
class Registry {
 public:
  /// Opens (creating when absent) the store "registry.db" in `machineDir`, which must
  /// exist, and loads it into memory. On success `out` owns the registry and the result
  /// is ERROR_SUCCESS; otherwise `out` is left empty and the result is
  /// ERROR_PATH_NOT_FOUND (no such directory), ERROR_BADDB (not a store of ours or
  /// damaged) or ERROR_REGISTRY_IO_FAILED (cannot be opened or written).
  static LSTATUS open(const std::string& machineDir, std::unique_ptr<Registry>& out);

  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  /// Opens the existing key `subKey` (a path, or "" for the key itself) below `parent`
  /// with `access` rights and stores a new handle in `*result` (0 on failure). The
  /// parent handle's own rights are not consulted. ERROR_FILE_NOT_FOUND when any
  /// component is missing; ERROR_INVALID_PARAMETER for a malformed path.
  LSTATUS openKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result);

  /// Opens `subKey` below `parent`, creating it and any missing keys on the way, and
  /// stores a new handle with `access` in `*result`. `*created` (may be null) tells
  /// whether the last key was created (true) or already existed (false). Creating a
  /// key needs KEY_CREATE_SUB_KEY on `parent`; opening an existing path does not.
  LSTATUS createKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result,
                    bool* created = nullptr);

  /// Like openKey/createKey for exactly one name component: `name` is taken as a key
  /// name, never as a path, so a name holding a backslash (or nothing) is refused with
  /// ERROR_INVALID_PARAMETER. Use these when a name comes from outside (a profile name).
  LSTATUS openChildKey(HKEY parent, std::string_view name, REGSAM access, HKEY* result);
  LSTATUS createChildKey(HKEY parent, std::string_view name, REGSAM access, HKEY* result,
                         bool* created = nullptr);

  /// Releases a handle. Closing a handle into a deleted key succeeds; closing a
  /// predefined root does nothing; an unknown handle gives ERROR_INVALID_HANDLE.
  LSTATUS closeKey(HKEY key);

  /// Reads value `name` ("" is the key's default value) of `key` (KEY_QUERY_VALUE).
  /// `*type` (may be null) receives the type. `data` may be null to ask for the size
  /// only; then `*size` receives it. Otherwise `*size` is the buffer's size in bytes
  /// and on success receives the stored size; the bytes are copied exactly as stored
  /// (REG_SZ with or without its NUL as written, nothing appended), and the rest of the
  /// buffer is left untouched, so a zeroed buffer one byte larger than accepted always
  /// reads as terminated text. A buffer too small fails with ERROR_MORE_DATA, leaves the
  /// buffer untouched and sets `*size` to the size needed. ERROR_FILE_NOT_FOUND when
  /// the value does not exist.
  LSTATUS queryValue(HKEY key, std::string_view name, uint32_t* type, uint8_t* data,
                     uint32_t* size);

  /// Writes value `name` of `key` (KEY_SET_VALUE) with `type` and the `size` bytes at
  /// `data` (null only when `size` is 0), replacing a value of the same name (whose
  /// stored name spelling is kept). A REG_DWORD must be exactly 4 bytes.
  LSTATUS setValue(HKEY key, std::string_view name, uint32_t type, const uint8_t* data,
                   uint32_t size);

  /// Removes value `name` of `key` (KEY_SET_VALUE); ERROR_FILE_NOT_FOUND when absent.
  LSTATUS deleteValue(HKEY key, std::string_view name);

  /// Names the subkey at `index` (from 0, in case-insensitive order) of `key`
  /// (KEY_ENUMERATE_SUB_KEYS). `*nameSize` is the buffer's size in bytes; the name and
  /// a NUL must fit, and on success `*nameSize` receives the name's length without the
  /// NUL. A name that does not fit fails this index with ERROR_MORE_DATA (`*nameSize`
  /// then receives the size needed, NUL included); the next index goes on. Past the
  /// last subkey: ERROR_NO_MORE_ITEMS. Indexes are live: a deleted subkey shifts the
  /// later ones down by one.
  LSTATUS enumKey(HKEY key, uint32_t index, char* name, uint32_t* nameSize);

  /// Names the value at `index` (from 0, case-insensitive order) of `key`
  /// (KEY_QUERY_VALUE), with its type and data. Name buffer as in enumKey; `type`,
  /// `data` and `dataSize` as in queryValue (each may be null; `data` needs
  /// `dataSize`). ERROR_MORE_DATA when the name or the data does not fit (the sizes
  /// needed are reported; buffers untouched); ERROR_NO_MORE_ITEMS past the end.
  LSTATUS enumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize,
                    uint32_t* type, uint8_t* data, uint32_t* dataSize);

  /// Deletes the key `subKey` (a non-empty path) below `parent` together with its
  /// values. A key that has subkeys is refused with ERROR_ACCESS_DENIED (use
  /// deleteTree). `parent` must have been opened with some right to change it
  /// (KEY_SET_VALUE, KEY_CREATE_SUB_KEY or REG_DELETE); a read-only handle gets
  /// ERROR_ACCESS_DENIED. Handles into the deleted key then answer ERROR_KEY_DELETED.
  LSTATUS deleteKey(HKEY parent, std::string_view subKey);

  /// Deletes `subKey` below `parent` with all its subkeys and values, as one change.
  /// With `subKey` "" the key `parent` stays and loses all its subkeys and values.
  /// Rights as for deleteKey. Handles into any deleted key answer ERROR_KEY_DELETED.
  LSTATUS deleteTree(HKEY parent, std::string_view subKey);

  /// Makes every change so far durable. Changes are already durable when their call
  /// returns, so this only checks the handle and folds the journal into the database
  /// file (skipped inside a transaction).
  LSTATUS flush(HKEY key);

  /// Starts a transaction for the calling thread. Transactions nest: an inner one
  /// commits into its outer one, and rolling back an inner one undoes only its own
  /// changes. Other threads' calls wait until the outermost one ends.
  LSTATUS beginTransaction();
  /// Ends the innermost transaction of the calling thread, keeping its changes; the
  /// outermost commit makes them durable. If that final commit fails, every change of
  /// the transaction is undone and ERROR_REGISTRY_IO_FAILED is returned. A thread with
  /// no transaction open gets ERROR_INVALID_PARAMETER.
  LSTATUS commitTransaction();
  /// Ends the innermost transaction of the calling thread, undoing its changes in the
  /// store and in memory. Handles opened on keys it created answer ERROR_KEY_DELETED
  /// afterwards; handles on keys it deleted work again.
  LSTATUS rollbackTransaction();

  /// A transaction for one scope: begun by the constructor, rolled back by the
  /// destructor unless commit() was called. ok() tells whether the begin succeeded.
  class Transaction {
   public:
    explicit Transaction(Registry& registry);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return begun_; }
    /// Commits; the result of commitTransaction (ERROR_INVALID_PARAMETER if not begun
    /// or already ended).
    LSTATUS commit();
    /// Rolls back now instead of at the end of the scope.
    LSTATUS rollback();

   private:
    Registry& registry_;
    bool begun_ = false;
  };

  /// Checks the database (SQLite's integrity check) and that the stored tree matches
  /// the tree in memory. For tests and diagnostics; true when both hold.
  bool checkIntegrity();

  /// Fault injection for tests: the `nth` durable step from now (1 = the next change
  /// or outermost commit) fails as if the disk had refused it, with
  /// ERROR_REGISTRY_IO_FAILED and nothing changed. 0 turns it off.
  void injectFault(uint32_t nth);

  class Impl;

 private:
  explicit Registry(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qrv::platform
