// Messages sent to the frame thread from other threads, Win32 "send" style: the
// sender waits until the frame thread has handled the message.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tunnelux {

enum class HostMessage { Hide, Close };

/// A queue that is open while a frame loop runs. Thread-safe.
class MessagePort {
public:
    MessagePort();
    ~MessagePort();
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    /// Frame thread: accept messages from now on.
    void open();
    /// Frame thread: refuse further messages and release every waiting sender.
    void close();

    /// Any thread: queue `m` and wait until the frame thread has handled it (or the
    /// port closed). False when the port is not open, so nothing was sent.
    bool send(HostMessage m);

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
    bool open_ = false;
    uint64_t nextSerial_ = 1;
    uint64_t handledUpTo_ = 0;
    uint64_t takenSerial_ = 0;
    int eventFd_ = -1;
};

}  // namespace tunnelux
