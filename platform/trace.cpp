/*
 * Keeps a bounded queue of time-stamped entries and passes each new one to an optional sink. Texts
 * are escaped once on entry, but entries stay unformatted, so readers can build lines with or
 * without the stamp. One mutex guards the queue and the sink.
 */
#include "platform/trace.h"

#include <cstdio>

namespace qrv::platform {

namespace {
// Bytes a terminal would act on rather than show: C0 controls and DEL.
bool isControl(char c) {
  // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and count
  // as below 0x20.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

void appendHex(std::string& out, char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto b = static_cast<unsigned char>(c);
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 0xF];
}
}  // namespace

Trace::Trace(Clock& clock, size_t keepLines) : clock_(clock), keepLines_(keepLines) {}

std::string Trace::escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Doubled, so a backslash followed by n in the text stays distinct from an escaped line
      // break.
      case '\\': out += "\\\\"; break;
      default:
        if (isControl(c)) {
          appendHex(out, c);
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Trace::format(const Entry& e) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%8llu.%03llu ", static_cast<unsigned long long>(e.ms / 1000),
                static_cast<unsigned long long>(e.ms % 1000));
  return stamp + e.channel + ": " + e.text;
}

void Trace::add(std::string_view channel, std::string_view text) {
  Entry e{clock_.monotonicMs(), std::string(channel), escape(text)};
  std::function<void(const std::string&)> sink;
  std::string line;
  {
    std::lock_guard lk(mutex_);
    // With keepLines_ 0 nothing is stored, yet the sink still gets its line.
    if (keepLines_ > 0) {
      if (entries_.size() == keepLines_) entries_.pop_front();
      entries_.push_back(e);
    }
    sink = sink_;
    if (sink) line = format(e);
  }
  // Called on a copy without the mutex, so a sink may itself use this trace without locking it
  // twice.
  if (sink) sink(line);
}

std::vector<std::string> Trace::lines() const {
  std::lock_guard lk(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(format(e));
  return out;
}

std::vector<std::string> Trace::channel(std::string_view channel) const {
  std::lock_guard lk(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    if (e.channel == channel) out.push_back(e.channel + ": " + e.text);
  }
  return out;
}

void Trace::setSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lk(mutex_);
  sink_ = std::move(sink);
}

}  // namespace qrv::platform
