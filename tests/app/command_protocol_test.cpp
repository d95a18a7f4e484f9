// The command frames: what goes out comes back whole, a frame cut anywhere is
// incomplete (never taken, never an error that drops the connection early), and
// anything that is not a frame of this version or breaks its bounds is refused.

#include "app/command_protocol.h"

#include <gtest/gtest.h>

namespace qrv::app {
namespace {

// Sends words and answers through encoding, framing and back, then gives the decoders bytes built
// by hand. unframe checks the header, hands over the payload and reports how many bytes the frame
// took; decodeRequest and decodeAnswer work on that payload alone. The hand-built counts and
// lengths are written low byte first, so 10 becomes 0A 00 00 00, and can promise more than the
// bytes behind them hold.
std::string word32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

TEST(CommandProtocol, RequestsAndAnswersComeBackWholeAndCutFramesAreIncomplete) {
  // The empty word and the zero byte show that words travel by length, not by terminator; the
  // explicit 3 keeps the string from ending at that zero.
  const std::vector<std::string> words = {"apply", "Caf\xc3\xa9 \"2\"", "", std::string("a\0b", 3), "--adapter", "1"};
  const std::string bytes = frame(encodeRequest(words)) + "next";
  std::string payload;
  size_t used = 0;
  ASSERT_EQ(unframe(bytes, &payload, &used), FrameError::none);
  EXPECT_EQ(used, bytes.size() - 4) << "a frame takes its own bytes only";
  std::vector<std::string> back;
  ASSERT_EQ(decodeRequest(payload, &back), FrameError::none);
  EXPECT_EQ(back, words);
  for (size_t cut = 0; cut < used; ++cut) {
    EXPECT_EQ(unframe(std::string_view(bytes).substr(0, cut), &payload, &used), FrameError::incomplete) << cut;
    // The loop bound is also the variable unframe may write to, so it is restored before the next
    // cut is tested.
    used = bytes.size() - 4;
  }
  CommandAnswer answer{3, "line one\nline two\n"};
  ASSERT_EQ(unframe(frame(encodeAnswer(answer)), &payload, &used), FrameError::none);
  CommandAnswer read;
  ASSERT_EQ(decodeAnswer(payload, &read), FrameError::none);
  EXPECT_EQ(read.exitStatus, 3);
  EXPECT_EQ(read.text, answer.text);
}

// A header alone decides these cases: one byte over the limit is refused before any payload
// arrives, while exactly the limit is incomplete. The length 0xFFFFFFFF also catches a 32-bit sum
// with the header size, which would wrap to a small number.
TEST(CommandProtocol, ForeignOrOversizedFramesAreRefused) {
  const std::string good = frame("x");
  std::string otherVersion = good;
  otherVersion[4] = static_cast<char>(kProtocolVersion + 1);
  const struct {
    std::string bytes;
    FrameError error;
  } cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", FrameError::badMagic},
      {"QX", FrameError::badMagic},  // told before the header is all there
      {otherVersion, FrameError::badVersion},
      {std::string("QRVC\x01", 5) + word32(kMaxPayload + 1), FrameError::tooLong},
      {std::string("QRVC\x01", 5) + word32(0xFFFFFFFF), FrameError::tooLong},
  };
  for (const auto& c : cases) {
    std::string payload;
    size_t used = 0;
    EXPECT_EQ(unframe(c.bytes, &payload, &used), c.error) << frameErrorText(c.error);
  }
  std::string payload;
  size_t used = 0;
  EXPECT_EQ(unframe(std::string("QRVC\x01", 5) + word32(kMaxPayload), &payload, &used), FrameError::incomplete)
      << "the largest payload allowed is waited for";
}

// A request is a word count, then a length and the bytes for each word. The row with a length of
// 10 has only the five bytes of "short" behind it. The row with too many words supplies a zero
// length for each, so the count limit is what must refuse it.
TEST(CommandProtocol, MalformedRequestsAreRefused) {
  const struct {
    const char* what;
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"no words", word32(0)},
      {"too many words", word32(kMaxWords + 1) + std::string((kMaxWords + 1) * 4, '\0')},
      {"a word past the end", word32(1) + word32(10) + "short"},
      {"a count past the end", word32(2) + word32(1) + "a"},
      {"bytes after the last word", word32(1) + word32(1) + "ab"},
      {"a cut length", word32(1) + "\x01\x00"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"left over"};
    EXPECT_EQ(decodeRequest(c.payload, &words), FrameError::malformed) << c.what;
  }
  std::vector<std::string> words;
  // Four zero bytes make one empty word, so this is a complete request exactly at the limit, which
  // is still accepted.
  EXPECT_EQ(decodeRequest(word32(kMaxWords) + std::string(kMaxWords * 4, '\0'), &words), FrameError::none);
  EXPECT_EQ(words.size(), kMaxWords);
  CommandAnswer answer;
  EXPECT_EQ(decodeAnswer("", &answer), FrameError::malformed);
}

}  // namespace
}  // namespace qrv::app
