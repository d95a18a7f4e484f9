#include "common/program_options.h"

#include "platform/utf8.h"

#include <cstring>
#include <string>

namespace qrv::common {

using namespace qrv::platform;

namespace {

// Reads a 4-byte value; false when it cannot be read.
bool readDword(Registry& reg, HKEY key, const char* name, uint32_t& out) {
  uint8_t data[5] = {};  // zeroed, one byte more than accepted
  uint32_t size = 4;
  uint32_t type = 0;
  if (reg.queryValue(key, name, &type, data, &size) != ERROR_SUCCESS) return false;
  std::memcpy(&out, data, 4);
  return true;
}

void writeDword(Registry& reg, HKEY key, const char* name, uint32_t value) {
  uint8_t data[4];
  std::memcpy(data, &value, 4);
  reg.setValue(key, name, REG_DWORD, data, 4);
}

template <class T>
void loadLowByte(Registry& reg, HKEY key, const char* name, std::atomic<T>& option) {
  uint32_t v = 0;
  if (readDword(reg, key, name, v)) option.store(static_cast<T>(v & 0xFF), std::memory_order_relaxed);
}

void loadWhole(Registry& reg, HKEY key, const char* name, std::atomic<int32_t>& option) {
  uint32_t v = 0;
  if (readDword(reg, key, name, v)) option.store(static_cast<int32_t>(v), std::memory_order_relaxed);
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

ProgramOptions::ProgramOptions(Registry& registry) : registry_(registry) {}

void ProgramOptions::setDefaults() {
  animateWnd = 0;
  manualSwitch = 1;
  exclusiveMode = 0;
  ipSupportMode = 0;
  devPriority = 0;
  autoSwitch8023 = 1;
  intCheck8023 = 0;
  suspendNic = 1;
  disablePopup = 1;
  scheme = 0;
}

void ProgramOptions::load() {
  setDefaults();
  HKEY key = 0;
  if (registry_.openKey(HKEY_USERS, kRootKeyPath, KEY_READ, &key) != ERROR_SUCCESS) return;
  loadLowByte(registry_, key, "AnimateWnd", animateWnd);
  loadLowByte(registry_, key, "ManualSwitch", manualSwitch);
  loadLowByte(registry_, key, "ExclusiveMode", exclusiveMode);
  loadLowByte(registry_, key, "IpSupportMode", ipSupportMode);
  loadLowByte(registry_, key, "DevPriority", devPriority);
  loadLowByte(registry_, key, "8023AutoSwitch", autoSwitch8023);
  loadLowByte(registry_, key, "8023IntCheck", intCheck8023);
  loadLowByte(registry_, key, "SuspendNIC", suspendNic);
  loadWhole(registry_, key, "DisablePopup", disablePopup);
  loadWhole(registry_, key, "Scheme", scheme);
  registry_.closeKey(key);

  manualSwitch = manualSwitch != 0 ? 1u : 0u;
  const int32_t style = disablePopup;
  if (style != 0 && style != 2) disablePopup = 1;
  if (scheme < 0) scheme = 10;
  else if (scheme > 10) scheme = 0;
}

void ProgramOptions::save() {
  // One commit for the nine values (one disk flush instead of one per value); a value
  // that cannot be written still leaves the others saved, as before.
  Registry::Transaction options(registry_);
  HKEY key = 0;
  if (registry_.openKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
      registry_.createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  writeDword(registry_, key, "AnimateWnd", animateWnd);
  writeDword(registry_, key, "ExclusiveMode", exclusiveMode);
  writeDword(registry_, key, "IpSupportMode", ipSupportMode);
  writeDword(registry_, key, "DevPriority", devPriority);
  writeDword(registry_, key, "8023AutoSwitch", autoSwitch8023);
  writeDword(registry_, key, "8023IntCheck", intCheck8023);
  writeDword(registry_, key, "SuspendNIC", suspendNic);
  writeDword(registry_, key, "DisablePopup", static_cast<uint32_t>(disablePopup.load()));
  writeDword(registry_, key, "Scheme", static_cast<uint32_t>(scheme.load()));
  registry_.closeKey(key);
  if (options.ok()) options.commit();
}

void ProgramOptions::saveManualSwitch() {
  HKEY key = 0;
  if (registry_.openKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  writeDword(registry_, key, "ManualSwitch", manualSwitch);
  registry_.closeKey(key);
}

StartWithWindows::StartWithWindows(Registry& registry, std::string_view programPath)
    : registry_(registry), path_(platform::cutUtf8(programPath, 511)) {}

std::string StartWithWindows::entryText() const {
  return "\"" + path_ + "\" " + std::string(kAutostartFlag);
}

bool StartWithWindows::isOn() const {
  HKEY key = 0;
  if (registry_.openKey(HKEY_LOCAL_MACHINE, kRunKeyPath, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char data[513] = {};  // up to 512 bytes, read into a zeroed buffer with room for a NUL
  uint32_t size = 512;
  uint32_t type = 0;
  const LSTATUS status = registry_.queryValue(key, kValueName, &type, reinterpret_cast<uint8_t*>(data), &size);
  registry_.closeKey(key);
  if (status != ERROR_SUCCESS) return false;
  return upper(std::string_view(data, std::strlen(data))).find(upper(path_)) != std::string::npos;
}

void StartWithWindows::set(bool on) {
  HKEY key = 0;
  if (!on) {
    if (registry_.openKey(HKEY_LOCAL_MACHINE, kRunKeyPath, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    registry_.deleteValue(key, kValueName);
    registry_.closeKey(key);
    return;
  }
  if (registry_.openKey(HKEY_LOCAL_MACHINE, kRunKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  registry_.deleteValue(key, kValueName);
  const std::string text = entryText();  // written without a terminating NUL
  registry_.setValue(key, kValueName, REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint32_t>(text.size()));
  registry_.closeKey(key);
}

}  // namespace qrv::common
