#pragma once
// Conversion of the previous version's profiles. The previous version kept its profiles
// under the same root key, one subkey each, in another layout and without `ProfileVer`;
// a subkey whose `ProfileVer` does not read "3.0" is one of them. The conversion reads
// each into a ProfileRecord and writes it back in the current layout under the same
// name, ordered after every profile there is, without `Switch` and `Printer`.
//
// The old layout, as far as the conversion reads it (numbers are 4-byte values, texts
// are read into a zeroed buffer one byte larger than their limit, so a value written
// without its NUL reads whole and a longer one cannot be read at all):
//   NAME                 nAutoIP, nAutoDNS (numbers: non-zero = by DHCP), IPAddress,
//                        SubNetMask, GateWay, PrimaryDNS, SecondaryDNS (dotted texts of
//                        at most 260 bytes), dwWirelessUse (number: 1 = wireless)
//   NAME\Wireless        Infra (number: non-zero = ad hoc), Privacy (number), SSID (text,
//                        32 bytes), dwKeyNum (number: the WEP key index from 0)
//   NAME\Wireless\ConfigurationN   Key (text, 32 bytes): key N, counted from 1
//
// Old profiles are bytes another program left: every value is read within its limit,
// and one that does not read takes its default. A wireless profile without its
// "Wireless" subkey or without an SSID cannot be converted and is deleted (it is
// reported, and the run goes on). Each replacement of an old key by its converted form
// is one registry transaction: a write that fails leaves the old profile as it was.
//
// User-interface thread: the prompt and the progress window are modal windows, and the
// conversion runs inside the progress window.

#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "profiles/profile_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::profiles {

/// Value and key names of the previous layout.
namespace old_value {
inline constexpr const char* kAutoIp = "nAutoIP";
inline constexpr const char* kAutoDns = "nAutoDNS";
inline constexpr const char* kIpAddress = "IPAddress";
inline constexpr const char* kSubnetMask = "SubNetMask";
inline constexpr const char* kGateway = "GateWay";
inline constexpr const char* kPrimaryDns = "PrimaryDNS";
inline constexpr const char* kSecondaryDns = "SecondaryDNS";
inline constexpr const char* kWirelessUse = "dwWirelessUse";
inline constexpr const char* kWirelessKey = "Wireless";
inline constexpr const char* kInfra = "Infra";
inline constexpr const char* kPrivacy = "Privacy";
inline constexpr const char* kSsid = "SSID";
inline constexpr const char* kKeyNumber = "dwKeyNum";
inline constexpr const char* kConfigurationKey = "Configuration";  ///< followed by the key number from 1
inline constexpr const char* kKeyText = "Key";
}  // namespace old_value

/// Byte limits of the old texts.
inline constexpr uint32_t kOldAddressBytes = 260;
inline constexpr uint32_t kOldSsidBytes = 32;
inline constexpr uint32_t kOldKeyBytes = 32;
/// WEP key indexes of the old layout run from 0 to 3.
inline constexpr uint32_t kOldKeyCount = 4;

/// A dotted address as the address field takes it: the text's first four pieces
/// between dots are the fields; a field keeps its first three digits (other characters
/// are dropped), is at most 255, and is 0 when it has no digit. In stored form (the
/// octets in dotted order).
uint32_t parseDottedAddress(std::string_view text);

/// Turns a dotted text into an address (stored form).
using AddressParser = std::function<uint32_t(std::string_view text)>;

/// How reading one old profile ended.
enum class OldRead {
  read,          ///< the record is filled
  noWirelessKey, ///< a wireless profile without its "Wireless" subkey: cannot be converted
  noSsid,        ///< a wireless profile whose SSID does not read: cannot be converted
  notOpened,     ///< the key does not open
};

/// Reads old profile `name` into `out` (an all-zero record named `name` first; order
/// left at 0) with the mapping: DHCP flags (nAutoIP 1 when missing; a missing nAutoDNS
/// turns both on), the addresses when not by DHCP, the wireless flag, and for a
/// wireless profile IBSS, band b, channel 11, Privacy and Encryption (WEP), Open
/// authentication, the SSID, the key index (dwKeyNum + 1) and the key text (a missing
/// index or one above 3, a missing key subkey or key text turns the key off).
OldRead readOldProfile(platform::Registry& registry, std::string_view name, const AddressParser& parse,
                       ProfileRecord& out);

/// The progress window as the conversion sees it.
class ConversionProgressView {
 public:
  virtual ~ConversionProgressView() = default;
  /// The bar runs from 0 to `count`.
  virtual void setRange(uint32_t count) = 0;
  /// The bar moves on by one.
  virtual void step() = 0;
  /// Parses a dotted address (the window's hidden address field).
  virtual uint32_t parseAddress(std::string_view text) = 0;
};

/// What one conversion run did.
struct ConversionReport {
  bool rootOpened = false;
  uint32_t oldCount = 0;                 ///< old profiles found by the first pass
  std::vector<std::string> converted;    ///< in enumeration order
  std::vector<std::string> deleted;      ///< could not be converted (no "Wireless" subkey, no SSID)
  std::vector<std::string> kept;         ///< the rewrite failed: the old profile is as it was
};

class ProfileConversion {
 public:
  /// The prompt's answer.
  struct Answer {
    bool yes = false;       ///< the user chose Yes
    bool neverAsk = false;  ///< "Never ask again until program exit" was ticked (with either answer)
  };

  struct Ports {
    platform::Registry& registry;
    /// Machine-scope protection of KeyData.
    const platform::DataProtection& protection;
    /// The pauses of the progress window (on the calling thread).
    platform::Clock& clock;
    /// Where the "profiles" lines go; may be null.
    platform::Trace* trace = nullptr;
    /// Shows the prompt modally and returns its answer; null answers No.
    std::function<Answer()> showPrompt;
    /// Shows the progress window modally; once it is open, it runs `work` over itself
    /// and closes. False when the window could not be made (the work has not run).
    std::function<bool(const std::function<void(ConversionProgressView&)>& work)> showProgress;
  };

  /// Pause after each profile and before the window closes.
  static constexpr uint32_t kStepPauseMs = 100;
  static constexpr uint32_t kClosePauseMs = 500;

  /// The ports' objects outlive the conversion.
  explicit ProfileConversion(Ports ports) : ports_(std::move(ports)) {}

  /// Asks the user whether to convert.
  Answer ask() const;

  /// Runs the conversion inside the progress window and reports what it did (an empty
  /// report when the window could not be made). The caller then shows the completion
  /// notice and reloads the list.
  ConversionReport run();

  /// The conversion itself, in one run over the root key's subkeys: every old profile
  /// present at the start is converted or deleted (a failed rewrite keeps it), the
  /// converted ones ordered after the largest order below 0x7F000000 of the current
  /// profiles, in enumeration order. `view` shows the progress and parses addresses.
  ConversionReport convertAll(ConversionProgressView& view);

 private:
  /// The first pass: how many old profiles there are and the largest order of the
  /// current ones.
  void survey(platform::HKEY root, uint32_t& oldCount, uint32_t& largestOrder) const;
  /// Replaces old key `name` by `record` in the current layout, in one transaction.
  bool replace(platform::HKEY root, const ProfileRecord& record) const;
  void trace(const std::string& line) const;

  Ports ports_;
};

}  // namespace qrv::profiles
