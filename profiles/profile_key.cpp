/*
 * Opens the profiles' root key or one profile key below it, reads single values and walks the
 * subkey names. An OpenKey owns its handle until it is destroyed; a failed open leaves the handle
 * at 0, and each read then gives none. forEachProfileName() takes the root as an OpenKey and hands
 * out names that can be opened through another one.
 */
#include "profiles/profile_key.h"

#include <cstring>

namespace qrv::profiles {

using namespace qrv::platform;

OpenKey::OpenKey(Registry& registry, std::string_view name, REGSAM access) : registry_(registry) {
  HKEY root = 0;
  // The requested access applies to the root only when the root is the target; on the way to a
  // profile, reading is enough.
  if (registry_.openKey(HKEY_USERS, kRootKeyPath, name.empty() ? access : KEY_READ, &root) != ERROR_SUCCESS) return;
  if (name.empty()) {
    // The object takes over the root handle here, so it must not be closed below.
    handle_ = root;
    return;
  }
  if (registry_.openChildKey(root, name, access, &handle_) != ERROR_SUCCESS) handle_ = 0;
  registry_.closeKey(root);
}

OpenKey::~OpenKey() {
  if (handle_ != 0) registry_.closeKey(handle_);
}

std::optional<uint32_t> OpenKey::dword(const char* name) const {
  uint8_t data[4] = {};
  uint32_t size = sizeof data;
  if (handle_ == 0 || registry_.queryValue(handle_, name, nullptr, data, &size) != ERROR_SUCCESS) return std::nullopt;
  uint32_t v = 0;
  std::memcpy(&v, data, 4);
  return v;
}

std::optional<std::string> OpenKey::text(const char* name, uint32_t maxBytes) const {
  std::vector<uint8_t> data(maxBytes + 1u, 0);  // zeroed, one byte more than accepted
  // The spare byte is not offered to the query, so it stays zero and ends the text. A stored NUL
  // counts towards the limit: 8 takes seven characters with it or eight without.
  uint32_t size = maxBytes;
  if (handle_ == 0 || registry_.queryValue(handle_, name, nullptr, data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const char* chars = reinterpret_cast<const char*>(data.data());
  return std::string(chars, ::strnlen(chars, maxBytes));
}

std::optional<std::vector<uint8_t>> OpenKey::bytes(const char* name) const {
  uint32_t size = 0;
  if (handle_ == 0 || registry_.queryValue(handle_, name, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<uint8_t> data(size);
  // The value may change between the two queries: one that has grown fails here, and one that has
  // shrunk is cut to its new size below.
  if (registry_.queryValue(handle_, name, nullptr, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  data.resize(size);
  return data;
}

bool OpenKey::isCurrentLayout() const {
  const std::optional<std::string> version = text(value::kProfileVer, 8);
  return version && *version == kProfileVersion;
}

void forEachProfileName(Registry& registry, const OpenKey& root, const std::function<bool(const std::string&)>& each) {
  if (!root.isOpen()) return;
  // The index moves on after each call, so `each` must not delete subkeys: the next key would take
  // the freed index and be passed over.
  for (uint32_t index = 0;; ++index) {
    char name[kNameBufferBytes] = {};
    uint32_t size = sizeof name;
    const LSTATUS status = registry.enumKey(root.handle(), index, name, &size);
    if (status == ERROR_NO_MORE_ITEMS) return;
    if (status != ERROR_SUCCESS) {
      if (status == ERROR_MORE_DATA) continue;  // a name longer than 30 bytes
      return;                                   // the root key went away
    }
    if (!each(std::string(name, size))) return;
  }
}

HKEY openRootKey(Registry& registry, REGSAM access, bool create) {
  HKEY key = 0;
  if (registry.openKey(HKEY_USERS, kRootKeyPath, access, &key) == ERROR_SUCCESS) return key;
  // Tried after any failed open. The caller must close the handle it gets; 0 means there is none.
  if (create && registry.createKey(HKEY_USERS, kRootKeyPath, access, &key) == ERROR_SUCCESS) return key;
  return 0;
}

}  // namespace qrv::profiles
