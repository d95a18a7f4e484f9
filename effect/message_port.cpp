#include "message_port.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace tunnelux {

MessagePort::MessagePort() { eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

MessagePort::~MessagePort() {
    if (eventFd_ >= 0) ::close(eventFd_);
}

void MessagePort::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
}

void MessagePort::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    if (!queue_.empty()) handledUpTo_ = queue_.back().serial;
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
    queue_.push_back({m, serial});
    uint64_t one = 1;
    if (eventFd_ >= 0) (void)!write(eventFd_, &one, sizeof one);
    handled_.wait(lock, [&] { return handledUpTo_ >= serial; });
    return true;
}

bool MessagePort::take(HostMessage& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) {
        uint64_t drain;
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
