/*
 * Turns a command's words into a CommandUse, builds the usage and error texts, and carries a
 * request from the instance socket to its answer frame. parseCommand sorts out the options first
 * and leaves the remaining words to readPlain, which checks how many the command takes.
 * answerFrame unpacks a request, gets the answer through its callback and keeps the result within
 * the payload limit. CommandGate joins two threads: ask posts the work and sleeps until the reply,
 * the time limit or close wakes it, with lock_ guarding closed_ and the waiting answers.
 */
#include "app/command_line.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace qrv::app {

namespace {

constexpr std::string_view kCommands[] = {"list", "status", "apply", "export", "import"};
constexpr std::string_view kHandover = "--handover";

// The whole text must be a decimal number from 1 up. "2" gives 2, while "2x" stops before the end,
// "" and "+2" do not convert, "0" is below the bound and a number too big for int sets ec. On
// failure *out keeps its value.
bool readNumber(const std::string& text, int* out) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 1) return false;
  *out = v;
  return true;
}

}  // namespace

bool isCommandName(std::string_view word) {
  for (std::string_view c : kCommands) {
    if (word == c) return true;
  }
  return false;
}

namespace {

// The command's own flags; false when `w` is none of them.
bool readFlag(const std::string& w, CommandUse* use, CommandSide side) {
  // Each of these lines returns the true it assigns, so one statement sets the field and tells
  // parseCommand that the word is used up. use->command must be set before, since --with-keys and
  // --replace count only for their own command.
  if (w == "--json") return use->json = true;
  if (w == "--help" || w == "-h") return use->help = true;
  if (w == "--with-keys" && use->command == "export") return use->withKeys = true;
  if (w == "--replace" && use->command == "import") return use->replace = true;
  // On the client's side this word is not taken, so a user who types it gets the unknown option
  // error.
  if (w == kHandover && side == CommandSide::program) return use->handover = true;
  return false;
}

// The plain words: apply's name, the FILE of export and import (on the program's side
// import's document and export nothing).
bool readPlain(const std::vector<std::string>& plain, CommandUse* use, std::string* error) {
  const std::string& c = use->command;
  const bool takesFile = c == "export" || c == "import";
  // In handover mode import brings one plain word, its document, and export none. The branch
  // returns before the FILE checks, so use->file stays empty.
  if (takesFile && use->handover) {
    const size_t wanted = c == "import" ? 1 : 0;
    if (plain.size() != wanted) {
      *error = c + " from the command line came without its profiles";
      return false;
    }
    if (wanted == 1) use->document = plain[0];
    return true;
  }
  if (takesFile && plain.size() != 1) {
    *error = plain.empty() ? c + " needs a FILE" : c + " takes one FILE";
    return false;
  }
  if (c == "apply" && plain.size() != 1) {
    *error = plain.empty() ? "apply needs a profile name" : "apply takes one profile name";
    return false;
  }
  // Only list and status can fail here; `status foo` is refused with foo named.
  if (!takesFile && c != "apply" && !plain.empty()) {
    *error = c + " takes no argument '" + plain[0] + "'";
    return false;
  }
  // The counts were checked above, so plain[0] exists in both cases.
  if (c == "apply") use->name = plain[0];
  if (takesFile) use->file = plain[0];
  return true;
}

}  // namespace

