#include "tomlread/toml_guard.h"

#include <vector>

namespace qrv::tomlread {

namespace {

// What the lexer expects at the current character.
enum class State { LineStart, Key, BareKey, AfterKey, Value, BareValue, AfterValue };
// What the key being read belongs to.
enum class KeyUse { Pair, Header, ArrayHeader };
// An open array or inline table.
enum class Frame : uint8_t { Array, InlineTable };

// How deep arrays and inline tables may nest (as deep as the library reads them).
constexpr size_t kMaxNesting = 255;

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBareKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-';
}
constexpr const char* kUnclosed = "a string without its end on its line";

// Numbers, booleans, dates and times, inf and nan.
bool isBareValueChar(char c) { return isBareKeyChar(c) || c == '+' || c == '.' || c == ':'; }

// Digits of `base` with single underscores between them (1_000).
bool isDigits(std::string_view s, int base) {
  auto digit = [base](char c) {
    if (base == 16) return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return c >= '0' && c < static_cast<char>('0' + base);
  };
  if (s.empty() || !digit(s.front()) || !digit(s.back())) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '_' ? s[i - 1] == '_' : !digit(s[i])) return false;
  }
  return true;
}

bool isFixedDigits(std::string_view s, std::string_view shape) {  // shape: 'd' a digit, else itself
  if (s.size() != shape.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? !isDigit(s[i]) : s[i] != shape[i]) return false;
  }
  return true;
}

std::string_view withoutSign(std::string_view s) {
  return !s.empty() && (s[0] == '+' || s[0] == '-') ? s.substr(1) : s;
}

// 0, or digits without a leading zero.
bool isDecimal(std::string_view s) { return s == "0" || (s[0] != '0' && isDigits(s, 10)); }

bool isInteger(std::string_view s) {
  const std::string_view prefix = s.substr(0, 2);
  if (prefix == "0x") return isDigits(s.substr(2), 16);
  if (prefix == "0o") return isDigits(s.substr(2), 8);
  if (prefix == "0b") return isDigits(s.substr(2), 2);
  s = withoutSign(s);
  return !s.empty() && isDecimal(s);
}

bool isFloat(std::string_view s) {
  s = withoutSign(s);
  if (s == "inf" || s == "nan") return true;
  const size_t e = s.find_first_of("eE");
  const std::string_view mantissa = s.substr(0, e);
  const size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  if (whole.empty() || !isDecimal(whole)) return false;
  if (dot != std::string_view::npos && !isDigits(mantissa.substr(dot + 1), 10)) return false;
  if (e == std::string_view::npos) return dot != std::string_view::npos;
  return isDigits(withoutSign(s.substr(e + 1)), 10);
}

bool isDate(std::string_view s) { return isFixedDigits(s, "dddd-dd-dd"); }

// HH:MM:SS with an optional fraction, then an offset (Z, +09:00) when `offsetAllowed`.
bool isTime(std::string_view s, bool offsetAllowed) {
  if (!isFixedDigits(s.substr(0, 8), "dd:dd:dd")) return false;
  size_t end = 8;
  if (end < s.size() && s[end] == '.') {
    while (end + 1 < s.size() && isDigit(s[end + 1])) ++end;
    if (end == 8) return false;
    ++end;
  }
  const std::string_view offset = s.substr(end);
  if (offset.empty()) return true;
  const bool hours = (offset[0] == '+' || offset[0] == '-') && isFixedDigits(offset.substr(1), "dd:dd");
  return offsetAllowed && (offset == "Z" || offset == "z" || hours);
}

bool isDateTime(std::string_view s) {
  if (isDate(s) || isTime(s, false)) return true;
  return s.size() > 11 && isDate(s.substr(0, 10)) && (s[10] == 'T' || s[10] == 't' || s[10] == ' ') &&
         isTime(s.substr(11), true);
}

