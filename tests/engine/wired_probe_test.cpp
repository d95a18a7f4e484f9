// The wired probe on a small notebook: a wired adapter whose cable goes into one of
// three segments, two fixed-address wired profiles whose gateways sit on different
// segments, and the frames another host hands the adapter. Everything on virtual time.

#include "engine/arp_frame.h"
#include "engine/wired_probe.h"
#include "platform/thread.h"
#include "tests/engine/apply_fixture.h"
#include "tests/engine/slow_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qrv::engine {
namespace {

using testing::ApplyRig;

/// "LAN" without a cable, the three segments it can go into (traffic on "first"), and
/// the wired profiles: two with fixed addresses, on "first" and "second", and one DHCP.
std::string notebook(const std::string& options) {
  sim::test::AdapterSpec lan = testing::lanAdapter("");
  lan.more = "mac = \"00:0D:56:00:00:02\"";
  return sim::test::NotebookBuilder()
      .segment("first", "10.1.0.1", "dhcp = false\nhosts = [\"10.1.0.9\"]\ntraffic_ms = 700")
      .segment("second", "10.2.0.1", "dhcp = false\ntraffic_ms = 0")
      .segment("elsewhere", "10.3.0.1", "dhcp = false\nhosts = [\"10.3.0.9\"]\ntraffic_ms = 0")
      .adapter(lan)
      .options(options)
      .profile(sim::test::fixedWiredProfile("First", "10.1.0.50", "10.1.0.1", 1))
      .profile(sim::test::fixedWiredProfile("Second", "10.2.0.50", "10.2.0.1", 2))
      .profile({"Dynamic", "wired", "dhcp = true"});
}

constexpr const char* kProbeOn = "auto_switch_8023 = 1\nexclusive_mode = 1\n";

uint32_t ipOf(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t ip = 0;
  std::memcpy(&ip, bytes, 4);
  return ip;
}

const arp::Mac kStation{0x00, 0x0D, 0x56, 0x00, 0x00, 0x02};

/// The page's calls in order.
class RecordedPage final : public ProbePage {
 public:
  void showCancel(bool shown) override { add(shown ? "cancel shown" : "cancel hidden"); }
  void enableApply(bool enabled) override { add(enabled ? "apply on" : "apply off"); }
  void enableList(bool enabled) override { add(enabled ? "list on" : "list off"); }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void add(std::string c) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(c));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class ProbeRig : public ApplyRig {
 public:
  explicit ProbeRig(const std::string& storedOptions = kProbeOn)
      : ApplyRig(notebook(storedOptions)),
        probe(WiredProbe::Ports{
            .engine = engine,
            .registry = *d.book.registry,
            .driver = d.channel,
            .options = options,
            .clock = d.book.clock,
            .trace = d.book.trace,
            .startApply = [this](std::string_view name, AdapterEntry& a) {
              std::lock_guard lock(mutex);
              applied.emplace_back(name);
              (void)a;
            },
            .notice = [this](AdapterEntry&, std::string text) { notices.push_back(std::move(text)); },
            .matchWiredProfile = [this](AdapterEntry& a) { store.matchWiredProfile(a); },
            .showAdapterStatus = {},
            .loadList = [this](AdapterEntry&) { ++listLoads; },
            .keepAlive = {},
            .viewGate = gate}) {
    engine.currentAdapter = &at(0);
    probe.attachPage(&page);
  }

  AdapterEntry& eth() { return at(0); }
  void plug(const char* segment) {
    ASSERT_TRUE(d.book.nb().changes().plugCable("eth", segment));
    d.book.run(50);
    probe.onCablePluggedIn(eth());
  }
  /// Runs until the probe has ended, within `boundMs`.
  void runUntilEnded(uint64_t boundMs = 60000) {
    for (uint64_t t = 0; t < boundMs && engine.probeRunning.load(); t += 100) d.book.run(100);
    EXPECT_FALSE(engine.probeRunning.load()) << "the probe did not end";
  }
  std::vector<std::string> appliedNames() {
    std::lock_guard lock(mutex);
    return applied;
  }
  bool traced(const std::string& text) {
    for (const std::string& l : d.book.trace.channel("probe")) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  RecordedPage page;
  std::vector<std::string> applied;
  int listLoads = 0;
  WiredProbe probe;
};

TEST(ArpFrame, RequestCarriesStationAddressesAndPadding) {
  const arp::RequestFrame f = arp::buildRequest(kStation, ipOf(10, 1, 0, 50), ipOf(10, 1, 0, 1));
  const uint8_t expected[42] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x0D, 0x56, 0x00, 0x00, 0x02, 0x08, 0x06,
                                0x00, 0x01, 0x08, 0x00, 6,    4,    0x00, 0x01, 0x00, 0x0D, 0x56, 0x00, 0x00, 0x02,
                                10,   1,    0,    50,   0,    0,    0,    0,    0,    0,    10,   1,    0,    1};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), f.begin()));
  EXPECT_TRUE(std::all_of(f.begin() + 42, f.end(), [](uint8_t b) { return b == 0; }));
}

