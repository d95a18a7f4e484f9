#pragma once
// The program binary started as a child of the test, its standard output (and error, if
// asked) on one pipe read with a bound in real time. The target that includes this names
// the binary in QRV_PROGRAM_PATH.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace qrv::app::testing {

/// The program binary the tests start (its path comes from the build).
inline const std::string kProgram = QRV_PROGRAM_PATH;

// A started program with its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string text;
  bool timedOut = false;  ///< a read gave up waiting

  // Reads until `needle` appears or `seconds` pass; true when it appeared.
  bool readUntil(const std::string& needle, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{out, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
        timedOut = true;
        return false;
      }
      if (p.revents == 0) return false;
      char buf[4096];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return text.find(needle) != std::string::npos;
      text.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Reads to the end and returns the exit status (-1 when it did not end normally). A
  // program still running after two minutes is killed.
  int finish() {
    readUntil("\x01never\x01", 120);
    if (timedOut) kill(pid, SIGKILL);
    close(out);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

/// How a program is started besides its arguments.
struct SpawnOptions {
  std::vector<std::string> extraEnv;  ///< NAME=VALUE added to the environment
  std::vector<std::string> dropEnv;   ///< NAME= prefixes removed from it
  bool withStderr = false;            ///< standard error joins standard output (else /dev/null)
};

inline Child spawn(const std::vector<std::string>& args, const SpawnOptions& how) {
  Child c;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (how.withStderr) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    bool dropped = false;
    for (const std::string& d : how.dropEnv) dropped = dropped || s.rfind(d, 0) == 0;
    if (!dropped && s.rfind("QT_QPA_PLATFORM=", 0) != 0 && s.rfind("LC_", 0) != 0 && s.rfind("LANG=", 0) != 0) {
      env.push_back(s);
    }
  }
  env.push_back("LANG=C.UTF-8");  // the built-in notebook follows the process's language
  env.insert(env.end(), how.extraEnv.begin(), how.extraEnv.end());
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (posix_spawn(&c.pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  c.out = fds[0];
  return c;
}

inline Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  return spawn(args, SpawnOptions{extraEnv, {}, false});
}

}  // namespace qrv::app::testing
