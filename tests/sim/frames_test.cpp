// Raw frames between BeginFrames and EndFrames: own frames seen again, the gateway's
// ARP reply, background traffic, failing writes.

#include "sim_fixture.h"

#include "platform/sync.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// Serves as the source address of the requests, as the destination expected in the reply, and as
// the address background frames must not come from.
const std::vector<uint8_t> kStation{0x00, 0x0D, 0x56, 0x00, 0x00, 0x02};

// The ARP request the wired probe sends: who has `target`, tell `sender`.
std::vector<uint8_t> arpRequest(const Ip& sender, const Ip& target) {
  // 60 bytes is the shortest Ethernet frame without its checksum. The request uses the first 42
  // and the rest stays zero as padding.
  std::vector<uint8_t> f(60, 0);
  std::fill(f.begin(), f.begin() + 6, 0xFF);
  std::copy(kStation.begin(), kStation.end(), f.begin() + 6);
  const uint8_t head[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01};
  // These ten bytes fill offsets 12 to 21, which puts the sender's hardware address at 22 and its
  // IP address at 28.
  std::copy(std::begin(head), std::end(head), f.begin() + 12);
  std::copy(kStation.begin(), kStation.end(), f.begin() + 22);
  std::copy(sender.begin(), sender.end(), f.begin() + 28);
  // Offsets 32 to 37, the target's hardware address, stay zero because that is what the request
  // asks for. The target's IP address ends at 41.
  std::copy(target.begin(), target.end(), f.begin() + 38);
  return f;
}

// Opens the driver and gives reads and writes an overlapped block each, with its own event and a
// 1520-byte buffer. A test first sends kBeginFrames through c, then uses write() and read() on the
// same file; without it a read fails with ERROR_INVALID_FUNCTION.
class Frames : public ::testing::Test {
 protected:
  explicit Frames(const std::string& scenario = kBaseScenario)
      : n(scenario), f(openDriver(n.nb())), c(*f),
        readIo(std::make_shared<OverlappedIo>(std::make_shared<Event>(n.clock, true, false), 1520)),
        writeIo(std::make_shared<OverlappedIo>(std::make_shared<Event>(n.clock, true, false), 1520)) {}

  bool write(const std::vector<uint8_t>& frame) {
    // The frame must fit the 1520-byte buffer, since the copy goes by the frame's length.
    std::copy(frame.begin(), frame.end(), writeIo->buffer().begin());
    return f->writeFrame(writeIo, static_cast<uint32_t>(frame.size()));
  }
  /// Reads one frame within `ms`; empty when none came.
  std::vector<uint8_t> read(uint32_t ms) {
    // True means a frame was already waiting and the block is filled. Otherwise the read must be
    // pending, and the event tells when it completes.
    if (!f->readFrame(readIo)) {
      EXPECT_EQ(f->lastError(), ERROR_IO_PENDING);
      // A time-out does not end the read: it stays pending on readIo, and the next call carries on
      // with it.
      if (!readIo->event().wait(ms)) return {};
    }
    // A signalled event only means the read is over. An aborted one also sets it, and then there
    // is no frame to return.
    if (readIo->status() != ERROR_SUCCESS) return {};
    return std::vector<uint8_t>(readIo->buffer().begin(), readIo->buffer().begin() + readIo->bytes());
  }

  // The order of these members matters: the file is opened on the notebook, the client works on
  // the file, and both events use the notebook's clock. Destruction runs the other way, so the
  // file goes before the notebook.
  Notebook n;
  std::unique_ptr<DeviceFile> f;
  DriverClient c;
  std::shared_ptr<OverlappedIo> readIo;
  std::shared_ptr<OverlappedIo> writeIo;
};

TEST_F(Frames, OwnFrameThenTheGatewaysArpReply) {
  ASSERT_TRUE(c.request(kEth, ndis::kBeginFrames).ok);
  const std::vector<uint8_t> request = arpRequest({10, 0, 0, 50}, {10, 0, 0, 1});
  ASSERT_TRUE(write(request));
  EXPECT_EQ(writeIo->status(), ERROR_SUCCESS);
  EXPECT_EQ(writeIo->bytes(), 60u);
  EXPECT_EQ(read(20), request) << "the driver shows its own sends";
  const std::vector<uint8_t> reply = read(20);
  // Must stop the test, because the checks below take bytes by offset up to 32.
  ASSERT_GE(reply.size(), 42u);
  EXPECT_TRUE(std::equal(kStation.begin(), kStation.end(), reply.begin())) << "addressed to the asker";
  // In a reply the sender's IP address at offset 28 is the one that was asked for, here the
  // gateway's.
  EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 28, reply.begin() + 32), (std::vector<uint8_t>{10, 0, 0, 1}));
  EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 6, reply.begin() + 12),
            (std::vector<uint8_t>{0x00, 0x0F, 0x66, 0x00, 0x00, 0x01}));
}

