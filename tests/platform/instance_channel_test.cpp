#include "platform/instance_channel.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

namespace qrv::platform {
namespace {

TEST(InstanceChannel, ASecondInstanceReachesTheFirst) {
  testing::TempMachineDir dir;
  std::atomic<int> requests{0};
  auto listener = InstanceListener::start(dir.path(), "The Program of QRV3", [&](InstanceListener::Request r) {
    if (r == InstanceListener::Request::bringForward) ++requests;
  });
  ASSERT_NE(listener, nullptr);
  // The request is acknowledged only after the callback ran, so no waiting is needed.
  EXPECT_TRUE(InstanceListener::send(dir.path(), "The Program of QRV3", InstanceListener::Request::bringForward));
  EXPECT_TRUE(InstanceListener::send(dir.path(), "The Program of QRV3", InstanceListener::Request::bringForward));
  EXPECT_EQ(requests.load(), 2);

  struct stat st{};
  ASSERT_EQ(stat(InstanceListener::socketPath(dir.path(), "The Program of QRV3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "only the owner may connect";
  EXPECT_FALSE(InstanceListener::send(dir.path(), "another name", InstanceListener::Request::bringForward));
}

TEST(InstanceChannel, NobodyListeningMeansNoAnswer) {
  testing::TempMachineDir dir;
  EXPECT_FALSE(InstanceListener::send(dir.path(), "The Program of QRV3", InstanceListener::Request::bringForward));
  {
    auto listener = InstanceListener::start(dir.path(), "The Program of QRV3", [](InstanceListener::Request) {});
    ASSERT_NE(listener, nullptr);
  }
  EXPECT_FALSE(InstanceListener::send(dir.path(), "The Program of QRV3", InstanceListener::Request::bringForward))
      << "a stopped listener removes its socket";
}

}  // namespace
}  // namespace qrv::platform
