// The driver channel against a scripted device: the request buffer byte for byte, the
// retry rules, the service-start fallback, the version check and frame writes. All on
// the virtual clock.

#include "driver/driver_channel.h"
#include "platform/thread.h"
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace qrv::driver {
namespace {

using namespace qrv::platform;

// A device whose replies are scripted: each call pops the next outcome (an error number,
// or 0 with a reply written by `answer`).
struct Script {
  // An empty queue counts as success, so a test lists just the outcomes it wants before the device
  // starts answering normally.
  std::deque<uint32_t> ioctlErrors;       // 0 = success
  std::deque<uint32_t> writeErrors;       // 0 = done at once, 997 = pending
  // Called for successful requests alone. It writes its data into the reply buffer, and its result
  // becomes the reply's data length.
  std::function<uint32_t(uint32_t code, uint8_t* buffer)> answer;  // returns data length
  std::vector<std::vector<uint8_t>> requests;
  std::vector<uint64_t> callTimes;
  // While false, opening the device fails with ERROR_FILE_NOT_FOUND. Starting the scripted service
  // sets it to true.
  bool present = true;
  // Counts attempts, failed ones included.
  int opens = 0;
};

// Plays one opened device. The queues and records live in the Script it refers to, not in the
// device, so they carry over when the channel closes one device and opens another.
class ScriptedDevice : public DeviceFile {
 public:
  ScriptedDevice(Script& s, Clock& c) : s_(s), c_(c) {}
  bool deviceIoControl(uint32_t code, const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t,
                       uint32_t* returned) override {
    // Recorded before the outcome is chosen, so failed attempts show up in the counts. The bytes
    // are copied before an answer is written, which keeps the request intact even if in and out
    // are the same buffer.
    s_.requests.emplace_back(in, in + inSize);
    s_.callTimes.push_back(c_.monotonicMs());
    uint32_t err = s_.ioctlErrors.empty() ? 0 : s_.ioctlErrors.front();
    if (!s_.ioctlErrors.empty()) s_.ioctlErrors.pop_front();
    if (err != 0) {
      last_ = err;
      return false;
    }
    const uint32_t length = s_.answer ? s_.answer(code, out) : 0;
    // The length goes into the reply's own header, where the channel looks for it; the returned
    // byte count is the whole buffer whatever the data length.
    DriverRequest::writeDword({out, DriverRequest::kSize}, DriverRequest::kDataLengthOffset, length);
    if (returned) *returned = DriverRequest::kSize;
    return true;
  }
  bool readFrame(const std::shared_ptr<OverlappedIo>&) override { return false; }
  bool writeFrame(const std::shared_ptr<OverlappedIo>& io, uint32_t length) override {
    s_.callTimes.push_back(c_.monotonicMs());
    uint32_t err = s_.writeErrors.empty() ? 0 : s_.writeErrors.front();
    if (!s_.writeErrors.empty()) s_.writeErrors.pop_front();
    if (err == 0) {
      // A write that succeeds at once still completes its io, so whoever looks at the io finds the
      // result and the length there.
      io->complete(0, length);
      return true;
    }
    last_ = err;
    if (err == ERROR_IO_PENDING) {
      // The io is begun before pending_ makes it reachable, so a completer that picks it up finds
      // an operation in progress.
      io->begin();
      pending_ = io;
    }
    // A pending write also returns false, as overlapped calls do on Windows; the caller tells it
    // from a failure by lastError().
    return false;
  }
  void cancelIo() override {}
  void close() override {}
  uint32_t lastError() const override { return last_; }
  // Public so that a test can complete the write later from another thread.
  std::shared_ptr<OverlappedIo> pending_;

 private:
  Script& s_;
  Clock& c_;
  uint32_t last_ = 0;
};

class ScriptedDevices : public DeviceFiles {
 public:
  ScriptedDevices(Script& s, Clock& c) : s_(s), c_(c) {}
  uint32_t open(std::string_view path, std::unique_ptr<DeviceFile>& out) override {
    // Path and count are recorded before the presence check, which is how tests see an open that
    // failed.
    paths.emplace_back(path);
    ++s_.opens;
    if (!s_.present) return ERROR_FILE_NOT_FOUND;
    auto d = std::make_unique<ScriptedDevice>(s_, c_);
    // A borrowed pointer: ownership moves to the caller on the next line, so it may be used only
    // while the channel keeps this device open.
    last = d.get();
    out = std::move(d);
    return ERROR_SUCCESS;
  }
  std::vector<std::string> paths;
  ScriptedDevice* last = nullptr;

 private:
  Script& s_;
  Clock& c_;
};

// A service manager whose NdisQrv start makes the device appear.
class ScriptedServices : public ServiceManager {
 public:
  explicit ScriptedServices(Script& s) : s_(s) {}
  struct Svc : Service {
    // References into the script and the owner, because a new Svc is made for each openService()
    // and its own members would be lost with it.
    Script& s;
    int& starts;
    Svc(Script& sc, int& st) : s(sc), starts(st) {}
    // Reports success and leaves the status as the caller passed it in.
    bool queryStatus(ServiceStatus&, uint32_t*) override { return true; }
    bool start(uint32_t*) override {
      ++starts;
      s.present = true;
      return true;
    }
    bool stop(ServiceStatus&, uint32_t*) override { return false; }
  };
  struct Scm : ServiceControlManager {
    ScriptedServices& owner;
    explicit Scm(ScriptedServices& o) : owner(o) {}
    std::unique_ptr<Service> openService(std::string_view name, uint32_t, uint32_t* error) override {
      // Noted before the installed check, so a lookup of a missing service is recorded as well.
      owner.openedNames.emplace_back(name);
      if (!owner.installed) {
        *error = ERROR_SERVICE_DOES_NOT_EXIST;
        return nullptr;
      }
      return std::make_unique<Svc>(owner.s_, owner.starts);
    }
  };
  std::unique_ptr<ServiceControlManager> openManager(uint32_t, uint32_t*) override {
    return std::make_unique<Scm>(*this);
  }
  bool installed = true;
  int starts = 0;
  std::vector<std::string> openedNames;

 private:
  Script& s_;
};

// A channel wired to scripted parts on a virtual clock. Member order matters: the channel is built
// from references to the members above it, so it has to be constructed last and destroyed first.
// It starts closed, and each test opens it.
class DriverChannelTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  HandleTable handles;
  Script script;
  ScriptedDevices devices{script, clock};
  ScriptedServices services{script};
  DriverChannel channel{{clock, devices, services, handles}};
};

TEST_F(DriverChannelTest, OpenUsesTheDeviceNameAndCreatesTheEvents) {
  int opened = 0;
  channel.setOnOpened([&] { ++opened; });
  ASSERT_TRUE(channel.open());
  EXPECT_EQ(devices.paths, std::vector<std::string>{"\\\\.\\NdisQrv"});
  EXPECT_EQ(opened, 1);
  // The device was there at the first try, so the service is not touched.
  EXPECT_EQ(services.starts, 0);
  // An assertion rather than an expectation, since the lines below dereference these events.
  ASSERT_TRUE(channel.bindingChangeEvent() && channel.mediaEvent() && channel.tcpipCancelEvent() &&
              channel.connectEvent() && channel.addrChangeEvent());
  // The number handed out for the driver must resolve to the very event the channel waits on, not
  // to a second one.
  EXPECT_EQ(handles.getAs<Event>(channel.bindingChangeHandle()), channel.bindingChangeEvent());
  EXPECT_EQ(handles.getAs<Event>(channel.mediaHandle()), channel.mediaEvent());
  // The binding and media events are auto-reset: one wait consumes a set.
  channel.mediaEvent()->set();
  EXPECT_TRUE(channel.mediaEvent()->wait(0));
  EXPECT_FALSE(channel.mediaEvent()->wait(0));
}

TEST_F(DriverChannelTest, OpenStartsTheServiceWhenTheDeviceIsAbsent) {
  script.present = false;
  ASSERT_TRUE(channel.open());
  EXPECT_EQ(services.openedNames, std::vector<std::string>{"NdisQrv"});
  EXPECT_EQ(services.starts, 1);
  // The first open finds no device, the service start makes it appear, and the second open
  // succeeds.
  EXPECT_EQ(script.opens, 2);
}

TEST_F(DriverChannelTest, OpenFailsWhenTheDriverIsNotInstalled) {
  script.present = false;
  services.installed = false;
  int opened = 0;
  channel.setOnOpened([&] { ++opened; });
  EXPECT_FALSE(channel.open());
  // The device is tried again even though the service could not be opened; only then does open()
  // give up, and without running the callback.
  EXPECT_EQ(script.opens, 2);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(channel.request({}, kQueryVersion, {}).has_value());
}

// The fixed buffer is 33032 bytes: 256 for the name (128 UTF-16 units), a dword with the name's
// length in bytes at 256, a dword with the data length at 260, and 32768 bytes of data from 264.
TEST_F(DriverChannelTest, RequestBufferLayout) {
  ASSERT_TRUE(channel.open());
  script.answer = [](uint32_t, uint8_t*) { return 0u; };
  const uint8_t payload[] = {1, 2, 3};
  // The explicit 77 goes out as the data length although the payload has 3 bytes; the byte after
  // the payload stays zero.
  ASSERT_TRUE(channel.request("\\DEVICE\\{AB}", kQueryOid, payload, 77).has_value());
  ASSERT_EQ(script.requests.size(), 1u);
  const auto& b = script.requests[0];
  ASSERT_EQ(b.size(), 33032u);
  const std::string name = "\\DEVICE\\{AB}";
  // Each ASCII character becomes its own byte followed by a zero. The 12 characters of this name
  // take 24 bytes, and 24 is the length expected at offset 256.
  for (size_t i = 0; i < name.size(); ++i) {
    EXPECT_EQ(b[2 * i], static_cast<uint8_t>(name[i]));
    EXPECT_EQ(b[2 * i + 1], 0);
  }
  EXPECT_EQ(b[2 * name.size()], 0) << "no terminator is counted";
  EXPECT_EQ(DriverRequest::readDword(b, 256), name.size() * 2);
  EXPECT_EQ(DriverRequest::readDword(b, 260), 77u);
  EXPECT_EQ(b[264], 1);
  EXPECT_EQ(b[266], 3);
  EXPECT_EQ(b[267], 0);
  // The driver itself: name length 0.
  ASSERT_TRUE(channel.request({}, kQueryVersion, {}).has_value());
  EXPECT_EQ(DriverRequest::readDword(script.requests[1], 256), 0u);
  // With no length given, the size of the whole data area is sent, not the payload's zero.
  EXPECT_EQ(DriverRequest::readDword(script.requests[1], 260), 32768u);
  // A name longer than 128 characters cannot be sent.
  EXPECT_FALSE(channel.request(std::string(129, 'x'), kQueryOid, {}).has_value());
}

// Three attempts at most. Only ERROR_NOT_READY earns another one; a different error ends the
// request at once, even after a retry, as the last case shows with two calls.
TEST_F(DriverChannelTest, NotReadyIsRetriedTwiceWithHundredMillisecondWaits) {
  ASSERT_TRUE(channel.open());
  struct Case {
    std::deque<uint32_t> errors;
    bool succeeds;
    size_t calls;
  } cases[] = {
      {{}, true, 1},
      {{ERROR_NOT_READY}, true, 2},
      {{ERROR_NOT_READY, ERROR_NOT_READY}, true, 3},
      {{ERROR_NOT_READY, ERROR_NOT_READY, ERROR_NOT_READY}, false, 3},
      {{ERROR_GEN_FAILURE}, false, 1},
      {{ERROR_NOT_READY, ERROR_DEVICE_NOT_CONNECTED}, false, 2},
  };
  for (auto& c : cases) {
    script.requests.clear();
    script.callTimes.clear();
    // Replaces whatever the previous case left, so a queue that was not used up cannot spill over.
    script.ioctlErrors = c.errors;
    EXPECT_EQ(channel.request({}, kQueryVersion, {}).has_value(), c.succeeds) << c.calls;
    ASSERT_EQ(script.requests.size(), c.calls);
    // Starts at 1 because a gap needs two calls. The virtual clock makes it exactly 100 ms, so no
    // tolerance is needed.
    for (size_t i = 1; i < script.callTimes.size(); ++i) {
      EXPECT_EQ(script.callTimes[i] - script.callTimes[i - 1], 100u);
    }
  }
}

TEST_F(DriverChannelTest, QueryOidAndSetOidShapes) {
  ASSERT_TRUE(channel.open());
  script.answer = [](uint32_t code, uint8_t* out) -> uint32_t {
    if (code != kQueryOid) return 0;
    uint8_t* data = out + DriverRequest::kDataOffset;
    data[4] = 0xAA;
    data[5] = 0xBB;
    // The reply's data repeats the OID in its first four bytes. queryOid() drops them, so a length
    // of 6 leaves the value AA BB.
    return 6;  // OID + 2 bytes of value
  };
  auto value = channel.queryOid("\\DEVICE\\{X}", 0x0D010102);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, (std::vector<uint8_t>{0xAA, 0xBB}));
  const auto& q = script.requests.back();
  EXPECT_EQ(DriverRequest::readDword(q, 264), 0x0D010102u);
  // A query announces the whole data area, which gives the driver room for a value of unknown
  // size.
  EXPECT_EQ(DriverRequest::readDword(q, 260), 32768u);

  const uint8_t ssid[] = {9, 8, 7};
  ASSERT_TRUE(channel.setOid("\\DEVICE\\{X}", 0x0D010102, ssid, 3));
  const auto& s = script.requests.back();
  // The length covers the OID as well: 4 + 3 bytes of value.
  EXPECT_EQ(DriverRequest::readDword(s, 260), 7u);
  EXPECT_EQ(DriverRequest::readDword(s, 264), 0x0D010102u);
  EXPECT_EQ(s[268], 9);
  EXPECT_EQ(s[270], 7);
  // Without a value the length still goes out, with zero bytes.
  ASSERT_TRUE(channel.setOid("\\DEVICE\\{X}", 0x0D010115, nullptr, 4));
  // 4 bytes of OID plus the 4 announced for the value.
  EXPECT_EQ(DriverRequest::readDword(script.requests.back(), 260), 8u);
  EXPECT_EQ(DriverRequest::readDword(script.requests.back(), 268), 0u);
}

