#pragma once
// The Wireless Inspector's small world: a simulated notebook from a few lines of
// scenario on its virtual clock, the program's resources and windows on that clock, the
// driver channel and wireless control over the notebook, and one wireless adapter
// entry for the inspector to work on.

#include "ui/scan_dialog.h"

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "driver/driver_channel.h"
#include "driver/wireless_control.h"
#include "framework/application.h"
#include "framework/resources.h"
#include "platform/random_bytes.h"
#include "tests/framework/framework_fixture.h"
#include "tests/sim/notebook_builder.h"
#include "tests/sim/sim_fixture.h"
#include "tests/ui/program_application.h"
#include "ui/animated_static.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qrv::ui::testing {

inline constexpr const char* kDevice = "\\DEVICE\\{11111111-2222-3333-4444-555555555555}";

/// Four networks of four makers; "lab-5g" is out of range at first.
inline constexpr const char* kAir = R"(
[[networks]]
ssid = "cafe"
bssid = "00:00:0C:12:34:56"
channel = 6
band = "g"
rssi = -45

[[networks]]
ssid = "office"
bssid = "00:A0:C9:00:00:01"
channel = 11
band = "b"
encryption = "wep"
wep_key = "0102030405"
rssi = -72
beacon = 200

[[networks]]
ssid = "office"
bssid = "00:00:0A:00:00:02"
channel = 1
band = "g"
encryption = "wep"
wep_key = "0102030405"
rssi = -58

[[networks]]
ssid = "lab-5g"
bssid = "00:00:0B:00:00:03"
channel = 36
band = "a"
rssi = -83
in_range = false

[services]
wzcsvc = "stopped"
)";

/// The networks above and one a/b/g adapter "wlan"; `extra` adds lines to the adapter.
inline std::string scenario(const std::string& extra = "", const char* air = kAir) {
  return sim::test::NotebookBuilder()
      .machine("locale = 1033")
      .adapter({.id = "wlan",
                .guid = "{11111111-2222-3333-4444-555555555555}",
                .description = "Trevaline 802.11a/b/g Wireless Mini-PCI Adapter with a long description",
                .kind = "wireless",
                .bands = R"(["a", "b", "g"])",
                .more = extra})
      .then(air);
}

/// Wireless control needs somewhere to put status texts; the inspector sets none.
struct NoStatus : driver::AdapterStatus {
  void setStatus(driver::AdapterEntry*, int) override {}
  void setProfileLine(driver::AdapterEntry*, std::string_view) override {}
  bool isCurrent(const driver::AdapterEntry*) const override { return false; }
};

class InspectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { framework::testing::qtApp(); }

  /// Builds the notebook, the program's windows and the driver channel over it.
  void start(const std::string& toml, common::Language language = common::Language::English) {
    TearDown();  // a case of a table starts afresh (the old clock goes before the new one)
    book_ = std::make_unique<sim::test::Notebook>(toml);
    ASSERT_TRUE(makeProgramApplication(
        {.clock = book_->clock, .trace = book_->trace, .desktop = book_->nb().desktop(), .language = language},
        resources_, app_));
    catalogue_ = std::make_unique<common::MessageCatalogue>(language, noticeStyle_);
    templates_ = std::make_unique<common::DialogTemplateTable>(language);
    channel_ = std::make_unique<driver::DriverChannel>(driver::DriverChannel::Ports{
        book_->clock, book_->nb().deviceFiles(), book_->nb().serviceManager(), book_->handles});
    ASSERT_TRUE(channel_->open());
    wireless_ = std::make_unique<driver::WirelessControl>(driver::WirelessControl::Ports{
        *channel_, book_->clock, status_, book_->trace, random_, nullptr, nullptr, nullptr});
    adapter_.deviceName = kDevice;
    adapter_.description = "Trevaline 802.11a/b/g Wireless Mini-PCI Adapter with a long description";
    adapter_.wireless = 1;
    app_->runFor(10);  // the driver's first background scan
  }

  void TearDown() override {
    inspector_.reset();
    wireless_.reset();
    channel_.reset();
    app_.reset();
    book_.reset();
    resources_ = framework::ResourceTable{};
    adapter_.suspended = 0;
    adapter_.applying = 0;
  }

  WirelessInspector::Context context() {
    return WirelessInspector::Context{*app_, *catalogue_, *templates_, scheme_, *channel_, *wireless_};
  }

  /// Opens the inspector modeless (tests drive its timer with the clock).
  WirelessInspector& open() {
    inspector_ = std::make_unique<WirelessInspector>(context());
    inspector_->setAdapter(adapter_);
    EXPECT_TRUE(inspector_->createModeless(nullptr));
    return *inspector_;
  }

  ScanListView& list() { return *inspector_->controlAs<ScanListView>(WirelessInspector::kList); }
  std::vector<std::string> rows() { return list().rowsText(); }
  /// The names of the rows in list order.
  std::string names() {
    std::string s;
    for (int r = 0; r < list().rowCount(); ++r) s += (s.empty() ? "" : " ") + list().cellText(r, 4);
    return s;
  }
  std::string line(int id) { return inspector_->controlAs<AnimatedStatic>(id)->text(); }
  /// The driver's set lines for the adapter since `from`.
  std::vector<std::string> sets(size_t from = 0) {
    const std::vector<std::string> all = book_->trace.channel("oid");
    std::vector<std::string> out;
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].rfind("oid: set ", 0) == 0) out.push_back(all[i].substr(9));
    }
    return out;
  }
  size_t setCount() { return book_->trace.channel("oid").size(); }
  void clickButton(int id) { inspector_->controlAs<framework::PushButton>(id)->click(); }
  int rowOf(const std::string& mac) {
    for (int r = 0; r < list().rowCount(); ++r) {
      if (list().cellText(r, 5) == mac) return r;
    }
    return -1;
  }

  std::unique_ptr<sim::test::Notebook> book_;
  framework::ResourceTable resources_;
  std::unique_ptr<framework::Application> app_;
  std::atomic<int32_t> noticeStyle_{1};
  std::unique_ptr<common::MessageCatalogue> catalogue_;
  std::unique_ptr<common::DialogTemplateTable> templates_;
  ColourScheme scheme_{2};
  std::unique_ptr<driver::DriverChannel> channel_;
  NoStatus status_;
  platform::SystemRandomBytes random_;
  std::unique_ptr<driver::WirelessControl> wireless_;
  driver::AdapterEntry adapter_;
  std::unique_ptr<WirelessInspector> inspector_;
};

}  // namespace qrv::ui::testing
