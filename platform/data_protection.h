#pragma once
// Data protection in machine scope: bytes to a sealed blob and back, under one secret
// key of the machine directory, so that every user of the machine can unseal what any
// of them sealed, and a copied blob is useless without the key file.
//
// A blob is "QDP1" + a random 24-byte nonce + the XChaCha20-Poly1305 ciphertext with
// its 16-byte tag (libsodium's crypto_aead_xchacha20poly1305_ietf); the 4-byte header is
// authenticated too. A blob that was altered, cut short, or sealed under another key
// does not unprotect. What to do then is the caller's choice: the profile reader
// takes such bytes as the plain key text an earlier version stored, and the next save
// stores the protected form.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv::platform {

class DataProtection {
 public:
  enum class OpenResult {
    ok,
    keyFileUnsafe,   // the key file is a link, not a regular file, or not ours
    keyFileDamaged,  // the key file has the wrong size
    ioFailed,        // the directory or the file cannot be read or written
  };

  /// Name of the key file in the machine directory.
  static constexpr const char* kKeyFileName = "machine.key";

  /// Loads the machine key "machine.key" of `machineDir` (which must exist), creating
  /// it when absent: 32 random bytes, written to a private temporary file (mode 0600)
  /// and linked into place, so the file never exists with looser permissions or half
  /// written, and two processes creating it at once end up sharing one key. An
  /// existing key file readable or writable by group or others is narrowed to 0600
  /// (its owner keeps access; the key itself is kept, as protected data depends on
  /// it). A symbolic link, a file of another owner, or a file of the wrong size is
  /// refused and never overwritten. On success `out` owns the key.
  static OpenResult open(const std::string& machineDir, std::unique_ptr<DataProtection>& out);

  ~DataProtection();
  DataProtection(const DataProtection&) = delete;
  DataProtection& operator=(const DataProtection&) = delete;

  /// Seals `size` bytes at `data` (null allowed when `size` is 0) into `blob`
  /// (replaced). Thread-safe. False only if libsodium fails.
  bool protect(const uint8_t* data, size_t size, std::vector<uint8_t>& blob) const;

  /// Opens a blob made by protect() under the same key into `plain` (replaced).
  /// False, with `plain` cleared, when the blob is not one of ours, was changed, or
  /// was sealed under another key. Thread-safe.
  bool unprotect(const uint8_t* blob, size_t size, std::vector<uint8_t>& plain) const;

  /// Bytes a blob adds to the plain text.
  static size_t overhead();

 private:
  DataProtection() = default;
  std::array<uint8_t, 32> key_{};
};

}  // namespace qrv::platform
