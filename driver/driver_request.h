#pragma once
// The request buffer shared by every call to the NdisQrv driver and its control codes.
// One little-endian buffer is both input and output:
//   offset   0: adapter name, 256 bytes of UTF-16LE, no terminator
//   offset 256: name length in bytes (0 addresses the driver itself)
//   offset 260: data length (the driver writes back its reply's length)
//   offset 264: data area, 32768 bytes (OID requests: the 4-byte OID, then the value)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace qrv::driver {

// CTL_CODE(FILE_DEVICE_NETWORK, function, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)
inline constexpr uint32_t kQueryOid = 0x12C804;
inline constexpr uint32_t kQueryBinding = 0x12C80C;
inline constexpr uint32_t kSetOid = 0x12C814;
inline constexpr uint32_t kRegisterEvents = 0x12C818;
inline constexpr uint32_t kQueryWpaSupport = 0x12C81C;
inline constexpr uint32_t kFetchIndications = 0x12C820;
inline constexpr uint32_t kQueryRadioState = 0x12C824;
inline constexpr uint32_t kBeginFrames = 0x12C82C;
inline constexpr uint32_t kEndFrames = 0x12C830;
inline constexpr uint32_t kQueryVersion = 0x12C834;

/// The request buffer's layout.
struct DriverRequest {
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kNameBytes = 256;
  static constexpr size_t kMaxNameChars = kNameBytes / 2;
  static constexpr size_t kNameLengthOffset = 256;
  static constexpr size_t kDataLengthOffset = 260;
  static constexpr size_t kDataOffset = 264;
  static constexpr size_t kDataBytes = 32768;
  static constexpr size_t kSize = kDataOffset + kDataBytes;  // 33032

  /// Fills `buffer` (kSize bytes) for one request: the adapter name (empty: the driver),
  /// the payload at the data start, the rest of the data area zero, and `dataLength`.
  /// False when the name has more than 128 UTF-16 units or the payload does not fit.
  static bool fill(std::span<uint8_t> buffer, std::string_view adapterName,
                   std::span<const uint8_t> payload, uint32_t dataLength);

  /// The UTF-16 form of a UTF-8 name. False, with `out` empty, on anything but
  /// well-formed UTF-8: stray continuation bytes, truncated sequences, overlong forms
  /// (C0 80), encoded surrogates (ED A0 80) and values past U+10FFFF.
  static bool toUtf16le(std::string_view utf8, std::u16string& out);

  static uint32_t readDword(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t v = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
    return v;  // the buffer is little-endian, like the machines we run on
  }
  static void writeDword(std::span<uint8_t> bytes, size_t offset, uint32_t v) {
    if (offset + 4 <= bytes.size()) std::memcpy(bytes.data() + offset, &v, 4);
  }
};

static_assert(DriverRequest::kSize == 33032);

}  // namespace qrv::driver
