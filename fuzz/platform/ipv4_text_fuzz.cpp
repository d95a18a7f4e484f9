// Any bytes as a dotted IPv4 text: what is accepted is four decimal numbers of one to
// three digits up to 255 and nothing else, and the address prints back to a text that
// reads as the same address.

#include "platform/ip_helper.h"

#include <cstdlib>
#include <string_view>

namespace {

// An independent reading: split at dots, each part 1-3 digits, value <= 255.
bool reference(std::string_view t, qrv::platform::Ipv4& out) {
  for (int i = 0; i < 4; ++i) {
    const size_t dot = i < 3 ? t.find('.') : t.size();
    if (dot == std::string_view::npos) return false;
    const std::string_view part = t.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
    unsigned v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 255) return false;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    t.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  return t.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = qrv::platform::ipv4FromText(text);
  qrv::platform::Ipv4 expected{};
  const bool ok = reference(text, expected);
  if (parsed.has_value() != ok) std::abort();
  if (ok && *parsed != expected) std::abort();
  if (ok && qrv::platform::ipv4FromText(qrv::platform::ipv4ToText(*parsed)) != parsed) std::abort();
  if (size >= 4) {
    const qrv::platform::Ipv4 any{data[0], data[1], data[2], data[3]};
    if (qrv::platform::ipv4FromText(qrv::platform::ipv4ToText(any)) != any) std::abort();
  }
  return 0;
}
