#include "platform/instance_channel.h"
#include "platform/runtime_dir.h"
#include "tests/platform/runtime_env.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qrv::platform {
namespace {

using testing::RuntimeEnv;
using testing::TempMachineDir;

constexpr const char* kName = "The Program of QRV3";

// A machine directory and a runtime directory of the test's own.
class InstanceChannel : public ::testing::Test {
 protected:
  /// Starts `listener` for kName in the test's machine directory (or in `dir`) with
  /// `onRequest` and `commands`; a failure, with the reason, when it did not start.
  /// The listener stays the test's, declared after what its handlers use.
  ::testing::AssertionResult listen(
      std::unique_ptr<InstanceListener>& listener,
      std::function<void(InstanceListener::Request)> onRequest = [](InstanceListener::Request) {},
      InstanceListener::Commands commands = {}, const std::string& dir = "") {
    std::string why;
    listener = InstanceListener::start(dir.empty() ? machine_.path() : dir, kName, std::move(onRequest), &why,
                                       std::move(commands));
    if (listener == nullptr) return ::testing::AssertionFailure() << "no listener: " << why;
    return ::testing::AssertionSuccess();
  }

  // The order of these members matters: env_ is built from runtime_.path(), and members are
  // initialised in the order of their declaration.
  TempMachineDir machine_;
  TempMachineDir runtime_;
  RuntimeEnv env_{runtime_.path()};
};

TEST_F(InstanceChannel, ASecondInstanceReachesTheFirst) {
  std::atomic<int> requests{0};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [&](InstanceListener::Request r) {
    if (r == InstanceListener::Request::bringForward) ++requests;
  }));
  // The request is acknowledged only after the callback ran, so no waiting is needed.
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  EXPECT_EQ(requests.load(), 2);

  const std::string path = InstanceListener::socketPath(machine_.path(), kName);
  EXPECT_EQ(path.rfind(runtime_.path() + "/", 0), 0u) << path;
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "only the owner may connect";
  EXPECT_FALSE(InstanceListener::send(machine_.path(), "another name", InstanceListener::Request::bringForward));
  TempMachineDir otherMachine;
  EXPECT_FALSE(InstanceListener::send(otherMachine.path(), kName, InstanceListener::Request::bringForward))
      << "each machine directory has its own socket";
}

TEST_F(InstanceChannel, NobodyListeningMeansNoAnswer) {
  EXPECT_FALSE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  {
    std::unique_ptr<InstanceListener> listener;
    ASSERT_TRUE(listen(listener));
  }
  EXPECT_FALSE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward))
      << "a stopped listener removes its socket";
}

TEST_F(InstanceChannel, AMachineDirectoryOfAnyLengthHasASocketEverySpellingReaches) {
  std::string deep = machine_.path();
  for (int i = 0; i < 6; ++i) deep += "/a-rather-long-directory-name-" + std::to_string(i);
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  ASSERT_GT(deep.size(), sizeof(sockaddr_un::sun_path));
  std::atomic<int> requests{0};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [&](InstanceListener::Request) { ++requests; }, {}, deep));
  const std::string link = machine_.file("link");
  ASSERT_EQ(::symlink(deep.c_str(), link.c_str()), 0);
  for (const std::string& spelling : {deep, deep + "/", deep + "/.", link}) {
    EXPECT_TRUE(InstanceListener::send(spelling, kName, InstanceListener::Request::bringForward)) << spelling;
  }
  EXPECT_EQ(requests.load(), 4);
}

TEST_F(InstanceChannel, WithoutARuntimeDirectoryTheUsersPrivateOneServes) {
  TempMachineDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path());
  RuntimeEnv none("");
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener));
  const std::string path = InstanceListener::socketPath(machine_.path(), kName);
  EXPECT_EQ(path.rfind(RuntimeDirectory::privatePath(tmp.path()) + "/", 0), 0u) << path;
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
}

