/*
 * Makes one left-to-right pass that carries a state (code, comment or a kind of string) and judges
 * bytes only in the code state. In each step one helper finds an opener or another tests for a
 * closer, and the length it reports sets how far the scan moves.
 */
#include "sim/toml_guard.h"

namespace qrv::sim {

namespace {

enum class Where { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral };

// Near the end substr returns a shorter piece, so the comparison fails without reading past the
// text; `i` must not exceed its size.
bool startsWith(std::string_view text, size_t i, std::string_view s) { return text.substr(i, s.size()) == s; }

// Where a string or comment opens at `i`, with the length of its opener.
Where opening(std::string_view text, size_t i, size_t& length) {
  length = 3;
  // Triple quotes are tested first, or `"""` would pass for an empty string followed by a new
  // opener.
  if (startsWith(text, i, "\"\"\"")) return Where::MultiBasic;
  if (startsWith(text, i, "'''")) return Where::MultiLiteral;
  length = 1;
  if (text[i] == '#') return Where::Comment;
  if (text[i] == '"') return Where::Basic;
  if (text[i] == '\'') return Where::Literal;
  return Where::Code;
}

// Whether the string or comment `w` closes at `i`; `length` gets the closer's length.
bool closes(Where w, std::string_view text, size_t i, size_t& length) {
  length = 1;
  switch (w) {
    case Where::Comment: return text[i] == '\n';
    // A line break also ends an unclosed single-line string, so the next line is checked as code.
    case Where::Basic: return text[i] == '"' || text[i] == '\n';
    case Where::Literal: return text[i] == '\'' || text[i] == '\n';
    case Where::MultiBasic: length = 3; return startsWith(text, i, "\"\"\"");
    case Where::MultiLiteral: length = 3; return startsWith(text, i, "'''");
    case Where::Code: return false;
  }
  return false;
}

}  // namespace

uint32_t firstNonAsciiOutsideStrings(std::string_view text) {
  Where where = Where::Code;
  uint32_t line = 1;
  for (size_t i = 0; i < text.size();) {
    // Where char is signed, byte 0xC3 would be negative and fail the 0x80 test.
    const auto c = static_cast<unsigned char>(text[i]);
    size_t step = 1;
    if (where == Where::Code) {
      const bool control = (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
      if (c >= 0x80 || control) return line;
      where = opening(text, i, step);
    } else if ((where == Where::Basic || where == Where::MultiBasic) && c == '\\') {
      step = i + 1 < text.size() && text[i + 1] != '\n' ? 2 : 1;  // an escaped character
    } else if (closes(where, text, i, step)) {
      where = Where::Code;
    }
    for (size_t k = i; k < i + step && k < text.size(); ++k) line += text[k] == '\n' ? 1 : 0;
    i += step;
  }
  return 0;
}

}  // namespace qrv::sim
