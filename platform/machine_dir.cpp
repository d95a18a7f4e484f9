#include "platform/machine_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qrv::platform {

namespace {

namespace fs = std::filesystem;

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Makes the directory `path` itself owner-only; its missing parents get the usual modes.
// False with errno set when it cannot be made; EEXIST when someone made it meanwhile.
bool makeOwnerOnly(const std::string& path) {
  fs::path dir = fs::path(path).lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();  // "a/b/" is "a/b"
  std::error_code ec;
  const fs::path parent = dir.parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (::mkdir(dir.c_str(), 0700) != 0) return false;
  return ::chmod(dir.c_str(), 0700) == 0;  // whatever the umask took away
}

// Why the existing `path` cannot serve, or empty when it can.
std::string refusal(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "the machine directory " + path + " cannot be read: " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "the machine directory " + path + " is not a directory";
  const bool ours = st.st_uid == ::geteuid();
  if ((st.st_mode & S_IWOTH) != 0 || (!ours && (st.st_mode & S_IWGRP) != 0)) {
    return "the machine directory " + path + " can be written by other users" +
           (ours ? std::string() : std::string(" and is not yours")) +
           ": name one that only you can write to";
  }
  return {};
}

}  // namespace

bool MachineDirectory::prepare(const std::string& path, std::string* why) {
  if (path.empty()) return fail(why, "no machine directory was named");
  if (makeOwnerOnly(path)) return true;
  if (errno != EEXIST) return fail(why, "the machine directory " + path + " cannot be made: " + std::strerror(errno));
  const std::string no = refusal(path);
  return no.empty() || fail(why, no);
}

}  // namespace qrv::platform