TEST_F(Frames, NobodyAnswersForAnUnknownAddressOrWithoutCable) {
  ASSERT_TRUE(c.request(kEth, ndis::kBeginFrames).ok);
  ASSERT_TRUE(write(arpRequest({10, 0, 0, 50}, {10, 0, 0, 99})));
  EXPECT_FALSE(read(20).empty());  // own frame
  // The base scenario has traffic_ms = 0, so any frame in this time could only be an answer.
  EXPECT_TRUE(read(500).empty());
  ASSERT_TRUE(n.nb().changes().unplugCable("eth"));
  readIo->event().reset();
  // The read that timed out above is still pending on readIo. Cancelling it lets the next read()
  // start a new one instead of finding the old one under way.
  f->cancelIo();
  ASSERT_TRUE(write(arpRequest({10, 0, 0, 50}, {10, 0, 0, 1})));
  EXPECT_FALSE(read(20).empty());  // own frame
  EXPECT_TRUE(read(500).empty());
}

TEST_F(Frames, EndFramesAndCancelCompletePendingReadsAsAborted) {
  ASSERT_TRUE(c.request(kEth, ndis::kBeginFrames).ok);
  EXPECT_FALSE(f->readFrame(readIo));
  EXPECT_EQ(f->lastError(), ERROR_IO_PENDING);
  EXPECT_FALSE(f->readFrame(readIo)) << "the same read is still under way";
  f->cancelIo();
  EXPECT_TRUE(readIo->event().isSet());
  EXPECT_EQ(readIo->status(), ERROR_OPERATION_ABORTED);
  EXPECT_FALSE(f->readFrame(readIo));
  ASSERT_TRUE(c.request(kEth, ndis::kEndFrames).ok);
  EXPECT_EQ(readIo->status(), ERROR_OPERATION_ABORTED);
  // EndFrames aborted the pending read, and a new one is now refused outright instead of left
  // pending. The error code is what tells the two false results apart.
  EXPECT_FALSE(f->readFrame(readIo));
  EXPECT_EQ(f->lastError(), ERROR_INVALID_FUNCTION) << "no frames outside BeginFrames";
}

TEST_F(Frames, NotReadyWritesAndRemovedAdapter) {
  ASSERT_TRUE(c.request(kEth, ndis::kBeginFrames).ok);
  // The count is the number of writes that fail: the first write below is refused and the second
  // goes through.
  ASSERT_TRUE(n.nb().changes().setNotReady("eth", 1));
  EXPECT_FALSE(write(arpRequest({10, 0, 0, 50}, {10, 0, 0, 1})));
  EXPECT_EQ(f->lastError(), ERROR_NOT_READY);
  EXPECT_TRUE(write(arpRequest({10, 0, 0, 50}, {10, 0, 0, 1})));
  // Drains the sent frame and the gateway's reply, so that the read below finds nothing and stays
  // pending.
  while (!read(20).empty()) {
  }
  ASSERT_FALSE(f->readFrame(readIo));  // pending while the adapter goes
  ASSERT_TRUE(n.nb().changes().removeAdapter("eth"));
  EXPECT_TRUE(readIo->event().isSet());
  // A removed adapter ends the read with its own error, not with the ERROR_OPERATION_ABORTED that
  // a cancel or EndFrames gives.
  EXPECT_EQ(readIo->status(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(write(arpRequest({10, 0, 0, 50}, {10, 0, 0, 1})));
  EXPECT_EQ(f->lastError(), ERROR_DEVICE_NOT_CONNECTED);
}

class FramesWithTraffic : public Frames {
 protected:
  FramesWithTraffic() : Frames(withTraffic()) {}
  // Static because it runs to make the argument for the base constructor, before any part of the
  // object exists.
  static std::string withTraffic() {
    std::string s = kBaseScenario;
    // The count 14 is the length of "traffic_ms = 0"; with a wrong count the replacement would
    // damage the text after it.
    s.replace(s.find("traffic_ms = 0"), 14, "traffic_ms = 500");
    s.replace(s.find("cable = \"lan\""), 13, "cable = \"lan\"\nframe_write_error = 31");
    return s;
  }
};

TEST_F(FramesWithTraffic, BackgroundTrafficArrivesAndWritesFail) {
  ASSERT_TRUE(c.request(kEth, ndis::kBeginFrames).ok);
  int frames = 0;
  // With a frame about every 500 ms, each read of up to 1000 ms should return one. Asking for 15
  // out of 20 leaves room for uneven spacing.
  for (int i = 0; i < 20; ++i) {
    const std::vector<uint8_t> frame = read(1000);
    if (frame.empty()) continue;
    ++frames;
    EXPECT_EQ(frame.size(), 60u);
    EXPECT_NE(std::vector<uint8_t>(frame.begin() + 6, frame.begin() + 12), kStation) << "from someone else";
  }
  EXPECT_GE(frames, 15) << "about two a second";
  EXPECT_FALSE(write(arpRequest({10, 0, 0, 50}, {10, 0, 0, 1})));
  // frame_write_error = 31 in the scenario comes back as this error, whose Windows value is 31.
  EXPECT_EQ(f->lastError(), ERROR_GEN_FAILURE);
}

}  // namespace
}  // namespace qrv::sim::test
