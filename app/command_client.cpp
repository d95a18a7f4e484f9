/*
 * Runs one command from the command line and prints its answer, either through a running instance
 * or, for `list` alone, from the store on disk. commandLineMain splits the arguments, fills in a
 * default machine directory and calls runCommand, which checks the words before it looks at the
 * directory. The named mutex then picks the path: free means no instance, held means the encoded
 * words go over the instance socket and the framed reply is decoded. Failures on the way become a
 * CommandAnswer with its own text and exit status, so printing happens in one place.
 */
#include "app/command_client.h"

#include "app/command_line.h"
#include "app/notebook_seam.h"
#include "app/profile_listing.h"
#include "app/qrv3_app.h"
#include "platform/data_protection.h"
#include "platform/instance_channel.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace qrv::app {

namespace {

constexpr std::string_view kMachineOption = "--machine";

/// `list` with no instance running: the store read directly.
CommandAnswer listOffline(const std::string& machineDir, const CommandUse& use) {
  // Refused before anything is opened: offline there is no adapter table to turn N into a profile
  // kind.
  if (use.adapter) {
    return badUse("--adapter needs the running program (the adapters are known only to it)", "list");
  }
  std::unique_ptr<platform::Registry> registry;
  if (platform::Registry::open(machineDir, registry) != platform::ERROR_SUCCESS) {
    return CommandAnswer{kExitBadUse, "quorvane: cannot open the registry store in " + machineDir + "\n"};
  }
  std::unique_ptr<platform::DataProtection> protection;
  if (platform::DataProtection::open(machineDir, protection) != platform::DataProtection::OpenResult::ok) {
    return CommandAnswer{kExitBadUse, "quorvane: cannot open the machine key in " + machineDir + "\n"};
  }
  // The ports are built from registry and protection, which are declared earlier and so outlive
  // the store. No kind is passed, since no adapter was named.
  profiles::ProfileStore store(profiles::ProfileStore::Ports{*registry, *protection, nullptr, {}, nullptr, {}});
  return listAnswer(listProfiles(store, std::nullopt), use.json);
}

}  // namespace

CommandLineWords splitCommandLine(const std::vector<std::string>& args) {
  CommandLineWords out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // This form needs a following word. A trailing `--machine` stays among the words, where
    // parseCommand refuses it: `status --machine` is an unknown option. When the option is
    // repeated, the last directory wins.
    if (a == kMachineOption && i + 1 < args.size()) {
      out.machineDir = args[++i];
    } else if (a.rfind(std::string(kMachineOption) + "=", 0) == 0) {
      out.machineDir = a.substr(kMachineOption.size() + 1);
    } else {
      out.words.push_back(a);
    }
  }
  out.isCommand = !out.words.empty() && isCommandName(out.words[0]);
  return out;
}

CommandAnswer runCommand(const std::string& machineDir, const std::vector<std::string>& words, uint32_t timeoutMs) {
  CommandUse use;
  std::string error;
  // Parsing here too lets bad use and --help be answered without an instance, and even without a
  // machine directory.
  if (!parseCommand(words, &use, &error)) return badUse(error, words.empty() ? "" : words[0]);
  if (use.help) return CommandAnswer{kExitOk, commandUsage(use.command)};
  struct stat st {};
  if (::stat(machineDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return CommandAnswer{kExitBadUse, "quorvane: there is no machine directory " + machineDir + "\n"};
  }
  std::unique_ptr<platform::NamedMutex> mutex;
  const platform::NamedMutex::Result held = platform::NamedMutex::acquire(machineDir, kInstanceMutexName, mutex);
  if (held == platform::NamedMutex::Result::acquired) {
    // Only a reader: the mutex is let go at once, so a program started meanwhile is not
    // taken for a second copy and ended.
    mutex.reset();
    if (use.command == "list") return listOffline(machineDir, use);
    return CommandAnswer{kExitBadUse, "quorvane: no instance runs for " + machineDir + "; " + use.command +
                                          " needs the running program\n"};
  }
  // Neither free nor held: it is unknown whether to read the store or to send, so the command
  // stops here.
  if (held != platform::NamedMutex::Result::alreadyHeld) {
    return CommandAnswer{kExitBadUse, "quorvane: cannot tell whether the program runs for " + machineDir + "\n"};
  }
  std::string answerBytes;
  const auto sent = platform::InstanceListener::sendCommand(machineDir, kInstanceMutexName,
                                                            frame(encodeRequest(words)), commandFrameRules(),
                                                            timeoutMs, &answerBytes);
  if (sent == platform::InstanceListener::CommandResult::noInstance) {
    return CommandAnswer{kExitBadUse, "quorvane: the program runs for " + machineDir +
                                          " but does not listen for commands (still starting, or not reachable)\n"};
  }
  std::string payload;
  size_t used = 0;
  CommandAnswer answer;
  // The order matters: the bytes are unframed only once an answer came, and decodeAnswer reads the
  // payload that unframe has filled.
  if (sent != platform::InstanceListener::CommandResult::answered ||
      unframe(answerBytes, &payload, &used) != FrameError::none || decodeAnswer(payload, &answer) != FrameError::none) {
    return CommandAnswer{kExitFailed, "quorvane: the running program gave no readable answer\n"};
  }
  return answer;
}

int commandLineMain(const std::vector<std::string>& args) {
  CommandLineWords split = splitCommandLine(args);
  if (split.machineDir.empty()) {
    bool temporary = false;
    split.machineDir = NotebookSeam::defaultMachineDir(false, &temporary);
  }
  // Longer than the instance's own bound, so its "no answer in time" arrives.
  const CommandAnswer answer = runCommand(split.machineDir, split.words, kCommandAnswerMs + 5000);
  bool json = false;
  // runCommand returns only status and text, so --json is looked up again in the words. A failed
  // `apply X --json` (status 1) thus prints to stdout, while bad use (status 2) goes to stderr
  // even with --json.
  for (const std::string& w : split.words) json = json || w == "--json";
  std::FILE* out = answer.exitStatus == kExitOk || (json && answer.exitStatus == kExitFailed) ? stdout : stderr;
  std::fputs(answer.text.c_str(), out);
  return answer.exitStatus;
}

}  // namespace qrv::app
