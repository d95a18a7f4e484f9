/*
 * Checks and converts profile values without any stored state. The name and addressing checks
 * return the first problem found, so their order decides what a caller reports. Channels and
 * frequencies convert by a base for the band and a step of 5000 kHz per channel.
 */
#include "profiles/profile_checks.h"

#include "platform/registry_tree.h"
#include "profiles/registry_layout.h"

#include <algorithm>
#include <cctype>

namespace qrv::profiles {

namespace {
constexpr uint32_t kChannelsA[] = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};
constexpr uint32_t kChannelsBG[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr uint32_t kBaseA = 5000000;
constexpr uint32_t kBaseBG = 2407000;
constexpr uint32_t kChannelKHz = 5000;

bool isHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}
}  // namespace

NameProblem nameProblem(std::string_view name) {
  // Tested first, because the search for a non-space would also find nothing in an empty name and
  // call it onlySpaces.
  if (name.empty()) return NameProblem::empty;
  if (name.size() > kMaxNameBytes) return NameProblem::tooLong;
  if (name.find('\\') != std::string_view::npos) return NameProblem::backslash;
  if (name.find_first_not_of(' ') == std::string_view::npos) return NameProblem::onlySpaces;
  return NameProblem::none;
}

bool sameProfileName(std::string_view a, std::string_view b) { return platform::regtree::compareNames(a, b) == 0; }

std::span<const uint32_t> channelsOfBand(uint32_t band) {
  if (band == kBandA) return kChannelsA;
  return kChannelsBG;
}

bool knownBand(uint32_t band) { return band == kBandA || band == kBandB || band == kBandG; }

// The frequency alone picks the base: 2412000 is below 5000000, so (2412000 - 2407000) / 5000 = 1.
uint32_t channelOf(uint32_t kHz) { return kHz < kBaseA ? (kHz - kBaseBG) / kChannelKHz : (kHz - kBaseA) / kChannelKHz; }

// Channel 36 in band a gives 36 * 5000 + 5000000 = 5180000 kHz.
uint32_t frequencyOf(uint32_t channel, uint32_t band) {
  return channel * kChannelKHz + (band == kBandA ? kBaseA : kBaseBG);
}

bool keyIsEntered(uint32_t privacy, uint32_t auth, uint32_t encryption, uint32_t keyIndex) {
  // Open with WEP still uses an index; only Open with no encryption turns it off.
  const bool indexOn = !(auth == kAuthOpen && encryption == kEncryptionNone);
  return privacy == 1 && indexOn && keyIndex != kKeyIndexAuto;
}

bool keyIsGood(std::string_view key, uint32_t encryption) {
  if (key.empty()) return false;
  if (encryption != kEncryptionWep) return true;
  const size_t n = key.size();
  if (n == 5 || n == 13) return true;
  // Ten letters such as "helloworld" fail here, while "0123456789" passes.
  return (n == 10 || n == 26) && isHex(key);
}

TcpipProblem tcpipProblem(const Addressing& a) {
  if (!a.dhcpIp && (!a.ipGiven || !a.gatewayGiven)) return TcpipProblem::noAddress;
  if (a.dhcpIp && a.buildsAdhoc) return TcpipProblem::dhcpInAdhoc;
  // A fixed address gets this far only with its address and gateway given.
  if (a.dhcpDns && !a.dhcpIp) return TcpipProblem::dnsWithoutDhcp;
  if (!a.dhcpDns && !a.dns1Given) return TcpipProblem::noDns;
  return TcpipProblem::none;
}

}  // namespace qrv::profiles
