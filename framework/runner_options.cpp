/*
 * Splits a command line between the runner and the program it runs. One pass over argv fills a
 * local RunnerOptions and a list of arguments to keep. The caller's argc, argv and options are
 * written after the whole line has been accepted, so a failure part way changes none of them. The
 * usage text is separate from the parsing and has to be changed along with it.
 */
#include "framework/runner_options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qrv::framework {

namespace {

// Matches "--name" or "--name=value"; the value goes to `inlineValue`.
bool matches(const char* arg, const char* name, const char** inlineValue) {
  const size_t n = std::strlen(name);
  // An equal prefix is not yet a match: "--untilx" passes this test for "--until", then has 'x'
  // where the end or '=' must be, and is refused below.
  if (std::strncmp(arg, name, n) != 0) return false;
  if (arg[n] == '\0') {
    *inlineValue = nullptr;
    return true;
  }
  // For "--until=" the value is an empty string, not null, so takeValue reports it as missing
  // instead of using up the next argument.
  if (arg[n] == '=') {
    *inlineValue = arg + n + 1;
    return true;
  }
  return false;
}

bool parseSeconds(const char* text, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Refuses text without a number, trailing characters ("10s"), negatives and values above 1e9,
  // infinity included. Writing !(v >= 0) instead of v < 0 also refuses NaN, for which each
  // comparison is false.
  if (end == text || *end != '\0' || !(v >= 0) || v > 1e9) return false;
  *out = v;
  return true;
}

// The option's name without an inline value, for messages ("--until=x" -> "--until").
std::string optionName(const char* arg) {
  const char* eq = std::strchr(arg, '=');
  return eq ? std::string(arg, static_cast<size_t>(eq - arg)) : std::string(arg);
}

}  // namespace

std::string runnerOptionsUsage() {
  return "  --headless         run on Qt's offscreen platform and virtual time (no display needed)\n"
         "  --scenario FILE    the simulated notebook to run against (default: the built-in one)\n"
         "  --machine DIR      the machine directory: registry store, machine key, scenario state\n"
         "  --until SECONDS    end SECONDS after the windows exist (virtual seconds when headless,\n"
         "                     decimals allowed); a headless run without it ends 60 virtual\n"
         "                     seconds after the scenario's last timeline entry\n"
         "  --trace            print the trace on standard output\n"
         "  --screenshots DIR  write PNG pictures of the visible windows into DIR (made if missing)\n"
         "                     at the scenario's screenshot steps, or once at the end if none came\n"
         "  --help, -h         print this help and exit\n"
         "  --version          print the version and exit\n"
         "  --                 hand every later argument to the program\n"
         "A value follows as the next argument or after '=' (--until=10); a value that begins\n"
         "with '-' needs the '=' form.\n";
}

bool takeRunnerOptions(int& argc, char** argv, RunnerOptions* options, std::string* error) {
  RunnerOptions parsed;
  std::vector<char*> kept;
  if (argc > 0) kept.push_back(argv[0]);
  // Returns false so that a caller can report and leave in one statement; a null `error` drops the
  // message.
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = nullptr;
    // A value is the text after '=' or the next argument, which must not look like an
    // option: "--scenario --headless" lacks its file rather than naming one.
    auto takeValue = [&](const char* name, std::string* into) {
      if (!value) {
        if (i + 1 >= argc || argv[i + 1][0] == '-') return fail(std::string(name) + " needs a value");
        // Advances the outer loop's own index, so the value is not looked at again as an argument:
        // with "--until 10" at index 1, i becomes 2 and the loop goes on at 3.
        value = argv[++i];
      }
      if (*value == '\0') return fail(std::string(name) + " needs a value");
      *into = value;
      return true;
    };
    if (std::strcmp(arg, "--") == 0) {
      // The "--" itself is dropped; what follows is kept unread, even a second "--" or a runner
      // option's name.
      for (++i; i < argc; ++i) kept.push_back(argv[i]);
      break;
    }
    if (matches(arg, "--scenario", &value)) {
      if (!takeValue("--scenario", &parsed.scenario)) return false;
    } else if (matches(arg, "--machine", &value)) {
      if (!takeValue("--machine", &parsed.machineDir)) return false;
    } else if (matches(arg, "--screenshots", &value)) {
      if (!takeValue("--screenshots", &parsed.screenshotsDir)) return false;
    } else if (matches(arg, "--until", &value)) {
      std::string text;
      double seconds = 0;
      if (!takeValue("--until", &text)) return false;
      if (!parseSeconds(text.c_str(), &seconds)) return fail("--until needs a number of seconds, not '" + text + "'");
      parsed.untilSeconds = seconds;
    } else if (std::strcmp(arg, "--headless") == 0) {
      parsed.headless = true;
    } else if (std::strcmp(arg, "--trace") == 0) {
      parsed.trace = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      parsed.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      parsed.version = true;
    } else if (std::strncmp(arg, "--", 2) == 0) {
      // A flag written with a value ends up here, since the flags above are compared whole:
      // "--trace=1" gives the name "--trace" and the message that it takes no value.
      const std::string name = optionName(arg);
      const bool takesNoValue = name == "--headless" || name == "--trace" || name == "--help" || name == "--version";
      return fail(takesNoValue ? name + " takes no value" : "unknown option '" + name + "'");
    } else {
      kept.push_back(argv[i]);
    }
  }
  // The kept list is never longer than the old argv, so this stays within it. {"prog", "--trace",
  // "x"} becomes {"prog", "x", nullptr} with argc 2.
  for (size_t k = 0; k < kept.size(); ++k) argv[k] = kept[k];
  argc = static_cast<int>(kept.size());
  argv[argc] = nullptr;
  *options = std::move(parsed);
  return true;
}

}  // namespace qrv::framework
