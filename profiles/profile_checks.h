#pragma once
// The rules a profile's values must meet before it is stored, shared by the editor's
// pages and the importer of profile files: the name (a key name), the band's channels,
// the key and the TCP/IP addressing. No windows here; each caller words the problem
// its own way (a message box, a line of a file).

#include <cstdint>
#include <span>
#include <string_view>

namespace qrv::profiles {

/// Longest network name, key text and printer name in bytes.
inline constexpr size_t kMaxSsidBytes = 32;
inline constexpr size_t kMaxKeyBytes = 31;
inline constexpr size_t kMaxPrinterBytes = 511;

/// Values of Auth and Encryption the editor offers.
inline constexpr uint32_t kAuthOpen = 0;
inline constexpr uint32_t kEncryptionNone = 0;
inline constexpr uint32_t kEncryptionWep = 1;
/// Key index 0: automatic, no key typed with the profile.
inline constexpr uint32_t kKeyIndexAuto = 0;
inline constexpr uint32_t kLastKeyIndex = 4;

/// What is wrong with a profile name, if anything.
enum class NameProblem {
  none,
  empty,
  tooLong,     ///< more than kMaxNameBytes bytes
  backslash,   ///< it would change the registry path
  onlySpaces,  ///< it names nothing a user can see
};
NameProblem nameProblem(std::string_view name);
/// Whether two profile names name the same profile: the registry compares key names
/// without regard to ASCII letter case.
bool sameProfileName(std::string_view a, std::string_view b);

/// The channels a band's profile may use (802.11a: 36 ... 161; b and g: 1 to 14).
std::span<const uint32_t> channelsOfBand(uint32_t band);
/// Whether `band` is one of the stored band values (b, a, g).
bool knownBand(uint32_t band);
/// A DSConfig frequency's channel number, and a channel's frequency in `band`.
uint32_t channelOf(uint32_t kHz);
uint32_t frequencyOf(uint32_t channel, uint32_t band);

/// Whether the key is typed with the profile: a key is used, it is not Open without
/// encryption, and the index is not automatic (the editor's key edits are enabled).
bool keyIsEntered(uint32_t privacy, uint32_t auth, uint32_t encryption, uint32_t keyIndex);
/// An empty key is bad; a WEP key is 5 or 13 characters, or 10 or 26 hexadecimal
/// digits; with any other encryption every non-empty key is good.
bool keyIsGood(std::string_view key, uint32_t encryption);

/// What is wrong with a profile's addressing, if anything. `*Given` tells whether the
/// address was filled in at all.
enum class TcpipProblem {
  none,
  noAddress,       ///< a fixed address needs the address and the gateway
  dhcpInAdhoc,     ///< a profile that builds its own ad hoc network has no DHCP server
  dnsWithoutDhcp,  ///< DNS servers come by DHCP only when the address does
  noDns,           ///< fixed DNS needs the first server
};
struct Addressing {
  bool dhcpIp = true;
  bool dhcpDns = true;
  bool ipGiven = false;
  bool gatewayGiven = false;
  bool dns1Given = false;
  bool buildsAdhoc = false;  ///< a wireless profile with ConstructAdhoc 1
};
TcpipProblem tcpipProblem(const Addressing& a);

}  // namespace qrv::profiles