// The text is compared from its start: "3.02" alone is enough, "3.0" is too short, and "13.02"
// holds the digits in the wrong place.
TEST_F(DriverChannelTest, VersionMustBeginWith302) {
  ASSERT_TRUE(channel.open());
  for (auto [text, ok] : {std::pair{"3.02.0001", true}, {"3.02", true}, {"3.01", false}, {"3.0", false},
                          {"", false}, {"13.02", false}}) {
    const std::string version = text;
    // The version is captured by value because script.answer stays set after this pass of the loop
    // has ended.
    script.answer = [version](uint32_t, uint8_t* out) {
      std::memcpy(out + DriverRequest::kDataOffset, version.data(), version.size());
      return static_cast<uint32_t>(version.size());
    };
    EXPECT_EQ(channel.checkVersion(), ok) << text;
  }
}

TEST_F(DriverChannelTest, ALengthWrittenBackPastTheDataAreaIsCut) {
  ASSERT_TRUE(channel.open());
  // Taken at its word, this length would read about 4 GB from a 33032-byte buffer. The channel
  // limits it to the 32768 bytes of the data area and still treats the request as answered.
  script.answer = [](uint32_t, uint8_t*) { return 0xFFFFFFFFu; };
  auto reply = channel.request({}, kQueryVersion, {});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->size(), 32768u);
}

