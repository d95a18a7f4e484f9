#pragma once
// The frames the command line and the running program exchange over the instance
// socket. A frame is the magic "QRVC", a version byte, the payload's length as four
// bytes (least significant first) and the payload; a payload longer than kMaxPayload
// is refused on both sides. A request's payload is the command's words (count, then
// each word's length and bytes, lengths as four bytes); an answer's payload is the
// exit status byte and the text to print.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::app {

inline constexpr char kFrameMagic[4] = {'Q', 'R', 'V', 'C'};
inline constexpr uint8_t kProtocolVersion = 1;
inline constexpr size_t kFrameHeader = 9;
/// Room for a long profile list or status as JSON; far above what a request needs.
inline constexpr uint32_t kMaxPayload = 1u << 20;
/// A request names at most this many words.
inline constexpr uint32_t kMaxWords = 64;

/// What the running program answers.
struct CommandAnswer {
  uint8_t exitStatus = 0;
  std::string text;
};

/// Why a frame or payload was not taken.
enum class FrameError { none, incomplete, badMagic, badVersion, tooLong, malformed };
const char* frameErrorText(FrameError e);

/// The frame around `payload` (which must not exceed kMaxPayload).
std::string frame(std::string_view payload);

/// Reads the header at the start of `bytes`: the payload's length, or the error
/// (incomplete while fewer than kFrameHeader bytes are there).
FrameError readHeader(std::string_view bytes, uint32_t* payloadLength);

/// Takes one whole frame from `bytes`: its payload in `*payload`, and in `*used` how
/// many bytes it took. `incomplete` while the frame has not all arrived.
FrameError unframe(std::string_view bytes, std::string* payload, size_t* used);

std::string encodeRequest(const std::vector<std::string>& words);
FrameError decodeRequest(std::string_view payload, std::vector<std::string>* words);

std::string encodeAnswer(const CommandAnswer& answer);
FrameError decodeAnswer(std::string_view payload, CommandAnswer* answer);

}  // namespace qrv::app
