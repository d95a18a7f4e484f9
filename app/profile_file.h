#pragma once
// The profile file of `quorvane export` and `quorvane import`: every stored profile of
// the current layout in one TOML text with a format number (docs/command-line.md has
// the format). The reader checks every value by the editor's rules (profile_checks.h)
// and reports every problem with its line and key, so a file is taken whole or not at
// all. No windows and no files here: the command line reads and writes the bytes.

#include "profiles/profile_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::app {

/// The format number written into every file and the only one read.
inline constexpr int64_t kProfileFileFormat = 1;
/// A longer file is refused before it is read.
inline constexpr size_t kMaxProfileFileBytes = 1u << 20;
/// At most this many profiles in one file.
inline constexpr size_t kMaxFileProfiles = 256;

/// One profile of a file.
struct FileProfile {
  /// The profile's values; `order` is -1 outside the switching order, else the file's
  /// order (kOrderAfterAll when the file gives none). Key text empty without `hasKey`.
  profiles::ProfileRecord record;
  bool hasKey = false;  ///< the file holds the key text
  uint32_t line = 0;    ///< where the profile's table starts
};

struct ProfileFile {
  std::vector<FileProfile> profiles;
  /// Profiles the export left out (told only, never imported): of the previous layout,
  /// or with values that cannot be read or do not pass the editor's checks.
  std::vector<std::string> previousLayout;
  std::vector<std::string> damaged;
  /// Sound profiles beyond the kMaxFileProfiles a file holds (told on the terminal only).
  std::vector<std::string> overLimit;
};

/// A problem of a file: its line (1-based; 0 for the file as a whole), the key it
/// concerns (as `profiles[2].channel`, counted from 0; may be empty) and what is wrong.
struct FileProblem {
  uint32_t line = 0;
  std::string key;
  std::string what;
};

/// Reads `text`; true when every value is good. Otherwise `problems` holds every
/// problem found and `out` must not be used.
bool readProfileFile(std::string_view text, ProfileFile& out, std::vector<FileProblem>& problems);

/// The file's text of `file`; a profile's key is written when it has one (hasKey).
std::string writeProfileFile(const ProfileFile& file);

/// `problem` as a line of text: "FILE:LINE: key 'KEY': WHAT".
std::string problemLine(std::string_view fileName, const FileProblem& problem);

}  // namespace qrv::app
