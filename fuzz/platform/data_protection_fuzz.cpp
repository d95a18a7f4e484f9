// Any bytes as a data-protection blob: unprotect refuses them and leaves nothing behind.
// The same bytes sealed come back whole, and a sealed blob with any one byte changed
// or cut short by any amount is refused.

#include "platform/data_protection.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<qrv::platform::DataProtection> openKey() {
  char pattern[] = "/dev/shm/qrv-fuzz-dp-XXXXXX";
  const char* dir = mkdtemp(pattern);
  std::unique_ptr<qrv::platform::DataProtection> dp;
  if (dir == nullptr || qrv::platform::DataProtection::open(dir, dp) != qrv::platform::DataProtection::OpenResult::ok) {
    std::abort();
  }
  return dp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<qrv::platform::DataProtection> dp = openKey();
  std::vector<uint8_t> plain{1, 2, 3};
  if (dp->unprotect(data, size, plain) || !plain.empty()) std::abort();

  std::vector<uint8_t> blob;
  if (!dp->protect(size ? data : nullptr, size, blob)) std::abort();
  if (blob.size() != size + qrv::platform::DataProtection::overhead()) std::abort();
  if (!dp->unprotect(blob.data(), blob.size(), plain) || plain != std::vector<uint8_t>(data, data + size)) {
    std::abort();
  }
  if (size == 0) return 0;
  const size_t at = data[0] % blob.size();
  if (dp->unprotect(blob.data(), blob.size() - 1 - at, plain) || !plain.empty()) std::abort();
  blob[at] ^= static_cast<uint8_t>(data[size - 1] | 1);
  if (dp->unprotect(blob.data(), blob.size(), plain) || !plain.empty()) std::abort();
  return 0;
}
