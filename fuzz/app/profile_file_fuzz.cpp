// Any bytes as a profile file for `quorvane import`: the reader takes it or names its
// problems, never crashes; what it takes holds only values the editor would accept,
// and its own text reads back to the same text.

#include "app/profile_file.h"
#include "profiles/profile_checks.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qrv;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  app::ProfileFile file;
  std::vector<app::FileProblem> problems;
  if (!app::readProfileFile(text, file, problems)) {
    if (problems.empty()) std::abort();
    return 0;
  }
  if (!problems.empty() || file.profiles.size() > app::kMaxFileProfiles) std::abort();
  for (const app::FileProfile& p : file.profiles) {
    const netconfig::AdapterEntry& w = p.record.wireless;
    if (profiles::nameProblem(p.record.name) != profiles::NameProblem::none) std::abort();
    if (w.wireless == 1 && (w.ssid.get().empty() || !profiles::knownBand(w.networkType))) std::abort();
    if (p.hasKey && profiles::keyIsEntered(w.privacy, w.authMode, w.encryption, w.keyIndex) &&
        !profiles::keyIsGood(w.keyData.get(), w.encryption)) {
      std::abort();
    }
  }
  const std::string written = app::writeProfileFile(file);
  app::ProfileFile again;
  if (!app::readProfileFile(written, again, problems)) std::abort();
  if (again.profiles.size() != file.profiles.size() || app::writeProfileFile(again) != written) std::abort();
  return 0;
}
