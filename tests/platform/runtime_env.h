#pragma once
// Sets or clears an environment variable for one test and puts the old value back
// afterwards.

#include <stdlib.h>

#include <optional>
#include <string>

namespace qrv::platform::testing {

class ScopedEnv {
 public:
  /// Sets `name` to `value`, or clears it when `value` is empty.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    set(value.empty() ? std::nullopt : std::optional<std::string>(value));
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

/// The runtime directory of one test ($XDG_RUNTIME_DIR; empty clears it).
class RuntimeEnv : public ScopedEnv {
 public:
  explicit RuntimeEnv(const std::string& dir) : ScopedEnv("XDG_RUNTIME_DIR", dir) {}
};

}  // namespace qrv::platform::testing
