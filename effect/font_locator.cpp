/*
 * Finds a font file for a face name by running the fontconfig tool fc-match and reading the path
 * it prints. If that yields no readable file, a fixed list of common font paths is tried, and an
 * empty string means that nothing was found.
 */
#include "font_locator.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace tunnelux {
namespace {

bool readable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

std::string runFcMatch(const std::string& pattern) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order added: its standard output becomes the pipe, it
    // drops the read end, and its error messages are discarded.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    std::string format = "%{file}";
    char* argv[] = {const_cast<char*>("fc-match"), const_cast<char*>("-f"), format.data(),
                    const_cast<char*>(pattern.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "fc-match", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end before reading, or the loop below would never see
    // end of file.
    close(fds[1]);
    std::string out;
    // A non-zero rc means no child was started, so there is nothing to read or wait for.
    if (rc == 0) {
        char buf[512];
        ssize_t n;
        // Reads to the end before waiting, so the child cannot block on a full pipe; a read
        // interrupted by a signal is repeated.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out.append(buf, static_cast<size_t>(n));
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Output of a child that failed or was killed is dropped, which sends locateFontFile to
        // the fallback list.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    close(fds[0]);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

std::string fallbackFontFile(bool bold) {
    static const char* const kBold[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
    };
    static const char* const kRegular[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
    };
    // Both lists hold the same four files with the requested weight first, so the other weight is
    // used only when neither of those is readable.
    for (const char* path : bold ? kBold : kRegular)
        if (readable(path)) return path;
    return {};
}

std::string locateFontFile(std::string_view face, bool bold) {
    std::string pattern(face);
    // Fontconfig pattern syntax: "DejaVu Sans" becomes "DejaVu Sans:bold".
    if (bold) pattern += ":bold";
    std::string found = runFcMatch(pattern);
    // Also rejects the empty string that runFcMatch returns on failure.
    if (readable(found)) return found;
    return fallbackFontFile(bold);
}

}  // namespace tunnelux