TEST_F(InstanceChannel, NoSocketIsReportedWithItsReason) {
  TempMachineDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path());
  // An ordinary file occupies the place of the private directory, so the fallback fails too when
  // no runtime directory is set.
  std::ofstream(RuntimeDirectory::privatePath(tmp.path())) << "squatter";
  // The directory can be created and used, but its 100-character name and the path before it leave
  // no room for a socket's name in a 108-byte address.
  const std::string longRuntime = runtime_.path() + "/" + std::string(100, 'r');
  ASSERT_TRUE(std::filesystem::create_directory(longRuntime));
  struct Case {
    std::string runtime;
    const char* reason;
  };
  for (const Case& c : {Case{"", "is not a directory"}, Case{longRuntime, "longer than a socket address"}}) {
    RuntimeEnv env(c.runtime);
    std::string why;
    EXPECT_EQ(InstanceListener::start(machine_.path(), kName, [](InstanceListener::Request) {}, &why), nullptr);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // Without a usable place there is no path to give, so the result is empty, and a sender
    // reports failure just as when nobody listens.
    EXPECT_EQ(InstanceListener::socketPath(machine_.path(), kName), "");
    EXPECT_FALSE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  }
}

// A second start that gives up before the answer must cost the first one nothing: the
// answer goes to a closed socket, which must be an error and not a signal.
TEST_F(InstanceChannel, AnAskerThatHangsUpBeforeTheAnswerLeavesTheListenerServing) {
  std::promise<void> asked, hungUp;
  std::shared_future<void> hungUpSeen = hungUp.get_future().share();
  std::atomic<int> requests{0};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [&](InstanceListener::Request) {
    if (++requests == 1) {
      asked.set_value();
      hungUpSeen.wait();
    }
  }));

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = InstanceListener::socketPath(machine_.path(), kName);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char request = static_cast<char>(InstanceListener::Request::bringForward);
  ASSERT_EQ(::write(fd, &request, 1), 1);
  asked.get_future().wait();
  ::close(fd);
  hungUp.set_value();

  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  EXPECT_EQ(requests.load(), 2);
}

// Command frames for these tests: a length byte, then that many bytes.
FrameRules lengthByteRules(size_t maxBytes) {
  FrameRules rules;
  rules.maxBytes = maxBytes;
  // The result is 0 while more bytes are needed, -1 when the bytes can be no frame, and otherwise
  // the length of the whole frame with its length byte. For "list" the first byte is 4 and the
  // result 5. The cast keeps lengths of 128 and more from turning negative where char is signed.
  rules.length = [](std::string_view bytes) -> long {
    if (bytes.empty()) return 0;
    if (bytes[0] == 0) return -1;
    return 1 + static_cast<unsigned char>(bytes[0]);
  };
  return rules;
}

// The body must have 1 to 255 characters: an empty one gives a zero length byte, which the rules
// refuse, and a longer one does not fit in the single byte.
std::string lengthFrame(const std::string& body) { return std::string(1, static_cast<char>(body.size())) + body; }

// A command is answered with a frame; a frame the rules refuse (too long, or no frame
// at all) gets no answer and costs the listener nothing: the next command is served.
TEST_F(InstanceChannel, ACommandFrameIsAnsweredAndARefusedOneIsDroppedUnanswered) {
  std::vector<std::string> heard;
  InstanceListener::Commands commands{lengthByteRules(16), [&](const std::string& request) {
                                        heard.push_back(request);
                                        return lengthFrame("re:" + request.substr(1));
                                      }};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [](InstanceListener::Request) {}, commands));
  struct Case {
    const char* what;
    std::string request;
    InstanceListener::CommandResult result;
    std::string answer;
  };
  const Case cases[] = {
      {"a command", lengthFrame("list"), InstanceListener::CommandResult::answered, lengthFrame("re:list")},
      {"longer than the rules allow", lengthFrame(std::string(40, 'x')), InstanceListener::CommandResult::noAnswer, ""},
      {"no frame", std::string("\0abc", 4), InstanceListener::CommandResult::noAnswer, ""},
      {"a command after those", lengthFrame("status"), InstanceListener::CommandResult::answered,
       lengthFrame("re:status")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answer;
    EXPECT_EQ(InstanceListener::sendCommand(machine_.path(), kName, c.request, lengthByteRules(64), 5000, &answer),
              c.result);
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{lengthFrame("list"), lengthFrame("status")}))
      << "refused frames never reach the handler";
  // The bring-forward request still works beside the commands.
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
}

