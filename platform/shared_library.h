#pragma once
// Loading a shared library by the file name the program knows it by ("tunnelux.dll"),
// looking up its entry points, and unloading it.

#include <memory>
#include <string>
#include <string_view>

namespace qrv::platform {

class SharedLibrary {
 public:
  /// The Linux file name for a library file name: "x.dll" (suffix in any case) or "x"
  /// becomes "libx.so", with ASCII letters lowered because the program's names are
  /// case-blind and our libraries are lower case. Empty for a name that is not a bare
  /// library name: empty, holding '/', '\\' or NUL, or with another extension.
  static std::string linuxFileName(std::string_view fileName);

  /// Loads `fileName` (see linuxFileName): first from `programDir` (the folder of the
  /// program file; skipped when empty), then through the system's usual search. Null
  /// on failure, with the reason in `*error` when given. The caller owns the library.
  static std::unique_ptr<SharedLibrary> load(std::string_view fileName, const std::string& programDir,
                                             std::string* error = nullptr);

  /// Unloads the library; symbols taken from it must no longer be used.
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  /// The address of the exported symbol `name`, or null when there is none.
  void* symbol(const char* name) const;

  /// The path the library was loaded from (as given to the loader).
  const std::string& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

}  // namespace qrv::platform
