#pragma once
// Counts this process's synchronous disk flushes (fsync and fdatasync, however they are
// reached: the registry's store calls them inside SQLite). A test binary that links
// disk_flushes.cpp puts the counting versions in front of the C library's.

#include <cstdint>

namespace qrv::platform::testing {

/// The flushes made so far by every thread of the process.
uint64_t diskFlushes();

}  // namespace qrv::platform::testing
