#include "framework/runner_options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qrv::framework {

namespace {

// Matches "--name" or "--name=value"; the value goes to `inlineValue`.
bool matches(const char* arg, const char* name, const char** inlineValue) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  if (arg[n] == '\0') {
    *inlineValue = nullptr;
    return true;
  }
  if (arg[n] == '=') {
    *inlineValue = arg + n + 1;
    return true;
  }
  return false;
}

bool parseSeconds(const char* text, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0) || v > 1e9) return false;
  *out = v;
  return true;
}

}  // namespace

bool takeRunnerOptions(int& argc, char** argv, RunnerOptions* options, std::string* error) {
  RunnerOptions parsed;
  std::vector<char*> kept;
  if (argc > 0) kept.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = nullptr;
    auto takeValue = [&](const char* name, std::string* into) {
      if (!value) {
        if (i + 1 >= argc) {
          if (error) *error = std::string(name) + " needs a value";
          return false;
        }
        value = argv[++i];
      }
      if (*value == '\0') {
        if (error) *error = std::string(name) + " needs a value";
        return false;
      }
      *into = value;
      return true;
    };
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
      if (!parseSeconds(text.c_str(), &seconds)) {
        if (error) *error = "--until needs a number of seconds, not '" + text + "'";
        return false;
      }
      parsed.untilSeconds = seconds;
    } else if (std::strcmp(arg, "--headless") == 0) {
      parsed.headless = true;
    } else if (std::strcmp(arg, "--trace") == 0) {
      parsed.trace = true;
    } else {
      kept.push_back(argv[i]);
    }
  }
  for (size_t k = 0; k < kept.size(); ++k) argv[k] = kept[k];
  argc = static_cast<int>(kept.size());
  argv[argc] = nullptr;
  *options = std::move(parsed);
  return true;
}

}  // namespace qrv::framework
