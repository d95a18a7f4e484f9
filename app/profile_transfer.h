#pragma once
// What `quorvane export` and `quorvane import` do with a profile store, the same for
// the running program and for the command line working on the store itself: the
// profiles gathered into a file's text, a file's profiles written in one transaction,
// and the answers printed for both.

#include "app/command_protocol.h"
#include "app/profile_file.h"
#include "profiles/profile_store.h"

#include <string>
#include <vector>

namespace qrv::app {

/// Every whole profile of `store` as a file (keys only `withKeys`): profiles of the
/// previous layout and profiles whose values do not pass the editor's checks are left
/// out and named in the file (previous_layout, damaged), so an import never meets them.
ProfileFile gatherProfiles(const profiles::ProfileStore& store, bool withKeys);

/// What an import did.
struct ImportOutcome {
  bool written = false;              ///< the transaction committed (also when nothing was to write)
  std::vector<std::string> imported;  ///< new names
  std::vector<std::string> replaced;  ///< names that existed and were replaced (--replace)
  std::vector<std::string> kept;      ///< names that existed and were kept
  std::vector<std::string> withoutKey;  ///< imported without the key their settings call for
};

/// Writes the profiles of `file` into `store` in one transaction: a name that exists is
/// kept unless `replace`; the ordered ones of each kind come after the stored ones, in
/// the file's order; keys are stored protected.
ImportOutcome importProfiles(profiles::ProfileStore& store, const ProfileFile& file, bool replace);

/// The answers. `file` is the name the user gave.
CommandAnswer exportAnswer(const std::string& file, const ProfileFile& written, bool withKeys, bool json);
CommandAnswer importAnswer(const ImportOutcome& outcome, bool json);
/// A file that does not read: every problem (exit status 1).
CommandAnswer problemsAnswer(const std::string& file, const std::vector<FileProblem>& problems, bool json);

}  // namespace qrv::app
