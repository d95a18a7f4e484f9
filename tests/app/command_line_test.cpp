// The command words as both sides read them, and the frame rule the instance socket
// reads requests and answers by.

#include "app/command_line.h"

#include <gtest/gtest.h>

namespace qrv::app {
namespace {

// Feeds word lists to parseCommand and checks either the filled CommandUse or the error text; each
// refusal then goes on to badUse, which turns it into an answer with an exit status and the usage
// text. The frame rule is tried on prefixes and an altered copy of one encoded request, so the
// expected length comes from the encoder rather than a typed number. No program or socket is
// started.
TEST(CommandWords, GoodUsesAreRead) {
  struct Case {
    std::vector<std::string> words;
    std::string command, name;
    std::optional<int> adapter;
    bool json, help;
  };
  const Case cases[] = {
      {{"list"}, "list", "", std::nullopt, false, false},
      {{"list", "--adapter", "2", "--json"}, "list", "", 2, true, false},
      {{"status", "--json"}, "status", "", std::nullopt, true, false},
      {{"apply", "Office"}, "apply", "Office", std::nullopt, false, false},
      {{"apply", "--adapter", "1", "My Home"}, "apply", "My Home", 1, false, false},
      // Help wins over what else is missing.
      {{"apply", "--help"}, "apply", "", std::nullopt, false, true},
      {{"status", "-h"}, "status", "", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    // A fresh result for each row, so an adapter or flag set by one row cannot show up in the
    // next.
    CommandUse use;
    std::string error;
    // A refusal ends the whole test, because the fields compared below mean something only after a
    // successful parse.
    ASSERT_TRUE(parseCommand(c.words, &use, &error)) << error;
    EXPECT_EQ(use.command, c.command);
    EXPECT_EQ(use.name, c.name);
    EXPECT_EQ(use.adapter, c.adapter);
    EXPECT_EQ(use.json, c.json);
    EXPECT_EQ(use.help, c.help);
  }
}

TEST(CommandWords, BadUseIsRefusedWithItsReason) {
  struct Case {
    std::vector<std::string> words;
    const char* said;
  };
  const Case cases[] = {
      {{}, "no command"},
      {{"lsit"}, "unknown command 'lsit'"},
      {{"apply"}, "needs a profile name"},
      {{"apply", "A", "B"}, "one profile name"},
      {{"list", "extra"}, "takes no argument 'extra'"},
      {{"status", "--adapter", "1"}, "unknown option '--adapter'"},
      {{"list", "--adapter"}, "--adapter needs"},
      {{"list", "--adapter", "0"}, "--adapter needs"},
      {{"list", "--adapter", "2x"}, "--adapter needs"},
      {{"list", "--jason"}, "unknown option '--jason'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    CommandUse use;
    std::string error;
    EXPECT_FALSE(parseCommand(c.words, &use, &error));
    // A fragment is enough, so one text covers a missing number, 0 and 2x alike.
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // The empty list has no first word to read, so an empty command name is passed for it.
    const CommandAnswer answer = badUse(error, c.words.empty() ? "" : c.words[0]);
    EXPECT_EQ(answer.exitStatus, kExitBadUse);
    EXPECT_NE(answer.text.find("usage: quorvane"), std::string::npos);
  }
}

TEST(CommandWords, TheFrameRuleTellsLengthsFromTheHeaderAndRefusesStrangers) {
  // The rule answers 0 while more bytes are needed, the full frame length with its header once
  // that is known, and -1 for bytes to refuse.
  const platform::FrameRules rules = commandFrameRules();
  const std::string whole = frame(encodeRequest({"status", "--json"}));
  EXPECT_EQ(rules.length(""), 0);
  EXPECT_EQ(rules.length(whole.substr(0, kFrameHeader - 1)), 0) << "the header is not all there";
  EXPECT_EQ(rules.length(whole.substr(0, kFrameHeader)), static_cast<long>(whole.size()));
  EXPECT_EQ(rules.length("GET / HTTP/1.1"), -1);
  std::string otherVersion = whole;
  // Byte 4 holds the version, straight after the four magic bytes.
  otherVersion[4] = static_cast<char>(kProtocolVersion + 1);
  EXPECT_EQ(rules.length(otherVersion), -1);
  // With a smaller limit, a frame carrying the largest allowed payload could never be received
  // whole.
  EXPECT_GE(rules.maxBytes, kFrameHeader + kMaxPayload);
}

TEST(CommandWords, JsonStringsEscapeWhatJsonRequires) {
  EXPECT_EQ(jsonString("plain"), "\"plain\"");
  EXPECT_EQ(jsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
}

}  // namespace
}  // namespace qrv::app
