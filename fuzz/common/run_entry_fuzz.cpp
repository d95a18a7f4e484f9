// Any bytes as the machine's Run entry and the program's own path. The entry counts as
// on exactly when a value of at most 512 bytes, read up to its first NUL, holds the
// program's path (cut to 511 bytes on a character boundary), both in upper case; the
// reader never reads past the stored bytes, and an entry the program writes reads on
// when it fits the reader's 512 bytes.

#include "common/program_options.h"
#include "platform/utf8.h"
#include "registry_rig.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace qrv::platform;
using qrv::common::StartWithWindows;

std::string upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // First two bytes: the path's length; then the path, then the entry's type and data.
  const size_t pathLength = std::min<size_t>(data[0] | data[1] << 8, size - 3);
  const std::string path(reinterpret_cast<const char*>(data + 2), pathLength);
  const uint32_t type = data[2 + pathLength] % 12;
  const std::string entry(reinterpret_cast<const char*>(data + 3 + pathLength), size - 3 - pathLength);

  Registry& reg = qrv::fuzz::fuzzRegistry();
  Registry::Transaction tx(reg);
  if (!tx.ok()) std::abort();
  const bool stored = qrv::fuzz::putValue(reg, HKEY_LOCAL_MACHINE, StartWithWindows::kRunKeyPath,
                                          StartWithWindows::kValueName, type,
                                          reinterpret_cast<const uint8_t*>(entry.data()),
                                          static_cast<uint32_t>(entry.size()));
  StartWithWindows run(reg, path);
  const std::string cut = cutUtf8(path, 511);
  const std::string text = entry.substr(0, entry.find('\0'));
  const bool want = stored && entry.size() <= 512 && upper(text).find(upper(cut)) != std::string::npos;
  if (run.isOn() != want) std::abort();
  if (run.entryText() != "\"" + cut + "\" " + std::string(StartWithWindows::kAutostartFlag)) std::abort();

  // The written entry reads back as on unless it is longer than the reader takes (a
  // path near the limit) or the path holds a NUL.
  run.set(true);
  if (run.isOn() != (run.entryText().size() <= 512 && cut.find('\0') == std::string::npos)) std::abort();
  run.set(false);
  if (run.isOn()) std::abort();
  return 0;
}
