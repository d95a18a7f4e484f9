/*
 * Packs and unpacks the messages between command line and running program. A sender encodes a
 * request or an answer into a payload and wraps it with frame; a receiver goes the other way,
 * unframe first and then the matching decoder. Decoders check every length against the bytes
 * really present before they read, and report trouble as a FrameError.
 */
#include "app/command_protocol.h"

#include <cstring>

namespace qrv::app {

namespace {

void putWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must have checked that four bytes follow `at`. Going through uint8_t keeps bytes from
// 0x80 up from being sign-extended into the higher bits. Bytes 2C 01 00 00 give 0x2C + 0x100 =
// 300.
uint32_t getWord(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

const char* frameErrorText(FrameError e) {
  switch (e) {
    case FrameError::none: return "ok";
    case FrameError::incomplete: return "the message ended early";
    case FrameError::badMagic: return "not a Quorvane message";
    case FrameError::badVersion: return "a message of another protocol version";
    case FrameError::tooLong: return "a message longer than allowed";
    case FrameError::malformed: return "a malformed message";
  }
  return "?";
}

std::string frame(std::string_view payload) {
  std::string out(kFrameMagic, sizeof kFrameMagic);
  out.push_back(static_cast<char>(kProtocolVersion));
  putWord(out, static_cast<uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

FrameError readHeader(std::string_view bytes, uint32_t* payloadLength) {
  // An empty view may have a null data pointer, which memcmp must not be given.
  if (bytes.empty()) return FrameError::incomplete;
  if (bytes.size() < kFrameHeader) {
    // A wrong start is told as soon as it shows.
    if (std::memcmp(bytes.data(), kFrameMagic, std::min(bytes.size(), sizeof kFrameMagic)) != 0) {
      return FrameError::badMagic;
    }
    return FrameError::incomplete;
  }
  if (std::memcmp(bytes.data(), kFrameMagic, sizeof kFrameMagic) != 0) return FrameError::badMagic;
  // The version is byte 4, right after the magic, and the length fills bytes 5 to 8.
  // `*payloadLength` is written only when all checks pass.
  if (static_cast<uint8_t>(bytes[4]) != kProtocolVersion) return FrameError::badVersion;
  const uint32_t length = getWord(bytes, 5);
  if (length > kMaxPayload) return FrameError::tooLong;
  *payloadLength = length;
  return FrameError::none;
}

FrameError unframe(std::string_view bytes, std::string* payload, size_t* used) {
  uint32_t length = 0;
  if (const FrameError e = readHeader(bytes, &length); e != FrameError::none) return e;
  // Cannot wrap below zero, since readHeader succeeds only with at least kFrameHeader bytes.
  if (bytes.size() - kFrameHeader < length) return FrameError::incomplete;
  payload->assign(bytes.substr(kFrameHeader, length));
  *used = kFrameHeader + length;
  return FrameError::none;
}

std::string encodeRequest(const std::vector<std::string>& words) {
  std::string out;
  putWord(out, static_cast<uint32_t>(words.size()));
  for (const std::string& w : words) {
    putWord(out, static_cast<uint32_t>(w.size()));
    out.append(w);
  }
  return out;
}

FrameError decodeRequest(std::string_view payload, std::vector<std::string>* words) {
  words->clear();
  if (payload.size() < 4) return FrameError::malformed;
  const uint32_t count = getWord(payload, 0);
  if (count == 0 || count > kMaxWords) return FrameError::malformed;
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // `at` never passes the payload's end, so the subtraction cannot wrap, and comparing what is
    // left avoids adding an untested length to `at`. The single word `status` takes 4 + 4 + 6 = 14
    // bytes. On an error, words already read remain in `words`.
    if (payload.size() - at < 4) return FrameError::malformed;
    const uint32_t length = getWord(payload, at);
    at += 4;
    if (payload.size() - at < length) return FrameError::malformed;
    words->emplace_back(payload.substr(at, length));
    at += length;
  }
  if (at != payload.size()) return FrameError::malformed;  // nothing may follow the last word
  return FrameError::none;
}

std::string encodeAnswer(const CommandAnswer& answer) {
  std::string out(1, static_cast<char>(answer.exitStatus));
  out.append(answer.text);
  return out;
}

FrameError decodeAnswer(std::string_view payload, CommandAnswer* answer) {
  // The status byte is required; the text after it may be empty.
  if (payload.empty()) return FrameError::malformed;
  answer->exitStatus = static_cast<uint8_t>(payload[0]);
  answer->text.assign(payload.substr(1));
  return FrameError::none;
}

}  // namespace qrv::app
