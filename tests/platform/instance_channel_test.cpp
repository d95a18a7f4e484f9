#include "platform/instance_channel.h"
#include "platform/runtime_dir.h"
#include "tests/platform/runtime_env.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

namespace qrv::platform {
namespace {

using testing::RuntimeEnv;
using testing::TempMachineDir;

constexpr const char* kName = "The Program of QRV3";

// A machine directory and a runtime directory of the test's own.
class InstanceChannel : public ::testing::Test {
 protected:
  TempMachineDir machine_;
  TempMachineDir runtime_;
  RuntimeEnv env_{runtime_.path()};
};

TEST_F(InstanceChannel, ASecondInstanceReachesTheFirst) {
  std::atomic<int> requests{0};
  auto listener = InstanceListener::start(machine_.path(), kName, [&](InstanceListener::Request r) {
    if (r == InstanceListener::Request::bringForward) ++requests;
  });
  ASSERT_NE(listener, nullptr);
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
    auto listener = InstanceListener::start(machine_.path(), kName, [](InstanceListener::Request) {});
    ASSERT_NE(listener, nullptr);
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
  std::string why;
  auto listener = InstanceListener::start(deep, kName, [&](InstanceListener::Request) { ++requests; }, &why);
  ASSERT_NE(listener, nullptr) << why;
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
  auto listener = InstanceListener::start(machine_.path(), kName, [](InstanceListener::Request) {});
  ASSERT_NE(listener, nullptr);
  const std::string path = InstanceListener::socketPath(machine_.path(), kName);
  EXPECT_EQ(path.rfind(RuntimeDirectory::privatePath(tmp.path()) + "/", 0), 0u) << path;
  EXPECT_TRUE(InstanceListener::send(machine_.path(), kName, InstanceListener::Request::bringForward));
}

TEST_F(InstanceChannel, NoSocketIsReportedWithItsReason) {
  TempMachineDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path());
  std::ofstream(RuntimeDirectory::privatePath(tmp.path())) << "squatter";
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
  auto listener = InstanceListener::start(machine_.path(), kName, [&](InstanceListener::Request) {
    if (++requests == 1) {
      asked.set_value();
      hungUpSeen.wait();
    }
  });
  ASSERT_NE(listener, nullptr);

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

}  // namespace
}  // namespace qrv::platform
