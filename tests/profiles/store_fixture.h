#pragma once
// A profile store over a real registry and machine key in a throw-away machine
// directory, with a few adapter entries, and helpers that write profile values raw.

#include "platform/data_protection.h"
#include "platform/ipv4_dword.h"
#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "profiles/profile_store.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qrv::profiles::test {

using namespace qrv::platform;

/// One raw value: type and bytes.
struct Raw {
  uint32_t type = REG_DWORD;
  std::string bytes;
};
// Copies the number's bytes as they lie in memory, so on a little-endian machine dw(1) is 01 00 00
// 00.
inline Raw dw(uint32_t v) { return Raw{REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)}; }
inline Raw sz(std::string_view text, bool nul = true) {
  return Raw{REG_SZ, std::string(text) + (nul ? std::string(1, '\0') : std::string())};
}
inline Raw bin(std::string_view bytes) { return Raw{REG_BINARY, std::string(bytes)}; }
inline uint32_t ip(const char* text) { return *ipv4DwordFromText(text); }

using Values = std::map<std::string, Raw>;

/// Makes `wlan` the built-in wireless adapter (bands a, b and g, WPA) and `lan` the
/// built-in wired one.
inline void builtInPair(netconfig::AdapterEntry& wlan, netconfig::AdapterEntry& lan) {
  wlan.wireless = 1;
  wlan.builtIn = 1;
  wlan.supportedBands = 7;
  wlan.wpaSupported = 1;
  lan.wireless = 0;
  lan.builtIn = 1;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS);
    ASSERT_EQ(DataProtection::open(dir.path(), protection), DataProtection::OpenResult::ok);
    store = std::make_unique<ProfileStore>(ProfileStore::Ports{
        .registry = *reg,
        .protection = *protection,
        .trace = &trace,
        .adapters = [this] { return std::span<netconfig::AdapterEntry>(adapters); },
        .manualSwitch = &manualSwitch,
        .messageText = [](int n) { return n == 29 ? std::string("In use") : "#" + std::to_string(n); },
    });
    builtInPair(wlan(), lan());
  }

  netconfig::AdapterEntry& wlan() { return adapters[0]; }
  netconfig::AdapterEntry& lan() { return adapters[1]; }

  /// The protected form of a key text.
  std::string sealed(std::string_view text) {
    std::vector<uint8_t> blob;
    EXPECT_TRUE(protection->protect(reinterpret_cast<const uint8_t*>(text.data()), text.size(), blob));
    return std::string(blob.begin(), blob.end());
  }

  /// A complete wireless profile: WPA-PSK on "office", band g, fixed address.
  Values wirelessProfile() {
    // A test changes or adds single entries in the returned map before handing it to put. KeyData
    // is sealed anew at each call with the protection object the store also uses, so the store can
    // open it.
    return {{"Order", dw(3)},          {"ProfileVer", sz("3.0")},      {"802.11NIC", dw(1)},
            {"IBSS", dw(0)},           {"80211mode", dw(3)},           {"DSConfig", dw(2437000)},
            {"SSID", sz("office")},    {"Privacy", dw(1)},             {"ConstructAdhoc", dw(0)},
            {"Auth", dw(4)},           {"Encryption", dw(2)},          {"Key", dw(2)},
            {"KeyData", bin(sealed("secret-psk"))}, {"Switch", dw(1)}, {"DHCPIP", dw(0)},
            {"DHCPDNS", dw(0)},        {"Ip", dw(ip("10.20.0.30"))},   {"Subnet", dw(ip("255.255.255.0"))},
            {"Gateway", dw(ip("10.20.0.1"))}, {"Dns1", dw(ip("10.20.0.2"))}, {"Dns2", dw(ip("10.20.0.3"))},
            {"Printer", sz("HP LaserJet 4250", false)}};
  }
  /// A complete wired profile with a fixed address.
  Values wiredProfile() {
    return {{"Order", dw(2)},        {"ProfileVer", sz("3.0")},       {"802.11NIC", dw(0)},
            {"DHCPIP", dw(0)},       {"DHCPDNS", dw(0)},              {"Ip", dw(ip("10.20.0.30"))},
            {"Subnet", dw(ip("255.255.255.0"))}, {"Gateway", dw(ip("10.20.0.1"))},
            {"Dns1", dw(ip("10.20.0.2"))}, {"Dns2", dw(0)},           {"Printer", sz("", false)}};
  }

  /// Writes key `name` below the root key with exactly `values` (replacing it).
  void put(const std::string& name, const Values& values) {
    HKEY root = 0, key = 0;
    ASSERT_EQ(reg->createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    // The old key goes first so that values absent from the new set do not survive. The result is
    // not checked, since the key need not exist yet. The name may be a path: for "A\Wireless" only
    // the Wireless subkey is replaced.
    reg->deleteTree(root, name);
    ASSERT_EQ(reg->createKey(root, name, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const auto& [n, v] : values) {
      ASSERT_EQ(reg->setValue(key, n, v.type, reinterpret_cast<const uint8_t*>(v.bytes.data()),
                              static_cast<uint32_t>(v.bytes.size())),
                ERROR_SUCCESS);
    }
    reg->closeKey(key);
    reg->closeKey(root);
  }
  void putRootValue(const std::string& name, const Raw& v) {
    HKEY root = 0;
    ASSERT_EQ(reg->createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    reg->setValue(root, name, v.type, reinterpret_cast<const uint8_t*>(v.bytes.data()),
                  static_cast<uint32_t>(v.bytes.size()));
    reg->closeKey(root);
  }

  /// Every key and value below the root key, one line each, for comparing states.
  std::string dump() {
    HKEY root = 0;
    // A missing root key gets its own text so that it differs from an empty one, which gives an
    // empty string.
    if (reg->openKey(HKEY_USERS, kRootKeyPath, KEY_READ, &root) != ERROR_SUCCESS) return "<no root>";
    std::string out;
    dumpKey(root, "", out);
    reg->closeKey(root);
    return out;
  }
  /// The raw bytes of value `value` of key `name` ("" = the root key), or none.
  std::optional<Raw> raw(const std::string& name, const std::string& value) {
    HKEY key = 0;
    const std::string path = std::string(kRootKeyPath) + (name.empty() ? "" : "\\" + name);
    if (reg->openKey(HKEY_USERS, path, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    uint32_t size = 0, type = 0;
    std::optional<Raw> out;
    // Asked first without a buffer to learn the size, then again for the data. A missing key and a
    // missing value both come back as none.
    if (reg->queryValue(key, value, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::string bytes(size, '\0');
      reg->queryValue(key, value, &type, reinterpret_cast<uint8_t*>(bytes.data()), &size);
      out = Raw{type, bytes};
    }
    reg->closeKey(key);
    return out;
  }

  // Members are destroyed in reverse order, so the store goes before the registry, key and trace
  // it was given, and the directory goes last. trace also needs clock constructed before it.
  platform::testing::TempMachineDir dir;
  std::unique_ptr<Registry> reg;
  std::unique_ptr<DataProtection> protection;
  VirtualClock clock;
  Trace trace{clock};
  std::array<netconfig::AdapterEntry, 3> adapters;
  std::atomic<uint32_t> manualSwitch{0};
  std::unique_ptr<ProfileStore> store;

 private:
  void dumpKey(HKEY key, const std::string& path, std::string& out) {
    for (uint32_t i = 0;; ++i) {
      char name[256];
      uint32_t nameSize = sizeof name, type = 0, size = 0;
      if (reg->enumValue(key, i, name, &nameSize, &type, nullptr, &size) != ERROR_SUCCESS) break;
      std::string data(size, '\0');
      // The first call replaced nameSize with the name's length, so the full buffer size is set
      // again before the data is read.
      nameSize = sizeof name;
      reg->enumValue(key, i, name, &nameSize, &type, reinterpret_cast<uint8_t*>(data.data()), &size);
      // Path, name, type and raw bytes all go into the line, so a change in any of them shows. For
      // a DWORD Switch of 1 in key A it is \A:Switch=4/ followed by the bytes 01 00 00 00.
      out += path + ":" + std::string(name, nameSize) + "=" + std::to_string(type) + "/" + data + "\n";
    }
    for (uint32_t i = 0;; ++i) {
      char name[256];
      uint32_t nameSize = sizeof name;
      if (reg->enumKey(key, i, name, &nameSize) != ERROR_SUCCESS) break;
      HKEY sub = 0;
      const std::string child(name, nameSize);
      out += path + "\\" + child + "\n";
      if (reg->openKey(key, child, KEY_READ, &sub) == ERROR_SUCCESS) {
        dumpKey(sub, path + "\\" + child, out);
        reg->closeKey(sub);
      }
    }
  }
};

}  // namespace qrv::profiles::test
