/*
 * Ignores SIGPIPE, then passes on the outcome of getting a runtime directory.
 */
#include "platform/process_start.h"

#include "platform/runtime_dir.h"

#include <csignal>

namespace qrv::platform {

bool prepareProcess(std::string* warning) {
  std::signal(SIGPIPE, SIG_IGN);
  return RuntimeDirectory::ensure(warning);
}

}  // namespace qrv::platform
