#pragma once
// The command line's own side: `quorvane COMMAND [OPTIONS]` run before the window
// framework starts. With an instance running for the machine directory (its named
// mutex is held) the command goes to it over the instance socket and its answer is
// printed; with none, `list` and `export` read the machine directory's store themselves
// (readers only: they let the mutex go at once, so a program started meanwhile starts
// as usual), `import` writes it while holding the mutex, and `status` and `apply` say
// that no instance runs (exit status 2). The FILE of export and import is opened here
// alone: the running program only hands over and takes the profiles.

#include "app/command_protocol.h"

#include <string>
#include <vector>

namespace qrv::app {

/// The words of a command line split off the program's: `--machine DIR` (or
/// `--machine=DIR`) anywhere, the command and its options.
struct CommandLineWords {
  bool isCommand = false;  ///< the first word that is not --machine's names a command
  std::string machineDir;  ///< empty: the runner's default for an interactive run
  std::vector<std::string> words;
};

CommandLineWords splitCommandLine(const std::vector<std::string>& args);

/// Runs the command `words` against `machineDir` (not empty) and returns the answer to
/// print; `timeoutMs` bounds the wait for a running instance's answer.
CommandAnswer runCommand(const std::string& machineDir, const std::vector<std::string>& words, uint32_t timeoutMs);

/// main's entry: runs the command on `args` (argv without the program name), prints
/// the answer (stdout on exit status 0 or for --json, else stderr) and returns the exit
/// status. Call only when splitCommandLine says isCommand.
int commandLineMain(const std::vector<std::string>& args);

}  // namespace qrv::app
