#pragma once
// Files a user names on a command line (a scenario, a profile file): read whole only
// when they are regular files within a bound, and written so that the old file stays
// whole until the new one is complete.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qrv::platform {

/// Reads the file at `path` whole into `text`: a regular file of at most `maxBytes`
/// (also when it grows while being read). Opened without blocking, so a pipe with no
/// writer is refused rather than waited on. False with `error` ("PATH: why") otherwise.
bool readRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error);

/// Writes `bytes` to `path`: into a new file in the same directory, created with
/// `mode` (less the umask) and never through a symbolic link, synced, then renamed onto
/// `path`. A `path` that is a symbolic link or anything but a regular file is refused
/// and left alone. False with `error` ("PATH: why"); nothing of the new file remains.
bool writeFileReplacing(const std::string& path, std::string_view bytes, mode_t mode, std::string& error);

}  // namespace qrv::platform