bool parseCommand(const std::vector<std::string>& words, CommandUse* use, std::string* error, CommandSide side) {
  *use = CommandUse{};
  if (words.empty() || !isCommandName(words[0])) {
    *error = words.empty() ? "no command given" : "unknown command '" + words[0] + "'";
    return false;
  }
  use->command = words[0];
  const bool takesAdapter = use->command == "list" || use->command == "apply";
  std::vector<std::string> plain;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The order of the tests matters: flags, then --adapter, then the leading dash, and what is
    // left is plain. Once --handover has been read a dash no longer makes an option, so a document
    // that begins with one still arrives as a plain word. A lone "-" is plain on either side.
    if (readFlag(w, use, side)) continue;
    if (w == "--adapter" && takesAdapter) {
      int n = 0;
      if (i + 1 >= words.size() || !readNumber(words[i + 1], &n)) {
        *error = "--adapter needs an adapter number (1, 2, ... as `status` shows them)";
        return false;
      }
      use->adapter = n;
      // The number belongs to --adapter; without the skip `list --adapter 2` would also count 2 as
      // a plain word.
      ++i;
    } else if (w.size() > 1 && w[0] == '-' && !use->handover) {
      *error = "unknown option '" + w + "' for " + use->command;
      return false;
    } else {
      plain.push_back(w);
    }
  }
  // Help goes ahead of the argument checks, so `apply --help` passes without a name. An unknown
  // option has already failed in the loop, wherever --help stands.
  if (use->help) return true;
  if (side == CommandSide::program && (use->command == "export" || use->command == "import") && !use->handover) {
    *error = use->command + " needs the command line's side: the running program never opens a FILE";
    return false;
  }
  return readPlain(plain, use, error);
}

std::vector<std::string> handoverWords(const CommandUse& use, const std::string& document) {
  // --handover comes ahead of the document because parseCommand reads from left to right and must
  // know the mode before it meets a word with a leading dash.
  std::vector<std::string> words{use.command, std::string(kHandover)};
  if (use.json) words.emplace_back("--json");
  if (use.withKeys) words.emplace_back("--with-keys");
  if (use.replace) words.emplace_back("--replace");
  if (use.command == "import") words.push_back(document);
  return words;
}

std::string commandUsage(std::string_view command) {
  const std::string common =
      "  --machine DIR  the machine directory (as for a run; the default is the same)\n"
      "  --json         print the answer as JSON (see docs/command-line.md)\n"
      "  --help         this text\n";
  if (command == "list") {
    return "usage: quorvane list [--adapter N] [--json]\n"
           "The stored profiles per adapter kind in switching order, with their marks.\n"
           "Works without a running program (the machine directory's store is read).\n"
           "  --adapter N    only the profiles of adapter N's kind (needs the running program)\n" +
           common;
  }
  if (command == "status") {
    return "usage: quorvane status [--json]\n"
           "Each adapter as the main page shows it, the profile in effect, the engine's mode\n"
           "and, for an adapter waiting to retry, the attempt and the seconds to it.\n" +
           common;
  }
  if (command == "apply") {
    return "usage: quorvane apply NAME [--adapter N] [--json]\n"
           "Applies profile NAME as the Apply button does and waits for the result;\n"
           "exit status 0 only on success, 1 when the apply failed.\n"
           "  --adapter N    the adapter to apply to (default: the one the main page shows)\n" +
           common;
  }
  if (command == "export") {
    return "usage: quorvane export FILE [--with-keys] [--json]\n"
           "Writes every stored profile to FILE (TOML, see docs/command-line.md).\n"
           "Works without a running program (the machine directory's store is read).\n"
           "  --with-keys    also the network keys, as plain text; FILE is then made\n"
           "                 readable by you alone (mode 0600)\n" +
           common;
  }
  if (command == "import") {
    return "usage: quorvane import FILE [--replace] [--json]\n"
           "Stores the profiles of FILE, all of them or none: every value is checked as\n"
           "the editor checks it and every problem is named with its line and key.\n"
           "Works without a running program (the store is written while no program runs).\n"
           "  --replace      replace a stored profile of the same name (default: keep it)\n" +
           common;
  }
  return "usage: quorvane COMMAND [OPTIONS]\n"
         "Commands:\n"
         "  list [--adapter N]         the stored profiles\n"
         "  status                     the adapters and the engine\n"
         "  apply NAME [--adapter N]   apply a profile\n"
         "  export FILE [--with-keys]  write the stored profiles to FILE\n"
         "  import FILE [--replace]    store the profiles of FILE\n"
         "Each takes --json, --help and --machine DIR. Exit status 2 for bad use or when\n"
         "status or apply find no running program.\n";
}

