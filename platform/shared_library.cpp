/*
 * Maps a program-side library name to a Linux file name and opens it, trying the program's folder
 * before the loader's own search. An object exists only after a successful dlopen, so the
 * destructor and symbol() can rely on a non-null handle.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace qrv::platform {

std::string SharedLibrary::linuxFileName(std::string_view fileName) {
  std::string base;
  for (char c : fileName) base += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // "TunnelUX.DLL" is lowered, loses its suffix and ends as "libtunnelux.so". A bare ".dll" is too
  // short to be cut, so its dot gets it refused below.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0) base.resize(base.size() - 4);
  // The explicit length 4 keeps the NUL in the set of refused characters.
  if (base.empty() || base.find_first_of(std::string_view("/\\.\0", 4)) != std::string::npos) return {};
  return "lib" + base + ".so";
}

std::unique_ptr<SharedLibrary> SharedLibrary::load(std::string_view fileName, const std::string& programDir,
                                                   std::string* error) {
  std::string file = linuxFileName(fileName);
  if (file.empty()) {
    if (error) *error = "not a library file name";
    return nullptr;
  }
  if (!programDir.empty()) {
    std::string beside = programDir + "/" + file;
    struct stat st {};
    if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (void* h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        return std::unique_ptr<SharedLibrary>(new SharedLibrary(h, beside));
      }
    }
  }
  if (void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(h, file));
  }
  if (error) {
    const char* why = ::dlerror();
    *error = why ? why : "not found";
  }
  return nullptr;
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::symbol(const char* name) const {
  ::dlerror();
  return ::dlsym(handle_, name);
}

}  // namespace qrv::platform
