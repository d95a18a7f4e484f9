#include "app/command_client.h"

#include "app/command_line.h"
#include "app/notebook_seam.h"
#include "app/profile_listing.h"
#include "app/profile_transfer.h"
#include "app/qrv3_app.h"
#include "platform/data_protection.h"
#include "platform/instance_channel.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/user_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace qrv::app {

namespace {

constexpr std::string_view kMachineOption = "--machine";

/// The machine directory's store, opened by the command line itself.
struct DirectStore {
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::DataProtection> protection;
  std::unique_ptr<profiles::ProfileStore> store;
};

/// Opens the store of `machineDir`; none, with `failure` set, when it does not open.
std::optional<DirectStore> openStore(const std::string& machineDir, CommandAnswer* failure) {
  DirectStore d;
  if (platform::Registry::open(machineDir, d.registry) != platform::ERROR_SUCCESS) {
    *failure = CommandAnswer{kExitBadUse, "quorvane: cannot open the registry store in " + machineDir + "\n"};
    return std::nullopt;
  }
  if (platform::DataProtection::open(machineDir, d.protection) != platform::DataProtection::OpenResult::ok) {
    *failure = CommandAnswer{kExitBadUse, "quorvane: cannot open the machine key in " + machineDir + "\n"};
    return std::nullopt;
  }
  d.store = std::make_unique<profiles::ProfileStore>(
      profiles::ProfileStore::Ports{*d.registry, *d.protection, nullptr, {}, nullptr, {}});
  return d;
}

/// `list` with no instance running: the store read directly.
CommandAnswer listOffline(const std::string& machineDir, const CommandUse& use) {
  if (use.adapter) {
    return badUse("--adapter needs the running program (the adapters are known only to it)", "list");
  }
  CommandAnswer failure;
  std::optional<DirectStore> d = openStore(machineDir, &failure);
  if (!d) return failure;
  return listAnswer(listProfiles(*d->store, std::nullopt), use.json);
}

/// Whether a program runs for `machineDir`: its mutex is held (`mutex` stays empty), or
/// this process now holds it (`mutex` set). None, with `failure` set, when it cannot tell.
std::optional<bool> instanceRuns(const std::string& machineDir, std::unique_ptr<platform::NamedMutex>& mutex,
                                 CommandAnswer* failure) {
  const platform::NamedMutex::Result held = platform::NamedMutex::acquire(machineDir, kInstanceMutexName, mutex);
  if (held == platform::NamedMutex::Result::acquired) return false;
  if (held == platform::NamedMutex::Result::alreadyHeld) return true;
  *failure = CommandAnswer{kExitBadUse, "quorvane: cannot tell whether the program runs for " + machineDir + "\n"};
  return std::nullopt;
}

/// `words` sent to the instance running for `machineDir`, and its answer.
CommandAnswer askInstance(const std::string& machineDir, const std::vector<std::string>& words, uint32_t timeoutMs) {
  const std::string payload = encodeRequest(words);
  if (payload.size() > kMaxPayload) {
    return CommandAnswer{kExitFailed, "quorvane: too much to hand over to the running program at once\n"};
  }
  std::string answerBytes;
  const auto sent = platform::InstanceListener::sendCommand(machineDir, kInstanceMutexName, frame(payload),
                                                            commandFrameRules(), timeoutMs, &answerBytes);
  if (sent == platform::InstanceListener::CommandResult::noInstance) {
    return CommandAnswer{kExitBadUse, "quorvane: the program runs for " + machineDir +
                                          " but does not listen for commands (still starting, or not reachable)\n"};
  }
  std::string answerPayload;
  size_t used = 0;
  CommandAnswer answer;
  if (sent != platform::InstanceListener::CommandResult::answered ||
      unframe(answerBytes, &answerPayload, &used) != FrameError::none ||
      decodeAnswer(answerPayload, &answer) != FrameError::none) {
    return CommandAnswer{kExitFailed, "quorvane: the running program gave no readable answer\n"};
  }
  return answer;
}

/// `export FILE`: the profiles from the running program or, with none, from the store
/// (read only: the mutex is let go at once, as for `list`); the file written here.
CommandAnswer runExport(const std::string& machineDir, const CommandUse& use, uint32_t timeoutMs) {
  std::unique_ptr<platform::NamedMutex> mutex;
  CommandAnswer failure;
  const std::optional<bool> runs = instanceRuns(machineDir, mutex, &failure);
  if (!runs) return failure;
  mutex.reset();
  std::string document;
  if (*runs) {
    CommandAnswer handed = askInstance(machineDir, handoverWords(use, {}), timeoutMs);
    if (handed.exitStatus != kExitOk) return handed;
    document = std::move(handed.text);
  } else {
    std::optional<DirectStore> d = openStore(machineDir, &failure);
    if (!d) return failure;
    document = writeProfileFile(gatherProfiles(*d->store, use.withKeys));
  }
  ProfileFile read;
  std::vector<FileProblem> problems;
  if (!readProfileFile(document, read, problems)) {
    return CommandAnswer{kExitFailed, "quorvane: the profiles handed over do not read back (" +
                                          problemLine("export", problems.front()) + "); nothing was written\n"};
  }
  std::string error;
  // Keys are plain text in the file: only its owner may read it, from its creation on.
  if (!platform::writeFileReplacing(use.file, document, use.withKeys ? 0600 : 0644, error)) {
    return CommandAnswer{kExitBadUse, "quorvane: " + error + "\n"};
  }
  return exportAnswer(use.file, read, use.withKeys, use.json);
}

/// `import FILE`: the file read and checked here; the profiles written by the running
/// program or, with none, here while this process holds the program's mutex (a program
/// started meanwhile takes it for a running copy and ends).
CommandAnswer runImport(const std::string& machineDir, const CommandUse& use, uint32_t timeoutMs) {
  std::string text, error;
  if (!platform::readRegularFile(use.file, kMaxProfileFileBytes, text, error)) {
    return CommandAnswer{kExitBadUse, "quorvane: " + error + "\n"};
  }
  ProfileFile file;
  std::vector<FileProblem> problems;
  if (!readProfileFile(text, file, problems)) return problemsAnswer(use.file, problems, use.json);
  std::unique_ptr<platform::NamedMutex> mutex;
  CommandAnswer failure;
  const std::optional<bool> runs = instanceRuns(machineDir, mutex, &failure);
  if (!runs) return failure;
  if (*runs) return askInstance(machineDir, handoverWords(use, writeProfileFile(file)), timeoutMs);
  std::optional<DirectStore> d = openStore(machineDir, &failure);
  if (!d) return failure;
  return importAnswer(importProfiles(*d->store, file, use.replace), use.json);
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
  if (!parseCommand(words, &use, &error)) return badUse(error, words.empty() ? "" : words[0]);
  if (use.help) return CommandAnswer{kExitOk, commandUsage(use.command)};
  struct stat st {};
  if (::stat(machineDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return CommandAnswer{kExitBadUse, "quorvane: there is no machine directory " + machineDir + "\n"};
  }
  if (use.command == "export") return runExport(machineDir, use, timeoutMs);
  if (use.command == "import") return runImport(machineDir, use, timeoutMs);
  std::unique_ptr<platform::NamedMutex> mutex;
  CommandAnswer failure;
  const std::optional<bool> runs = instanceRuns(machineDir, mutex, &failure);
  if (!runs) return failure;
  if (!*runs) {
    // Only a reader: the mutex is let go at once, so a program started meanwhile is not
    // taken for a second copy and ended.
    mutex.reset();
    if (use.command == "list") return listOffline(machineDir, use);
    return CommandAnswer{kExitBadUse, "quorvane: no instance runs for " + machineDir + "; " + use.command +
                                          " needs the running program\n"};
  }
  return askInstance(machineDir, words, timeoutMs);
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
