// Helper of the registry crash test: writes an endless stream of changes to the
// registry of a machine directory and reports each one on stdout (its sequence
// number, 8 bytes) after the call that made it has returned. The test kills it.
//
//   registry_crash_writer MACHINE_DIR FIRST_SEQUENCE
//
// Sequence n is a 25-value transaction when n % 5 == 0 (every value of
// Crash\Tx set to n, and Crash\Tx\Group replaced by one subkey named n), otherwise a
// single value Crash\Single\s<n % 16> := n, plus a key Crash\Keys\k<n> when n % 7 == 0.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

using namespace qrv::platform;

namespace {

bool setDword(Registry& reg, HKEY k, const std::string& name, uint32_t v) {
  return reg.setValue(k, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4) == ERROR_SUCCESS;
}

bool transaction(Registry& reg, HKEY tx, uint32_t n) {
  Registry::Transaction t(reg);
  if (!t.ok()) return false;
  for (int i = 0; i < 25; ++i) {
    if (!setDword(reg, tx, "t" + std::to_string(i), n)) return false;
  }
  LSTATUS rc = reg.deleteTree(tx, "Group");
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return false;
  HKEY g = 0;
  if (reg.createKey(tx, "Group\\" + std::to_string(n), KEY_ALL_ACCESS, &g) != ERROR_SUCCESS) return false;
  bool ok = setDword(reg, g, "n", n);
  reg.closeKey(g);
  return ok && t.commit() == ERROR_SUCCESS;
}

bool single(Registry& reg, HKEY values, HKEY keys, uint32_t n) {
  if (!setDword(reg, values, "s" + std::to_string(n % 16), n)) return false;
  if (n % 7 != 0) return true;
  HKEY k = 0;
  if (reg.createKey(keys, "k" + std::to_string(n), KEY_READ, &k) != ERROR_SUCCESS) return false;
  reg.closeKey(k);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MACHINE_DIR FIRST_SEQUENCE\n", argv[0]);
    return 2;
  }
  std::unique_ptr<Registry> reg;
  if (LSTATUS rc = Registry::open(argv[1], reg)) {
    std::fprintf(stderr, "open failed: %d\n", rc);
    return 3;
  }
  HKEY tx = 0, values = 0, keys = 0;
  if (reg->createKey(HKEY_USERS, "Crash\\Tx", KEY_ALL_ACCESS, &tx) || 
      reg->createKey(HKEY_USERS, "Crash\\Single", KEY_ALL_ACCESS, &values) ||
      reg->createKey(HKEY_USERS, "Crash\\Keys", KEY_ALL_ACCESS, &keys)) {
    std::fprintf(stderr, "create failed\n");
    return 4;
  }
  for (auto n = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));; ++n) {
    bool ok = n % 5 == 0 ? transaction(*reg, tx, n) : single(*reg, values, keys, n);
    if (!ok) {
      std::fprintf(stderr, "change %u failed\n", n);
      return 5;
    }
    uint64_t ack = n;
    if (::write(STDOUT_FILENO, &ack, sizeof ack) != sizeof ack) return 6;
  }
}