TEST_F(InstanceChannel, WithoutACommandHandlerOrAListenerACommandGetsNoAnswer) {
  std::string answer;
  EXPECT_EQ(InstanceListener::sendCommand(machine_.path(), kName, lengthFrame("list"), lengthByteRules(64), 5000,
                                          &answer),
            InstanceListener::CommandResult::noInstance);
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener));
  EXPECT_EQ(InstanceListener::sendCommand(machine_.path(), kName, lengthFrame("list"), lengthByteRules(64), 5000,
                                          &answer),
            InstanceListener::CommandResult::noAnswer);
}

// A peer running as another user is dropped unread, whatever it asks, even when the
// socket's file modes would let it in (here opened up by the test on purpose): the
// listener checks who is on the other end, not only the file's owner.
TEST_F(InstanceChannel, APeerOfAnotherUserIsDroppedUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  std::atomic<int> forward{0}, commands{0};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [&](InstanceListener::Request) { ++forward; },
                     InstanceListener::Commands{lengthByteRules(64), [&](const std::string&) {
                                                  ++commands;
                                                  return lengthFrame("answer");
                                                }}));
  const std::string path = InstanceListener::socketPath(machine_.path(), kName);
  ASSERT_EQ(::chmod(runtime_.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  for (const std::string& request : {std::string("F"), "C" + lengthFrame("list")}) {
    SCOPED_TRACE(request);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As "nobody": 0 when some answer came back, 1 when none did, 2 when it could not ask.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
      // The listener may close on us before the write: that is a drop, not a fault here.
      if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::_exit(errno == EPIPE || errno == ECONNRESET ? 1 : 2);
      }
      char c = 0;
      ::_exit(::read(fd, &c, 1) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "2: the peer could not even ask";
  }
  EXPECT_EQ(forward.load(), 0);
  EXPECT_EQ(commands.load(), 0);
  // The owner is still heard.
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
}

// A connection of the test's own to the listener in `machineDir`; -1 when the listener
// takes no more (its queue is full: a connect that would wait fails here instead).
int connectTo(const std::string& machineDir) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = InstanceListener::socketPath(machineDir, kName);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the listener sends on `fd` until it closes the connection; "<open>" when
// it has not closed it within the bound (which only keeps a fault from hanging the test).
std::string readToEnd(int fd) {
  std::string got;
  char chunk[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return got + "<open>";
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return got;
    got.append(chunk, static_cast<size_t>(n));
  }
}

// The threads of this process, as the system lists them.
size_t threadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Handlers that hold the requests whose body starts with "hold" until released, and
// answer the rest at once; each answer names its request.
class HeldCommands {
 public:
  InstanceListener::Commands commands() {
    return InstanceListener::Commands{lengthByteRules(64), [this](const std::string& request) {
                                        const std::string body = request.substr(1);
                                        std::unique_lock<std::mutex> g(lock_);
                                        ++heard_;
                                        if (body.rfind("hold", 0) == 0) {
                                          ++holding_;
                                          changed_.notify_all();
                                          changed_.wait(g, [this] { return released_; });
                                        }
                                        return lengthFrame("re:" + body);
                                      }};
  }
  /// Waits until `n` requests are held; false when they are not within the guard bound.
  bool waitHolding(int n) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(10), [&] { return holding_ >= n; });
  }
  void release() {
    std::lock_guard<std::mutex> g(lock_);
    released_ = true;
    changed_.notify_all();
  }
  int heard() const {
    std::lock_guard<std::mutex> g(lock_);
    return heard_;
  }
  /// Releases the held requests when it goes, so a failed check cannot leave the
  /// listener's end waiting for them.
  struct ReleaseAtEnd {
    HeldCommands& held;
    ~ReleaseAtEnd() { held.release(); }
  };

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int heard_ = 0;
  int holding_ = 0;
  bool released_ = false;
};