CommandAnswer badUse(const std::string& error, std::string_view command) {
  return CommandAnswer{kExitBadUse, "quorvane: " + error + "\n" + commandUsage(command)};
}

platform::FrameRules commandFrameRules() {
  platform::FrameRules rules;
  // The largest whole message is 9 header bytes and 1048576 of payload, 1048585 in all.
  rules.maxBytes = kFrameHeader + kMaxPayload;
  rules.length = [](std::string_view bytes) -> long {
    uint32_t length = 0;
    // The result counts the header too: a payload of 20 bytes gives 29. Fewer than 9 bytes give 0,
    // and a header that is refused gives -1.
    switch (readHeader(bytes, &length)) {
      case FrameError::none: return static_cast<long>(kFrameHeader + length);
      case FrameError::incomplete: return 0;
      default: return -1;
    }
  };
  return rules;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the c < 0x20 test below
    // as a control character.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::optional<CommandAnswer> CommandGate::ask(const std::function<void(CommandReply)>& post,
                                              uint32_t timeoutMs) {
  struct Slot {
    std::optional<CommandAnswer> answer;
  };
  // Shared with the reply, which may come after this call has timed out and returned; it then
  // writes into a slot nobody reads, not into a dead stack frame.
  auto slot = std::make_shared<Slot>();
  {
    // The lock is let go before post runs, because the reply takes the same lock and would block
    // if post called it directly.
    std::lock_guard<std::mutex> g(lock_);
    if (closed_) return std::nullopt;
  }
  // The posted reply does not keep the gate alive. The gate must be owned by a shared_ptr, or
  // lock() finds nothing and the answer is dropped.
  std::weak_ptr<CommandGate> self = weak_from_this();
  post([self, slot](CommandAnswer answer) {
    const std::shared_ptr<CommandGate> gate = self.lock();
    if (!gate) return;
    std::lock_guard<std::mutex> g(gate->lock_);
    slot->answer = std::move(answer);
    gate->changed_.notify_all();
  });
  std::unique_lock<std::mutex> g(lock_);
  // The condition is tested before the first sleep, so a reply or a close that came before this
  // line is not missed.
  changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return closed_ || slot->answer.has_value(); });
  // An answer that arrived before the gate closed is still returned.
  return slot->answer;
}

void CommandGate::close() {
  std::lock_guard<std::mutex> g(lock_);
  closed_ = true;
  changed_.notify_all();
}

bool CommandGate::closed() const {
  std::lock_guard<std::mutex> g(lock_);
  return closed_;
}

std::string answerFrame(const std::string& request,
                        const std::function<std::optional<CommandAnswer>(const std::vector<std::string>&)>& ask) {
  std::string payload;
  size_t used = 0;
  std::vector<std::string> words;
  FrameError e = unframe(request, &payload, &used);
  // A request is exactly one frame; bytes after it make the whole request malformed.
  if (e == FrameError::none && used != request.size()) e = FrameError::malformed;
  if (e == FrameError::none) e = decodeRequest(payload, &words);
  CommandAnswer answer;
  if (e != FrameError::none) {
    answer = badUse(std::string("the program could not read the request: ") + frameErrorText(e), "");
  } else if (std::optional<CommandAnswer> a = ask(words)) {
    answer = std::move(*a);
  } else {
    answer = CommandAnswer{kExitFailed, "quorvane: the program gave no answer in time\n"};
  }
  // The 1 is the exit status byte that shares the payload with the text.
  if (answer.text.size() + 1 > kMaxPayload) {
    // The 64 bytes cut off leave room for the 52 of the note below and the status byte.
    answer.text.resize(kMaxPayload - 64);
    answer.text += "\n[cut: the answer was longer than a message allows]\n";
  }
  return frame(encodeAnswer(answer));
}


}  // namespace qrv::app
