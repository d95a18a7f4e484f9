// A named mutex shared by every thread and process of one user, as the toolkit uses
// to allow one running effect at a time.
#pragma once

#include <string>

namespace tunnelux {

/// Backed by an advisory lock on a file named after the mutex in the user's runtime
/// directory ($XDG_RUNTIME_DIR, else /tmp with the user id in the name). Each object
/// opens the file itself, so two objects of the same name exclude each other even in
/// one process. Not copyable; the destructor releases the lock.
class NamedMutex {
public:
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    /// Tries to take the mutex for up to `timeoutMs` milliseconds (polling every
    /// millisecond). False on time-out or when the lock file cannot be opened.
    bool tryLockFor(int timeoutMs);
    void unlock();
    bool locked() const { return locked_; }

    /// The lock file's path for `name`.
    static std::string lockPath(const std::string& name);

private:
    std::string name_;
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace tunnelux
