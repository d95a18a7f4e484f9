#pragma once
// The trace: one line per event a user could see or a test needs, for the headless
// runner and the tests. Lines look like
//   "  12.345 tray: icon 173"
// (virtual or real seconds since the clock started, a channel, the text). Line breaks,
// tabs and backslashes inside texts are escaped ("\n", "\r", "\t", "\\") and every other
// control byte (below 0x20, and 0x7F) is written "\xHH" (ESC is "\x1b"), so every event
// is exactly one line and nothing in it reaches a terminal as a command. Never give it a
// key or secret.

#include "platform/clock.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::platform {

class Trace {
 public:
  static constexpr size_t kKeepAll = std::numeric_limits<size_t>::max();

  /// A trace stamped with `clock`'s time. The last `keepLines` lines are kept in memory
  /// (for the tests, which read them back); a sink, if set, also receives each finished
  /// line (the runner prints them).
  explicit Trace(Clock& clock, size_t keepLines = kKeepAll);

  /// Adds one event on `channel` ("window", "msgbox", "tray", "oid", "command", ...).
  void add(std::string_view channel, std::string_view text);

  /// Every line kept, in order.
  std::vector<std::string> lines() const;
  /// Lines of one channel, without the time stamp: "channel: text".
  std::vector<std::string> channel(std::string_view channel) const;

  /// Sends every later line to `sink` as well (null stops that).
  void setSink(std::function<void(const std::string& line)> sink);

  /// The escaped form of a text as it appears in the trace.
  static std::string escape(std::string_view text);

 private:
  struct Entry {
    uint64_t ms;
    std::string channel;
    std::string text;
  };
  static std::string format(const Entry& e);

  Clock& clock_;
  const size_t keepLines_;
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  std::function<void(const std::string&)> sink_;
};

}  // namespace qrv::platform
