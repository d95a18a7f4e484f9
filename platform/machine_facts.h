#pragma once
// Facts about the machine the program asks for: administrator rights, the locale
// identifier, the system's major version, and the program's own path. The real
// implementation reads them from Linux; the simulated notebook may supply its own.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::platform {

/// Locale identifiers the program distinguishes.
inline constexpr uint32_t kLocaleKorean = 1042;
inline constexpr uint32_t kLocaleEnglishUs = 1033;

/// The machine-facts port. Implementations are thread-safe.
class MachineFacts {
 public:
  virtual ~MachineFacts() = default;
  /// Whether the program runs with administrator rights.
  virtual bool isAdministrator() const = 0;
  /// The system's default locale identifier: kLocaleKorean or kLocaleEnglishUs.
  virtual uint32_t localeId() const = 0;
  /// The system's major version number (5 for the system the program targets).
  virtual uint32_t osMajorVersion() const = 0;
  /// The program file's full path; empty when it cannot be found.
  virtual std::string programPath() const = 0;
};

/// The facts of the Linux machine the process runs on.
class RealMachineFacts : public MachineFacts {
 public:
  /// `osMajorVersion` is reported as the system's major version (no Linux counterpart).
  explicit RealMachineFacts(uint32_t osMajorVersion = 5) : osMajor_(osMajorVersion) {}

  /// True when the process runs as root or is in the group sudo, wheel or admin
  /// (effective or supplementary group).
  bool isAdministrator() const override;
  /// kLocaleKorean when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
  /// empty names a Korean locale, else kLocaleEnglishUs.
  uint32_t localeId() const override;
  uint32_t osMajorVersion() const override { return osMajor_; }
  /// From /proc/self/exe.
  std::string programPath() const override;

  /// The administrator rule for a process of effective user `euid` whose groups have
  /// the names `groupNames`.
  static bool administratorFrom(uid_t euid, const std::vector<std::string>& groupNames);
  /// The locale rule for the three variables (each may be null): the first non-empty
  /// one decides; it is Korean when it is "ko" or starts with "ko" followed by '_',
  /// '.' or '@' (so "kok", Konkani, is not).
  static uint32_t localeIdFrom(const char* lcAll, const char* lcMessages, const char* lang);

 private:
  uint32_t osMajor_;
};

}  // namespace qrv::platform
