#pragma once
// What the program does first, before any library (Qt) starts.

#include <string>

namespace qrv::platform {

/// Readies the process as a server's: SIGPIPE is ignored, so writing to a socket or
/// pipe whose peer went costs that write an error (EPIPE), never the process; and the
/// process gets a runtime directory when it has none (see RuntimeDirectory). False,
/// with `warning` set, when no runtime directory could be had: the run goes on, but
/// without the single-instance socket.
bool prepareProcess(std::string* warning);

}  // namespace qrv::platform
