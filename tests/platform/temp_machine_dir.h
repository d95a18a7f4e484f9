#pragma once
// A fresh machine directory for one test, removed with everything in it afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace qrv::platform::testing {

class TempMachineDir {
 public:
  TempMachineDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrv-machine-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempMachineDir() {
    if (!path_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
  }
  TempMachineDir(const TempMachineDir&) = delete;
  TempMachineDir& operator=(const TempMachineDir&) = delete;

  /// The directory; empty if it could not be made.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qrv::platform::testing
