/*
 * Answers questions about the Linux machine by gathering raw facts from system calls and the
 * environment, then handing them to static rules that take plain values and touch no system state.
 */
#include "platform/machine_facts.h"

#include <grp.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace qrv::platform {

namespace {

// Names of the groups of the calling process (effective and supplementary).
std::vector<std::string> processGroupNames() {
  std::vector<gid_t> gids;
  // The first call only asks for the number of groups, the second fills the list; a failed second
  // call leaves it empty.
  int n = ::getgroups(0, nullptr);
  if (n > 0) {
    gids.resize(static_cast<size_t>(n));
    n = ::getgroups(n, gids.data());
    gids.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  // POSIX leaves open whether getgroups includes the effective group, so it is added; a duplicate
  // does no harm.
  gids.push_back(::getegid());
  std::vector<std::string> names;
  std::vector<char> buf(16384);
  for (gid_t gid : gids) {
    struct group gr {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found && found->gr_name) {
      names.emplace_back(found->gr_name);
    }
  }
  return names;
}

}  // namespace

bool RealMachineFacts::administratorFrom(uid_t euid, const std::vector<std::string>& groupNames) {
  if (euid == 0) return true;
  for (const auto& g : groupNames) {
    if (g == "sudo" || g == "wheel" || g == "admin") return true;
  }
  return false;
}

uint32_t RealMachineFacts::localeIdFrom(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* v : {lcAll, lcMessages, lang}) {
    if (!v || !*v) continue;
    std::string_view s(v);
    bool korean = s.size() >= 2 && s.substr(0, 2) == "ko" && (s.size() == 2 || s[2] == '_' || s[2] == '.' || s[2] == '@');
    // The first non-empty variable settles it: LC_ALL=C with LANG=ko_KR gives English.
    return korean ? kLocaleKorean : kLocaleEnglishUs;
  }
  return kLocaleEnglishUs;
}

bool RealMachineFacts::isAdministrator() const { return administratorFrom(::geteuid(), processGroupNames()); }

uint32_t RealMachineFacts::localeId() const {
  return localeIdFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string RealMachineFacts::programPath() const {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // readlink adds no terminator and cuts silently, so a full buffer may hold a shortened path and
  // counts as failure.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace qrv::platform
