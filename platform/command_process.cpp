/*
 * Joins an argument vector into one line for display.
 */
#include "platform/command_process.h"

namespace qrv::platform {

std::string commandLineText(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& arg : argv) {
    // An empty argument adds two quotes, so out is non-empty from the second argument on.
    if (!out.empty()) out += ' ';
    const bool quote = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
    if (!quote) {
      out += arg;
      continue;
    }
    out += '"';
    for (char c : arg) {
      if (c == '"') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace qrv::platform
