// Any bytes as what a client sends the running program: a frame is taken only whole and
// within its bounds, a request decodes only when its words fill the payload exactly, and
// what decodes encodes back to the same bytes.

#include "app/command_protocol.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qrv::app;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string payload;
  size_t used = 0;
  const FrameError framed = unframe(bytes, &payload, &used);
  if (framed == FrameError::none) {
    if (used > size || payload.size() > kMaxPayload || used != kFrameHeader + payload.size()) std::abort();
    if (frame(payload) != bytes.substr(0, used)) std::abort();
  }
  // The payload reader on its own, over the raw bytes too.
  for (std::string_view p : {std::string_view(payload), bytes}) {
    std::vector<std::string> words;
    if (decodeRequest(p, &words) == FrameError::none) {
      if (words.empty() || words.size() > kMaxWords) std::abort();
      if (encodeRequest(words) != p) std::abort();
    }
    CommandAnswer answer;
    if (decodeAnswer(p, &answer) == FrameError::none && encodeAnswer(answer) != p) std::abort();
  }
  return 0;
}
