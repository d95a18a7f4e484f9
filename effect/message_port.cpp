/*
 * Hands messages from other threads to the frame thread and blocks each sender until its message
 * is dealt with. A sent message gets a rising serial; the frame thread calls take, acts on it,
 * then calls done, which raises handledUpTo_ and wakes the senders to compare it with their own
 * serial. One mutex guards the queue, flags and serials, while an eventfd makes waiting messages
 * visible to poll.
 */
#include "message_port.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace tunnelux {

MessagePort::MessagePort() { eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

MessagePort::~MessagePort() {
    if (eventFd_ >= 0) ::close(eventFd_);
}

void MessagePort::queueLocked(HostMessage m, uint64_t serial) {
    queue_.push_back({m, serial});
    uint64_t one = 1;
    if (eventFd_ >= 0) (void)!write(eventFd_, &one, sizeof one);
}

void MessagePort::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    if (stopKept_) {
        // Serial 0: handled from the start, since no sender waits for it.
        queueLocked(HostMessage::Hide, 0);
        queueLocked(HostMessage::Close, 0);
        stopKept_ = false;
    }
}

void MessagePort::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    stopKept_ = false;
    if (!queue_.empty()) handledUpTo_ = queue_.back().serial;
    // A message taken but not yet marked done has left the queue, so its sender has to be released
    // through takenSerial_.
    if (takenSerial_ > handledUpTo_) handledUpTo_ = takenSerial_;
    queue_.clear();
    uint64_t drain;
    if (eventFd_ >= 0) (void)!read(eventFd_, &drain, sizeof drain);
    handled_.notify_all();
}

bool MessagePort::send(HostMessage m) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_) return false;
    uint64_t serial = nextSerial_++;
    queueLocked(m, serial);
    handled_.wait(lock, [&] { return handledUpTo_ >= serial; });
    return true;
}

bool MessagePort::sendStop() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_) {
        stopKept_ = true;
        return false;
    }
    queueLocked(HostMessage::Hide, nextSerial_++);
    uint64_t serial = nextSerial_++;
    queueLocked(HostMessage::Close, serial);
    // Waiting for Close covers Hide too, whose serial is one lower: with 5 and 6, handledUpTo_
    // must reach 6.
    handled_.wait(lock, [&] { return handledUpTo_ >= serial; });
    return true;
}

bool MessagePort::stopRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopKept_) return true;
    for (const Entry& e : queue_)
        if (e.message == HostMessage::Close) return true;
    return false;
}

bool MessagePort::take(HostMessage& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) {
        uint64_t drain;
        // One read resets the whole eventfd counter; doing it just when the queue is empty keeps
        // the descriptor readable until take returns false.
        if (eventFd_ >= 0) (void)!read(eventFd_, &drain, sizeof drain);
        return false;
    }
    m = queue_.front().message;
    takenSerial_ = queue_.front().serial;
    queue_.pop_front();
    return true;
}

void MessagePort::done() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (takenSerial_ > handledUpTo_) handledUpTo_ = takenSerial_;
    handled_.notify_all();
}

}  // namespace tunnelux
