#pragma once
// The commands `quorvane COMMAND [OPTIONS]` understands, read from their words the same
// way by the command line and by the running program that answers them: `list
// [--adapter N]`, `status`, `apply NAME [--adapter N]`, `export FILE [--with-keys]` and
// `import FILE [--replace]`, each with `--json` and `--help`. Bad use is exit status 2 with a message and the command's usage.

#include "app/command_protocol.h"
#include "platform/instance_channel.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::app {

/// Exit statuses of a command.
inline constexpr uint8_t kExitOk = 0;
inline constexpr uint8_t kExitFailed = 1;  ///< the command ran and did not succeed (an apply that failed)
inline constexpr uint8_t kExitBadUse = 2;  ///< bad use, or no running program where one is needed

/// Version of the `--json` shapes (docs/command-line.md); grows only by added fields.
inline constexpr int kJsonShapeVersion = 1;

/// One command as its words ask for it.
struct CommandUse {
  std::string command;         ///< "list", "status", "apply", "export" or "import"
  std::optional<int> adapter;  ///< --adapter N (1 for the first adapter as `status` numbers them)
  std::string name;            ///< apply's profile name
  std::string file;            ///< export's and import's FILE (the client's side only)
  bool withKeys = false;       ///< export --with-keys
  bool replace = false;        ///< import --replace
  bool json = false;
  bool help = false;
  /// The running program's side of export and import: the profile data is handed over
  /// in the frames (import's document in place of FILE), never a path.
  bool handover = false;
  std::string document;
};

/// Who reads a command's words: the command line from the user, or the running program
/// from the command line (export and import then come with --handover).
enum class CommandSide { client, program };

/// Whether `word` names a command.
bool isCommandName(std::string_view word);

/// Reads `words` (the command first). False, with `error` set, for bad use.
bool parseCommand(const std::vector<std::string>& words, CommandUse* use, std::string* error,
                  CommandSide side = CommandSide::client);

/// The words the command line sends the running program for `use` (export or import):
/// the options with --handover, and for import `document` in place of the file.
std::vector<std::string> handoverWords(const CommandUse& use, const std::string& document);

/// The usage text of `command`, or of them all when it is empty or unknown.
std::string commandUsage(std::string_view command);

/// The answer to bad use: the message, the usage, exit status 2.
CommandAnswer badUse(const std::string& error, std::string_view command);

/// How the instance channel tells a command frame's length (command_protocol.h).
platform::FrameRules commandFrameRules();

/// `text` as a JSON string, quotes included: `"` and `\` escaped, and every control
/// character (DEL too) as \n, \r, \t or \u00XX. The same text is a TOML basic string.
std::string jsonString(std::string_view text);

/// Hands a command's answer back; called once, on the user-interface thread.
using CommandReply = std::function<void(CommandAnswer)>;

/// Carries answers from the user-interface thread back to the listener's thread, which
/// waits for them within a bound; closed at shutdown, it lets every wait end at once.
class CommandGate : public std::enable_shared_from_this<CommandGate> {
 public:
  /// `post` hands the work to the user-interface thread with the reply to call there.
  /// Returns the answer, or none when the bound `timeoutMs` (real time) passed or the
  /// gate was closed first.
  std::optional<CommandAnswer> ask(const std::function<void(CommandReply)>& post, uint32_t timeoutMs);
  /// Ends every wait; later asks return none at once.
  void close();
  bool closed() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool closed_ = false;
};

/// The listener's handler: one request frame to one answer frame (a malformed request
/// is bad use; no answer in time is exit status 1).
std::string answerFrame(const std::string& request, const std::function<std::optional<CommandAnswer>(
                                                        const std::vector<std::string>& words)>& ask);


}  // namespace qrv::app