// A value that is not a string, an array or an inline table, as TOML writes it.
bool isBareValue(std::string_view s) {
  return s == "true" || s == "false" || isInteger(s) || isFloat(s) || isDateTime(s);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  TomlGuardFinding run() {
    while (pos_ < text_.size() && found_.line == 0) {
      if (offending(pos_)) return {line_, "a control character or one beyond ASCII outside a string or comment"};
      step(text_[pos_]);
    }
    if (state_ == State::BareValue && found_.line == 0) endBareValue();  // one that ends the text
    return found_;
  }

 private:
  // A character refused between tokens: beyond ASCII, or a control character other than
  // tab, line feed and a carriage return before a line feed.
  bool offending(size_t i) const {
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '\r') return i + 1 >= text_.size() || text_[i + 1] != '\n';
    return c >= 0x7F || (c < 0x20 && c != '\t' && c != '\n');
  }

  void step(char c) {
    switch (state_) {
      case State::LineStart: return lineStart(c);
      case State::Key: return key(c);
      case State::BareKey: return isBareKeyChar(c) ? advance(1) : enter(State::AfterKey);
      case State::AfterKey: return afterKey(c);
      case State::Value: return value(c);
      case State::BareValue: return isBareValueChar(c) ? advance(1) : endBareValue();
      case State::AfterValue: return afterValue(c);
    }
  }

  void lineStart(char c) {
    if (isSpace(c) || isLineBreak(c)) return advance(1);
    if (c == '#') return skipComment();
    keyUse_ = KeyUse::Pair;
    if (c == '[') {
      const bool arrayHeader = pos_ + 1 < text_.size() && text_[pos_ + 1] == '[';
      keyUse_ = arrayHeader ? KeyUse::ArrayHeader : KeyUse::Header;
      advance(arrayHeader ? 2 : 1);
    }
    enter(State::Key);
  }

  void key(char c) {
    if (isSpace(c)) return advance(1);
    const bool mayClose = closeAllowed_;
    closeAllowed_ = false;
    if (c == '"' || c == '\'') return skipSingleLine(c) ? enter(State::AfterKey) : fail(kUnclosed);
    if (isBareKeyChar(c)) return enter(State::BareKey);
    if (c == '}' && mayClose && top(Frame::InlineTable)) return closeFrame();
    fail("expected a key");
  }

  void afterKey(char c) {
    if (isSpace(c)) return advance(1);
    if (c == '.') return advance(1), enter(State::Key);
    if (c == '=' && keyUse_ == KeyUse::Pair) return advance(1), enter(State::Value);
    if (c == ']' && keyUse_ == KeyUse::Header) return advance(1), endValue();
    if (c == ']' && keyUse_ == KeyUse::ArrayHeader && pos_ + 1 < text_.size() && text_[pos_ + 1] == ']') {
      return advance(2), endValue();
    }
    if (keyUse_ == KeyUse::Pair) return fail("expected '=' or '.' after a key");
    fail(keyUse_ == KeyUse::Header ? "expected ']' or '.' after a table name" : "expected ']]' or '.' after a table name");
  }

  void value(char c) {
    const bool inArray = top(Frame::Array);
    if (isSpace(c) || (inArray && isLineBreak(c))) return advance(1);
    if (inArray && c == '#') return skipComment();
    const bool mayClose = closeAllowed_;
    closeAllowed_ = false;
    if (c == ']' && mayClose && inArray) return closeFrame();
    if (c == '"' || c == '\'') return skipValueString(c);
    if (c == '[') return openFrame(Frame::Array, State::Value);
    if (c == '{') return openFrame(Frame::InlineTable, State::Key);
    if (isBareValueChar(c)) return bareStart_ = pos_, enter(State::BareValue);
    fail("expected a value");
  }

  // A date and a time may be parted by one space (1979-05-27 07:32:00): at the space
  // right after a date, with a time's first digits and colon after it.
  bool timeAfterDate() const {
    const std::string_view time = text_.substr(pos_, 4);
    return isDate(text_.substr(bareStart_, pos_ - bareStart_)) && time.size() == 4 && time[0] == ' ' &&
           isDigit(time[1]) && isDigit(time[2]) && time[3] == ':';
  }

  void endBareValue() {
    if (timeAfterDate()) return advance(1);
    if (!isBareValue(text_.substr(bareStart_, pos_ - bareStart_))) {
      return fail("expected a value: a text, a number, true, false, a date or a time");
    }
    endValue();
  }

  void afterValue(char c) {
    if (isSpace(c)) return advance(1);
    if (frames_.empty()) {
      if (isLineBreak(c)) return advance(1), enter(State::LineStart);
      return c == '#' ? skipComment() : fail("expected the end of the line");
    }
    if (frames_.back() == Frame::Array) {
      if (isLineBreak(c)) return advance(1);
      if (c == '#') return skipComment();
      if (c == ']') return closeFrame();
      if (c == ',') return advance(1), closeAllowed_ = true, enter(State::Value);
      return fail("expected ',' or ']' after a value in an array");
    }
    if (c == '}') return closeFrame();
    if (c == ',') return advance(1), keyUse_ = KeyUse::Pair, enter(State::Key);
    fail("expected ',' or '}' after a value in an inline table");
  }

  // At an opening quote where a key may start: keys are single-line strings only.
  // False when the string does not end on its line.
  bool skipSingleLine(char quote) {
    for (size_t i = pos_ + 1; i < text_.size(); ++i) {
      const char c = text_[i];
      if (isLineBreak(c)) return false;
      if (c == '\\' && quote == '"') {
        if (i + 1 < text_.size() && isLineBreak(text_[i + 1])) return false;
        ++i;
      } else if (c == quote) {
        advance(i + 1 - pos_);
        return true;
      }
    }
    return false;
  }

  // At an opening quote where a value may start; three quotes open a multi-line string.
  void skipValueString(char quote) {
    if (text_.substr(pos_, 3) != std::string_view(quote == '"' ? "\"\"\"" : "'''")) {
      return skipSingleLine(quote) ? endValue() : fail(kUnclosed);
    }
    for (size_t i = pos_ + 3; i < text_.size();) {
      const char c = text_[i];
      if (c == '\\' && quote == '"') {
        if (!asciiAfterBackslash(i)) return;
        i += 2;
      } else if (c == quote) {
        size_t run = 0;
        while (i + run < text_.size() && text_[i + run] == quote) ++run;
        if (run >= 3) {  // up to two quotes more belong to the string; a sixth follows it
          advance(i + (run > 5 ? 5 : run) - pos_);
          return endValue();
        }
        i += run;
      } else {
        ++i;
      }
    }
    fail("a multi-line string without its end");
  }

  // In a multi-line basic string, the first character after a backslash and any blanks
  // and line breaks (an escape's letter, or the text after a line-ending backslash) must
  // be ASCII: the library misreads some characters beyond ASCII there as whitespace.
  bool asciiAfterBackslash(size_t backslash) {
    size_t j = backslash + 1;
    while (j < text_.size() && (isSpace(text_[j]) || isLineBreak(text_[j]))) ++j;
    if (j >= text_.size() || static_cast<unsigned char>(text_[j]) < 0x80) return true;
    advance(j - pos_);
    fail("a character beyond ASCII after a backslash in a multi-line string (write it as \\uXXXX)");
    return false;
  }

  void skipComment() {
    const size_t end = text_.find('\n', pos_);
    advance((end == std::string_view::npos ? text_.size() : end) - pos_);
  }

  void openFrame(Frame f, State next) {
    if (frames_.size() == kMaxNesting) return fail("arrays and inline tables nested more than 255 deep");
    frames_.push_back(f);
    advance(1);
    keyUse_ = KeyUse::Pair;
    closeAllowed_ = true;
    enter(next);
  }

  void closeFrame() {
    frames_.pop_back();
    advance(1);
    endValue();
  }

  void endValue() {
    state_ = State::AfterValue;
  }

  bool top(Frame f) const { return !frames_.empty() && frames_.back() == f; }
  void enter(State s) { state_ = s; }

  void fail(const char* what) { found_ = {line_, what}; }

  void advance(size_t n) {
    for (size_t end = pos_ + n; pos_ < end && pos_ < text_.size(); ++pos_) line_ += text_[pos_] == '\n' ? 1 : 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  State state_ = State::LineStart;
  KeyUse keyUse_ = KeyUse::Pair;
  size_t bareStart_ = 0;       // where the bare value being read (a number, a date, ...) started
  bool closeAllowed_ = false;  // `]` or `}` may end the open array or inline table here
  std::vector<Frame> frames_;
  TomlGuardFinding found_;
};

}  // namespace

TomlGuardFinding checkTomlText(std::string_view text) { return Lexer(text).run(); }

}  // namespace qrv::tomlread
