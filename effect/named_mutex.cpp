/*
 * Excludes other holders of the same name by an flock on a per-user file, which is opened on the
 * first tryLockFor and kept open until destruction, so later attempts reuse the descriptor.
 */
#include "named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace tunnelux {

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() {
    unlock();
    if (fd_ >= 0) close(fd_);
}

std::string NamedMutex::lockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
}

bool NamedMutex::tryLockFor(int timeoutMs) {
    // Holding is not counted: a repeated call succeeds at once, and a single unlock releases.
    if (locked_) return true;
    if (fd_ < 0) {
        // No symlinks followed, private to the user: the path is predictable in /tmp.
        fd_ = open(lockPath(name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return false;
    }
    for (int waited = 0;; ++waited) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return true;
        }
        // Sleeps are counted, not clock time: a timeoutMs of 3 gives up to four attempts with
        // three sleeps between them, and 0 a single attempt.
        if (waited >= timeoutMs) return false;
        timespec oneMs{0, 1000000};
        nanosleep(&oneMs, nullptr);
    }
}

void NamedMutex::unlock() {
    if (!locked_) return;
    flock(fd_, LOCK_UN);
    locked_ = false;
}

}  // namespace tunnelux
