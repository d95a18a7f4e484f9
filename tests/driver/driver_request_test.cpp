// The request buffer's UTF-8 to UTF-16 conversion: well-formed names convert unit for
// unit, anything malformed is refused whole.

#include "driver/driver_request.h"

#include <gtest/gtest.h>

#include <string>

namespace qrv::driver {
namespace {

// Each sequence length is tried at both ends of its range, along with the neighbours of the
// surrogate block. A code point above U+FFFF becomes two units: U+10000 less 0x10000 is 0, which
// gives D800 DC00.
TEST(DriverRequestName, WellFormedUtf8ConvertsAtEveryLengthBoundary) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"\\DEVICE\\{AB}", u"\\DEVICE\\{AB}"},
      {"\x7f", u"\x007f"},
      {"\xc2\x80", u"\x0080"},               // smallest two-byte form
      {"\xdf\xbf", u"\x07ff"},               // largest two-byte form
      {"\xe0\xa0\x80", u"\x0800"},           // smallest three-byte form
      {"\xed\x9f\xbf", u"\xd7ff"},           // just below the surrogates
      {"\xee\x80\x80", u"\xe000"},           // just above them
      {"\xef\xbf\xbf", u"\xffff"},
      {"\xf0\x90\x80\x80", u"\xd800\xdc00"}, // U+10000, smallest four-byte form
      {"\xf4\x8f\xbf\xbf", u"\xdbff\xdfff"}, // U+10FFFF, the last code point
      {"\xeb\xac\xb4\xec\x84\xa0 LAN", u"\xbb34\xc120 LAN"},
  };
  for (const Case& c : cases) {
    // Old content shows that the result is replaced, not appended to; the empty name has to clear
    // it.
    std::u16string out = u"stale";
    EXPECT_TRUE(DriverRequest::toUtf16le(c.utf8, out)) << "case " << (&c - cases);
    EXPECT_EQ(out, c.utf16) << "case " << (&c - cases);
  }
}

// An overlong form spells a character in more bytes than it needs: C0 AF decodes to 2F, a slash.
// Accepting it would give one name several spellings. Surrogates, values past U+10FFFF and
// sequences cut short are refused as well.
TEST(DriverRequestName, MalformedUtf8IsRefused) {
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"\x80", "a continuation byte with no lead"},
      {"ab\xbf", "a stray continuation byte after text"},
      {"\xc0\x80", "overlong NUL"},
      {"\xc0\xaf", "overlong slash"},
      {"\xc1\xbf", "overlong two-byte form"},
      {"\xe0\x80\xaf", "overlong three-byte form"},
      {"\xe0\x9f\xbf", "overlong U+07FF in three bytes"},
      {"\xf0\x80\x80\xaf", "overlong four-byte form"},
      {"\xf0\x8f\xbf\xbf", "overlong U+FFFF in four bytes"},
      {"\xed\xa0\x80", "high surrogate D800"},
      {"\xed\xbf\xbf", "low surrogate DFFF"},
      {"\xed\xa0\xbd\xed\xb8\x80", "a surrogate pair written as two sequences"},
      {"\xf4\x90\x80\x80", "U+110000, past the last code point"},
      {"\xf5\x80\x80\x80", "lead byte F5"},
      {"\xf8\x88\x80\x80\x80", "five-byte form"},
      {"\xfe", "FE"},
      {"\xff", "FF"},
      {"\xc3", "two-byte form cut short"},
      {"\xe2\x82", "three-byte form cut short"},
      {"\xf0\x9f\x98", "four-byte form cut short"},
      {"\xe2\x28\xa1", "a continuation byte replaced by ASCII"},
      {"ok\xc3(", "a lead byte followed by ASCII"},
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    EXPECT_FALSE(DriverRequest::toUtf16le(c.bytes, out)) << c.why;
    // A refusal empties the output. The text "ab" before a stray byte must not survive as a
    // shorter, valid-looking name.
    EXPECT_TRUE(out.empty()) << c.why;
  }
}

TEST(DriverRequestName, AMalformedNameFillsNoRequest) {
  // A fill value other than zero makes any write visible, including one that clears a field.
  std::string buffer(DriverRequest::kSize, '\x55');
  // A view of the string's own memory, so comparing the string shows what fill() wrote.
  std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
  // The prefix of this name is well formed, so the unchanged buffer shows that the conversion is
  // finished before the first byte is written.
  EXPECT_FALSE(DriverRequest::fill(bytes, "\\DEVICE\\\xc0\xaf", {}, 0));
  EXPECT_EQ(buffer, std::string(DriverRequest::kSize, '\x55')) << "the buffer is left as it was";
  // 128 units fit; a four-byte character counts two of them.
  EXPECT_TRUE(DriverRequest::fill(bytes, std::string(126, 'x') + "\xf0\x90\x80\x80", {}, 0));
  // 126 units plus a surrogate pair make 128, which is 256 bytes and fills the name area exactly.
  EXPECT_EQ(DriverRequest::readDword(bytes, DriverRequest::kNameLengthOffset), 256u);
  // One more character makes 129 units, although the text has just 128 characters: the limit
  // counts units.
  EXPECT_FALSE(DriverRequest::fill(bytes, std::string(127, 'x') + "\xf0\x90\x80\x80", {}, 0));
}

}  // namespace
}  // namespace qrv::driver
