#include "platform/trace.h"

#include <cstdio>

namespace qrv::platform {

Trace::Trace(Clock& clock) : clock_(clock) {}

std::string Trace::escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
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
    entries_.push_back(e);
    sink = sink_;
    if (sink) line = format(e);
  }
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