TEST(ArpFrame, AnswerTestLooksOnlyInsideTheBytesRead) {
  // A reply to the station from 10.1.0.1, cut at every length: only a frame holding the
  // whole sender address counts, and nothing outside the frame is read (the sanitizers
  // catch a read past the end of the exact-size copies).
  std::vector<uint8_t> reply(60, 0);
  std::copy(kStation.begin(), kStation.end(), reply.begin());
  const uint8_t gw[4] = {10, 1, 0, 1};
  std::copy(std::begin(gw), std::end(gw), reply.begin() + 28);
  for (size_t n = 0; n <= reply.size(); ++n) {
    const std::vector<uint8_t> cut(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(arp::isAnswer(cut, kStation, ipOf(10, 1, 0, 1)), n >= 32) << n;
    EXPECT_FALSE(arp::isFromStation(cut, kStation)) << n;
  }
  EXPECT_FALSE(arp::isAnswer(reply, kStation, ipOf(10, 1, 0, 9)));
  reply[5] ^= 1;
  EXPECT_FALSE(arp::isAnswer(reply, kStation, ipOf(10, 1, 0, 1)));
  EXPECT_FALSE(arp::stationAddress(std::vector<uint8_t>(5, 1)).has_value());
  EXPECT_EQ(arp::stationAddress(std::vector<uint8_t>(kStation.begin(), kStation.end())), kStation);
}

TEST(WiredProbe, CandidatesComeInAscendingOrderAndSkipDhcpProfiles) {
  ProbeRig rig;
  uint32_t t = 0;
  WiredCandidate c;
  std::vector<std::string> names;
  while (rig.probe.findCandidate(c, t)) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(t, 3u);
}

TEST(WiredProbe, TheProfileWhoseGatewayAnswersIsApplied) {
  struct Case {
    const char* segment;
    const char* applied;
  };
  // On the first segment both gateways would be asked for in turn: the lower order
  // answers first. On the second, First's gateway stays silent and Second answers.
  const Case cases[] = {{"first", "First"}, {"second", "Second"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    ProbeRig rig;
    rig.plug(c.segment);
    EXPECT_TRUE(rig.engine.probeRunning.load());
    EXPECT_EQ(rig.notices, (std::vector<std::string>{rig.catalogue.noticeText(8)}));
    rig.runUntilEnded();
    EXPECT_EQ(rig.appliedNames(), (std::vector<std::string>{c.applied}));
    EXPECT_TRUE(rig.traced("\"" + std::string(c.applied) + "\": gateway"));
    // Found: the list comes back; Apply is left to the apply.
    EXPECT_EQ(rig.page.calls(),
              (std::vector<std::string>{"cancel shown", "apply off", "list off", "cancel hidden", "list on"}));
  }
}

TEST(WiredProbe, WithNoGatewayAnsweringNothingIsAppliedAndThePageIsWorkedOutAgain) {
  ProbeRig rig;
  rig.plug("elsewhere");
  const uint64_t started = rig.d.book.clock.monotonicMs();
  rig.runUntilEnded();
  EXPECT_TRUE(rig.appliedNames().empty());
  // No traffic at all: the walk starts once the first 33 s have passed, then each
  // candidate is asked for 500 ms.
  const uint64_t took = rig.d.book.clock.monotonicMs() - started;
  EXPECT_GE(took, 33000u + 2 * 500u);
  EXPECT_LT(took, 33000u + 2 * 500u + 300u);
  EXPECT_TRUE(rig.traced("\"First\": 13 requests for gateway 10.1.0.1 from 10.1.0.50: no answer"));
  EXPECT_TRUE(rig.traced("\"Second\": 13 requests for gateway 10.2.0.1 from 10.2.0.50: no answer"));
  EXPECT_EQ(rig.page.calls(), (std::vector<std::string>{"cancel shown", "apply off", "list off", "cancel hidden",
                                                        "list on", "apply on"}));
  EXPECT_EQ(rig.listLoads, 1);
  EXPECT_TRUE(rig.eth().profileName.empty());
  EXPECT_TRUE(rig.eth().statusText.empty());
}

TEST(WiredProbe, FramesThatAreNotTheAnswerAreHeardAndIgnored) {
  // While First's gateway is asked for, another host hands the adapter: a reply to it
  // from a host that is not the gateway, frames too short to hold the sender address,
  // an empty frame and a long one of noise. None of them is the answer.
  ProbeRig rig;
  rig.plug("elsewhere");
  rig.d.book.run(33000 + 100);
  std::vector<uint8_t> fromHost(60, 0);
  std::copy(kStation.begin(), kStation.end(), fromHost.begin());
  const uint8_t host[4] = {10, 1, 0, 9};
  std::copy(std::begin(host), std::end(host), fromHost.begin() + 28);
  std::vector<std::vector<uint8_t>> frames{fromHost, {}};
  for (size_t n : {1u, 6u, 12u, 31u}) {
    std::vector<uint8_t> shortOne(fromHost.begin(), fromHost.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == 31) std::memcpy(shortOne.data() + 28, "\x0A\x01\x00", 3);  // all but the last byte of 10.1.0.1
    frames.push_back(shortOne);
  }
  std::vector<uint8_t> noise(1514);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
  std::copy(kStation.begin(), kStation.end(), noise.begin());
  frames.push_back(noise);
  for (auto& f : frames) ASSERT_TRUE(rig.d.book.nb().changes().deliverFrame("eth", f));
  rig.runUntilEnded();
  EXPECT_TRUE(rig.appliedNames().empty());
  EXPECT_TRUE(rig.traced("\"First\": a frame for us that is not the answer (from 10.1.0.9)"));
  EXPECT_TRUE(rig.traced("\"First\": a frame for us that is not the answer (a frame of 31 bytes)"));

  // The same way in, a real answer from First's gateway is taken.
  ProbeRig again;
  again.plug("elsewhere");
  again.d.book.run(33000 + 100);
  std::vector<uint8_t> answer = fromHost;
  std::memcpy(answer.data() + 28, "\x0A\x01\x00\x01", 4);
  ASSERT_TRUE(again.d.book.nb().changes().deliverFrame("eth", answer));
  again.runUntilEnded();
  EXPECT_EQ(again.appliedNames(), (std::vector<std::string>{"First"}));
}

TEST(WiredProbe, NoProbeWhenThereIsNothingToFindOut) {
  struct Case {
    const char* what;
    const char* options;
    std::vector<std::string> removed;
    bool alreadyOnFirst;  // the adapter has First's address, mask and gateway
    bool notice;
  };
  const Case cases[] = {
      {"the option off", "auto_switch_8023 = 0\n", {}, false, false},
      {"no fixed-address wired profile", kProbeOn, {"First", "Second"}, false, true},
      {"the one candidate already in effect", kProbeOn, {"Second"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeRig rig(c.options);
    for (const std::string& name : c.removed) ASSERT_TRUE(rig.store.remove(name));
    if (c.alreadyOnFirst) {
      rig.eth().dhcp = 0;
      rig.eth().ipAddress = ipOf(10, 1, 0, 50);
      rig.eth().subnetMask = ipOf(255, 255, 255, 0);
      rig.eth().gateway = ipOf(10, 1, 0, 1);
    }
    rig.plug("first");
    EXPECT_FALSE(rig.engine.probeRunning.load());
    EXPECT_FALSE(rig.engine.probeThread);
    EXPECT_EQ(rig.notices, c.notice ? std::vector<std::string>{rig.catalogue.noticeText(2)} : std::vector<std::string>{});
    EXPECT_EQ(rig.listLoads, 1);
  }
  // With the same single candidate but another address on the adapter, it is probed.
  ProbeRig other;
  ASSERT_TRUE(other.store.remove("Second"));
  other.eth().dhcp = 0;
  other.eth().ipAddress = ipOf(10, 1, 0, 51);
  other.plug("first");
  EXPECT_TRUE(other.engine.probeRunning.load());
  other.runUntilEnded();
  EXPECT_EQ(other.appliedNames(), (std::vector<std::string>{"First"}));
}

TEST(WiredProbe, StopEndsABusyProbeAtOnceAndCancelsItsRead) {
  struct Case {
    const char* what;
    uint64_t runMs;  // before the stop: listening, then asking for a gateway
  };
  const Case cases[] = {{"listening", 2000}, {"walking", 33000 + 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeRig rig;
    rig.plug("elsewhere");
    rig.d.book.run(c.runMs);
    ASSERT_TRUE(rig.engine.probeRunning.load());
    const uint64_t before = rig.d.book.clock.monotonicMs();
    EXPECT_TRUE(rig.probe.stop());
    EXPECT_LE(rig.d.book.clock.monotonicMs() - before, WiredProbe::kCandidateRoundMs);
    EXPECT_TRUE(rig.engine.probeThread->finished());
    EXPECT_FALSE(rig.engine.probeRunning.load());
    EXPECT_FALSE(rig.engine.probeStopEvent.isSet());
    EXPECT_FALSE(rig.traced("still pending"));
    EXPECT_TRUE(rig.appliedNames().empty());
    // The Cancel button's page end: the list, Apply and the lines back.
    const std::vector<std::string> calls = rig.page.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"cancel hidden", "list on", "apply on"}));
    // Nothing more happens afterwards.
    rig.d.book.run(60000);
    EXPECT_TRUE(rig.appliedNames().empty());
  }
}

/// A probe page whose first call takes a while (testing::SlowCalls).
class SlowProbePage final : public ProbePage, public testing::SlowCalls {
 public:
  using SlowCalls::SlowCalls;
  void showCancel(bool) override { slow(); }
  void enableApply(bool) override { slow(); }
  void enableList(bool) override { slow(); }
};

// The view's shutdown order while the probe's thread is inside a page call (its start
// on the page): the call under way comes out before the page is let go, and none
// follows, to the probe's end.
TEST(WiredProbe, APageCallUnderWayAtTheDetachComesOutBeforeThePageGoes) {
  ProbeRig rig;
  SlowProbePage page(rig.d.book.clock);
  rig.probe.attachPage(&page);
  rig.plug("first");
  ASSERT_TRUE(testing::runUntil(rig.d.book, [&] { return page.inside.load(); }, 5000))
      << "the probe did not reach the page";

  EXPECT_TRUE(testing::detachAndLetGo(rig.d.book, *rig.gate, page, [&] { rig.probe.attachPage(nullptr); }))
      << "the page call did not come out";
  rig.runUntilEnded();
  EXPECT_EQ(rig.appliedNames(), (std::vector<std::string>{"First"}));
  EXPECT_EQ(page.afterLetGo.load(), 0);
}

TEST(WiredProbe, TheNetworkCheckAsksOnlyWhenItMust) {
  struct Case {
    const char* what;
    uint32_t ip;
    uint32_t gateway;
    uint32_t dhcp;
    uint32_t sincePlugMs;
    bool passes;
    bool asked;
  };
  const Case cases[] = {
      {"the gateway answers", ipOf(10, 2, 0, 50), ipOf(10, 2, 0, 1), 0, 40000, true, true},
      {"no answer", ipOf(10, 1, 0, 50), ipOf(10, 1, 0, 1), 0, 40000, false, true},
      {"DHCP", ipOf(10, 1, 0, 50), ipOf(10, 1, 0, 1), 1, 40000, true, false},
      {"a 192.168 address", ipOf(192, 168, 0, 5), ipOf(10, 1, 0, 1), 0, 40000, true, false},
      {"just plugged in", ipOf(10, 1, 0, 50), ipOf(10, 1, 0, 1), 0, 37000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeRig rig;
    ASSERT_TRUE(rig.d.book.nb().changes().plugCable("eth", "second"));
    rig.d.book.run(50);
    rig.eth().encryption = rig.d.book.clock.tickCount() - c.sincePlugMs;
    profiles::ProfileListEntry e;
    e.name = "Entry";
    e.unordered = c.dhcp;
    e.bandOrIp = c.ip;
    e.ibssOrGateway = c.gateway;
    const uint64_t before = rig.d.book.clock.monotonicMs();
    EXPECT_EQ(rig.probe.checkNetwork(rig.eth(), e), c.passes);
    const uint64_t took = rig.d.book.clock.monotonicMs() - before;
    EXPECT_EQ(rig.traced("passes without asking"), !c.asked);
    if (!c.passes) {
      EXPECT_GE(took, WiredProbe::kCheckMs);
    }
    EXPECT_LE(took, WiredProbe::kCheckMs + WiredProbe::kCheckRoundMs);
  }
}

}  // namespace
}  // namespace qrv::engine
