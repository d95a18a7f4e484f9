// Messages sent to the frame thread from other threads, Win32 "send" style: the
// sender waits until the frame thread has handled the message. The stop sequence is
// special: a stop that finds no loop running is kept for the next start, so that a
// stop asked for before (or while) a start sets up ends that start.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tunnelux {

enum class HostMessage { Hide, Close };

/// A queue that is open while a frame loop runs (from the start's set-up to its end).
/// Thread-safe.
class MessagePort {
public:
    MessagePort();
    ~MessagePort();
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    /// Frame thread: accept messages from now on. A stop kept from before is queued
    /// first (Hide, Close), with nobody waiting for it.
    void open();
    /// Frame thread: refuse further messages and release every waiting sender. Every
    /// stop queued or kept until now counts as answered by this start.
    void close();

    /// Any thread: queue `m` and wait until the frame thread has handled it (or the
    /// port closed). False when the port is not open, so nothing was sent.
    bool send(HostMessage m);

    /// Any thread: the stop sequence's messages Hide and Close, as one request. While
    /// the port is open both are queued and this waits until the frame thread has
    /// handled them (or the port closed), and returns true. While it is closed the
    /// stop is kept for the next open and this returns false at once.
    bool sendStop();

    /// Frame thread: a stop is waiting to be handled (queued, or kept from before the
    /// open); the start's set-up gives up when it sees one.
    bool stopRequested();

    /// Frame thread: takes the next message without waiting; false when there is none.
    bool take(HostMessage& m);
    /// Frame thread: marks the message taken last as handled, releasing its sender.
    void done();

    /// A descriptor that is readable while messages wait (for poll), or -1.
    int waitHandle() const { return eventFd_; }

private:
    struct Entry {
        HostMessage message;
        uint64_t serial;
    };
    std::mutex mutex_;
    std::condition_variable handled_;
    std::deque<Entry> queue_;
    void queueLocked(HostMessage m, uint64_t serial);

    bool open_ = false;
    bool stopKept_ = false;
    uint64_t nextSerial_ = 1;
    uint64_t handledUpTo_ = 0;
    uint64_t takenSerial_ = 0;
    int eventFd_ = -1;
};

}  // namespace tunnelux
