/*
 * Seals and opens byte blobs with one 32-byte key that is kept in a file. open finds the key file
 * or has createKeyFile make it, checks the opened file, and hands out an object holding the key;
 * protect and unprotect then work from memory and do not touch the file again. The key is wiped
 * from the temporary buffer after writing and from the object when it is destroyed.
 */
#include "platform/data_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qrv::platform {

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'D', 'P', '1'};
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);

// A write may take fewer bytes than asked, so the loop goes on from where it stopped; an
// interrupted call is repeated.
bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool readAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    // Zero means the file ended before n bytes arrived, which counts as a failure just as an error
    // does.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Flushes the directory entry, so the new name survives a crash; a failure here is ignored.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes a fresh key to a private temporary file and links it to `path`. Returns
// false on an I/O failure; true also when another process linked its key first.
bool createKeyFile(const std::string& dir, const std::string& path) {
  std::string tmp = dir + "/.machine.key.XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  uint8_t key[32];
  randombytes_buf(key, sizeof key);
  // The bytes are flushed before the link gives them their final name, so that name does not lead
  // to a half-written key.
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
  sodium_memzero(key, sizeof key);
  ::close(fd);
  // link fails with EEXIST where rename would replace the file, so the first key to be linked
  // stays and ours is dropped.
  if (ok && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(tmp.c_str());
  if (ok) syncDirectory(dir);
  return ok;
}

}  // namespace

DataProtection::OpenResult DataProtection::open(const std::string& machineDir, std::unique_ptr<DataProtection>& out) {
  out.reset();
  if (sodium_init() < 0) return OpenResult::ioFailed;
  std::string path = machineDir + "/" + kKeyFileName;

  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!createKeyFile(machineDir, path)) return OpenResult::ioFailed;
    // Read back by name, since the key in place may be another process's and not the one just
    // generated.
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  // With O_NOFOLLOW a symbolic link as the last path component makes open fail with ELOOP.
  if (fd < 0) return errno == ELOOP ? OpenResult::keyFileUnsafe : OpenResult::ioFailed;

  struct stat st {};
  OpenResult result = OpenResult::ok;
  // The checks use the open descriptor, so they apply to the same file the key is read from.
  if (::fstat(fd, &st) != 0) {
    result = OpenResult::ioFailed;
  } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    result = OpenResult::keyFileUnsafe;
  } else if (st.st_size != 32) {
    result = OpenResult::keyFileDamaged;
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
    result = OpenResult::ioFailed;
  }
  // The key is read straight into the object, so its destructor also wipes a partly read key.
  std::unique_ptr<DataProtection> dp(new DataProtection());
  if (result == OpenResult::ok && !readAll(fd, dp->key_.data(), dp->key_.size())) result = OpenResult::ioFailed;
  ::close(fd);
  if (result == OpenResult::ok) out = std::move(dp);
  return result;
}

DataProtection::~DataProtection() { sodium_memzero(key_.data(), key_.size()); }

size_t DataProtection::overhead() { return sizeof kMagic + kNonceBytes + kTagBytes; }

bool DataProtection::protect(const uint8_t* data, size_t size, std::vector<uint8_t>& blob) const {
  // Room for header, nonce, ciphertext and tag: 10 bytes of data give 4 + 24 + 10 + 16 = 54.
  blob.assign(overhead() + size, 0);
  std::memcpy(blob.data(), kMagic, sizeof kMagic);
  uint8_t* nonce = blob.data() + sizeof kMagic;
  randombytes_buf(nonce, kNonceBytes);
  unsigned long long written = 0;
  static const uint8_t kNothing = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &written, size ? data : &kNothing, size,
                                                      kMagic, sizeof kMagic, nullptr, nonce, key_.data());
  if (rc != 0 || written != size + kTagBytes) {
    blob.clear();
    return false;
  }
  return true;
}

bool DataProtection::unprotect(const uint8_t* blob, size_t size, std::vector<uint8_t>& plain) const {
  plain.clear();
  // The size test also keeps the unsigned subtractions below from wrapping.
  if (!blob || size < overhead() || std::memcmp(blob, kMagic, sizeof kMagic) != 0) return false;
  const uint8_t* nonce = blob + sizeof kMagic;
  const uint8_t* cipher = nonce + kNonceBytes;
  // For a 54-byte blob this is 26, of which 16 are the tag, leaving 10 bytes of plain text.
  size_t cipherSize = size - sizeof kMagic - kNonceBytes;
  plain.assign(cipherSize - kTagBytes, 0);
  uint8_t scratch = 0;
  unsigned long long got = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(plain.empty() ? &scratch : plain.data(), &got, nullptr, cipher,
                                                      cipherSize, kMagic, sizeof kMagic, nonce, key_.data());
  if (rc != 0) {
    plain.clear();
    return false;
  }
  plain.resize(got);
  return true;
}

}  // namespace qrv::platform