// A command that waits long for its answer holds only its own connection: a second
// start and other commands are answered meanwhile, and every answer reaches the client
// that asked for it.
TEST_F(InstanceChannel, OthersAreAnsweredWhileACommandWaitsAndEachAnswerFindsItsAsker) {
  HeldCommands held;
  std::atomic<int> forward{0};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [&](InstanceListener::Request) { ++forward; }, held.commands()));
  const HeldCommands::ReleaseAtEnd releaseAtEnd{held};
  const std::string dir = machine_.path();
  auto ask = [dir](const std::string& body) {
    return std::async(std::launch::async, [dir, body] {
      std::string answer;
      const auto r = InstanceListener::sendCommand(dir, kName, lengthFrame(body), lengthByteRules(64), 10000, &answer);
      return r == InstanceListener::CommandResult::answered ? answer : std::string("<no answer>");
    });
  };
  std::future<std::string> first = ask("hold apply 1");
  std::future<std::string> second = ask("hold apply 2");
  ASSERT_TRUE(held.waitHolding(2));

  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  EXPECT_EQ(forward.load(), 1);
  for (const std::string body : {"status", "list"}) EXPECT_EQ(ask(body).get(), lengthFrame("re:" + body));

  held.release();
  EXPECT_EQ(second.get(), lengthFrame("re:hold apply 2"));
  EXPECT_EQ(first.get(), lengthFrame("re:hold apply 1"));
}

// At the cap a further connection is closed unread, whatever it asks, and costs the
// ones in flight nothing; once they end, their places serve again.
TEST_F(InstanceChannel, AtTheCapAFurtherConnectionIsClosedUnreadUntilAPlaceFrees) {
  HeldCommands held;
  std::atomic<int> forward{0};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [&](InstanceListener::Request) { ++forward; }, held.commands()));
  const HeldCommands::ReleaseAtEnd releaseAtEnd{held};
  std::vector<int> inFlight;
  for (size_t i = 0; i < InstanceListener::kMaxConnections; ++i) {
    const int fd = connectTo(machine_.path());
    ASSERT_GE(fd, 0);
    const std::string request = "C" + lengthFrame("hold " + std::to_string(i));
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    inFlight.push_back(fd);
  }
  ASSERT_TRUE(held.waitHolding(static_cast<int>(InstanceListener::kMaxConnections)));

  EXPECT_FALSE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
  std::string answer;
  EXPECT_EQ(InstanceListener::sendCommand(machine_.path(), kName, lengthFrame("status"), lengthByteRules(64), 10000,
                                          &answer),
            InstanceListener::CommandResult::noAnswer);
  EXPECT_EQ(forward.load(), 0);
  EXPECT_EQ(held.heard(), static_cast<int>(InstanceListener::kMaxConnections));

  held.release();
  for (size_t i = 0; i < inFlight.size(); ++i) {
    EXPECT_EQ(readToEnd(inFlight[i]), lengthFrame("re:hold " + std::to_string(i)));
    ::close(inFlight[i]);
  }
  EXPECT_EQ(InstanceListener::sendCommand(machine_.path(), kName, lengthFrame("status"), lengthByteRules(64), 10000,
                                          &answer),
            InstanceListener::CommandResult::answered);
  EXPECT_EQ(answer, lengthFrame("re:status"));
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
}

