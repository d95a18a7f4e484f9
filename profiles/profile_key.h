#pragma once
// Reading a profile key the way every reader of the store does: open, read, close in
// one go. A number is read as 4 bytes into a zeroed buffer, a text into a zeroed buffer
// one byte larger than it accepts (so text written without its NUL reads whole), and a
// value that does not fit counts as one that cannot be read.

#include "platform/registry.h"
#include "profiles/registry_layout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::profiles {

/// An open key below HKEY_USERS, closed when it goes.
class OpenKey {
 public:
  /// Opens the root key (`name` empty) or the profile key `name` below it with
  /// `access`; isOpen() tells whether that worked. A profile name is taken as one key
  /// name, never as a path.
  OpenKey(platform::Registry& registry, std::string_view name, platform::REGSAM access);
  ~OpenKey();
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  bool isOpen() const { return handle_ != 0; }
  platform::HKEY handle() const { return handle_; }

  /// A REG_DWORD (any value of at most 4 bytes, zero-extended); none when it cannot be read.
  std::optional<uint32_t> dword(const char* name) const;
  /// A text of at most `maxBytes` bytes, up to its first NUL; none when it cannot be
  /// read or is longer.
  std::optional<std::string> text(const char* name, uint32_t maxBytes) const;
  /// The whole value's bytes; none when it cannot be read.
  std::optional<std::vector<uint8_t>> bytes(const char* name) const;
  /// Whether `ProfileVer` reads "3.0".
  bool isCurrentLayout() const;

 private:
  platform::Registry& registry_;
  platform::HKEY handle_ = 0;
};

/// Calls `each` with the name of every subkey of the open root key whose name fits 30
/// bytes, by index from 0 until the enumeration reports no more items; an index whose
/// name does not fit (or cannot be read) is skipped. `each` returns false to stop.
void forEachProfileName(platform::Registry& registry, const OpenKey& root,
                        const std::function<bool(const std::string& name)>& each);

/// Opens the root key for the store: with `create`, creates it when missing.
platform::HKEY openRootKey(platform::Registry& registry, platform::REGSAM access, bool create);

}  // namespace qrv::profiles