// The same limit of three attempts as for requests, but with 50 ms between them.
TEST_F(DriverChannelTest, WriteFrameRules) {
  ASSERT_TRUE(channel.open());
  struct Case {
    const char* what;
    std::deque<uint32_t> errors;
    bool ok;
    size_t calls;
  } cases[] = {
      {"completes at once", {0}, true, 1},
      {"not ready, then completes", {ERROR_NOT_READY, 0}, true, 2},
      {"three times not ready", {ERROR_NOT_READY, ERROR_NOT_READY, ERROR_NOT_READY}, false, 3},
      {"device gone", {ERROR_DEVICE_NOT_CONNECTED}, false, 1},
  };
  for (auto& c : cases) {
    script.writeErrors = c.errors;
    script.callTimes.clear();
    // A new io for each case, so a completion from the one before cannot be mistaken for this
    // one's.
    auto io = std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false), 60);
    EXPECT_EQ(channel.writeFrame(io, 42), c.ok) << c.what;
    EXPECT_EQ(script.callTimes.size(), c.calls) << c.what;
    for (size_t i = 1; i < script.callTimes.size(); ++i) EXPECT_EQ(script.callTimes[i] - script.callTimes[i - 1], 50u);
  }
}

TEST_F(DriverChannelTest, PendingFrameWriteWaitsForItsCompletion) {
  ASSERT_TRUE(channel.open());
  script.writeErrors = {ERROR_IO_PENDING};
  auto io = std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false, "frame"), 60);
  // Started before the write because writeFrame() blocks this thread until the io completes. The
  // pending io is looked up after the sleep, once the write has been issued.
  auto completer = Thread::start(clock, "nic", [&] {
    clock.sleep(30);
    devices.last->pending_->complete(0, 42);
  });
  EXPECT_TRUE(channel.writeFrame(io, 42));
  // Exactly the completer's sleep: the write returned on the completion, with no polling interval
  // added.
  EXPECT_EQ(clock.monotonicMs(), 30u);
  // Joined before the test ends, since the thread uses the fixture through references.
  EXPECT_TRUE(completer->join(kInfinite));
}

// closeDevice() drops the device and keeps the events, so their handles stay valid across a lock;
// close() releases both.
TEST_F(DriverChannelTest, LockClosesTheDeviceAndUnlockReopensWithoutTheService) {
  ASSERT_TRUE(channel.open());
  channel.closeDevice();
  EXPECT_FALSE(channel.isOpen());
  EXPECT_FALSE(channel.request({}, kQueryVersion, {}).has_value());
  EXPECT_TRUE(channel.bindingChangeEvent()) << "events outlive a lock";
  script.present = false;
  // Unlike open(), reopening does not fall back on starting the service. It fails and can be tried
  // again once the device is back.
  EXPECT_FALSE(channel.reopenDevice());
  EXPECT_EQ(services.starts, 0);
  script.present = true;
  EXPECT_TRUE(channel.reopenDevice());
  EXPECT_TRUE(channel.isOpen());
  // Read before close(), to show afterwards that the old number no longer resolves.
  const uint32_t h = channel.bindingChangeHandle();
  channel.close();
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(handles.get(h), nullptr);
  EXPECT_FALSE(channel.bindingChangeEvent());
}

}  // namespace
}  // namespace qrv::driver