// Stopping with connections in every stage: one silent, one halfway through its frame,
// one whose handler waits (its owner ends that wait first, as the program does), one
// whose large answer is never read. Each peer sees its connection closed, no thread of
// the listener's is left and the socket is gone.
TEST_F(InstanceChannel, StoppingEndsEveryConnectionInFlightAndLeavesNoThread) {
  const size_t threadsBefore = threadCount();
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0;
  bool ownerStopping = false;
  InstanceListener::Commands commands{lengthByteRules(64), [&](const std::string& request) {
                                        std::unique_lock<std::mutex> g(lock);
                                        ++entered;
                                        changed.notify_all();
                                        if (request.substr(1) == "big") return std::string(8 << 20, 'x');
                                        changed.wait(g, [&] { return ownerStopping; });
                                        return lengthFrame("late");
                                      }};
  std::unique_ptr<InstanceListener> listener;
  ASSERT_TRUE(listen(listener, [](InstanceListener::Request) {}, commands));
  struct StopAtEnd {
    std::unique_ptr<InstanceListener>& listener;
    std::mutex& lock;
    std::condition_variable& changed;
    bool& stopping;
    ~StopAtEnd() {
      {
        std::lock_guard<std::mutex> g(lock);
        stopping = true;
        changed.notify_all();
      }
      listener.reset();
    }
  } stopAtEnd{listener, lock, changed, ownerStopping};
  const std::string path = InstanceListener::socketPath(machine_.path(), kName);
  const std::string requests[] = {"", "C" + lengthFrame("status").substr(0, 3), "C" + lengthFrame("apply"),
                                  "C" + lengthFrame("big")};
  std::vector<int> peers;
  for (const std::string& request : requests) {
    const int fd = connectTo(machine_.path());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    peers.push_back(fd);
  }
  {
    // Both handlers run, so the connections before them were taken too (in order).
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(10), [&] { return entered == 2; }));
    ownerStopping = true;
    changed.notify_all();
  }
  listener.reset();

  for (size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string got = readToEnd(peers[i]);
    EXPECT_FALSE(got.ends_with("<open>")) << "the connection was left open";
    if (i < 2) {
      EXPECT_EQ(got, "") << "nothing is answered to an unfinished request";
    }
    ::close(peers[i]);
  }
  EXPECT_EQ(entered, 2);
  struct stat st{};
  EXPECT_NE(::stat(path.c_str(), &st), 0) << "the socket is removed";
  // An ended thread leaves the system's list a moment after it was joined.
  size_t threadsAfter = threadCount();
  for (int i = 0; i < 100000 && threadsAfter != threadsBefore; ++i) {
    std::this_thread::yield();
    threadsAfter = threadCount();
  }
  EXPECT_EQ(threadsAfter, threadsBefore);
}

// readFrame stops at the frame's end: bytes after it stay in the socket.
TEST(FrameReading, AFrameIsReadToItsEndAndNoFurther) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  const std::string bytes = lengthFrame("one") + lengthFrame("two");
  // Both frames are waiting before the first read, so a reader that took more than it needed would
  // swallow the start of the second.
  ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::string got;
  EXPECT_TRUE(readFrame(fds[0], lengthByteRules(64), 1000, &got));
  EXPECT_EQ(got, lengthFrame("one"));
  EXPECT_TRUE(readFrame(fds[0], lengthByteRules(64), 1000, &got));
  EXPECT_EQ(got, lengthFrame("two"));
  // The peer ends halfway through a frame: no frame.
  const std::string half = lengthFrame("three").substr(0, 3);
  ASSERT_EQ(::write(fds[1], half.data(), half.size()), static_cast<ssize_t>(half.size()));
  ::close(fds[1]);
  EXPECT_FALSE(readFrame(fds[0], lengthByteRules(64), 1000, &got));
  ::close(fds[0]);
}

}  // namespace
}  // namespace qrv::platform
