#pragma once
// The main frame's pages in a small world: the framework's test world (virtual clock, a
// fixed desktop) with the program's own resources in one language, a frame holding a
// stand-in of the main view (its template and class) and the four further pages (the
// real no-device page among them), and a page switch over the frame whose notices and
// animation option the test holds.

#include "tests/framework/framework_fixture.h"
#include "tests/ui/program_application.h"

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "framework/frame_window.h"
#include "ui/colour_scheme.h"
#include "ui/no_device_page.h"
#include "ui/page_switch.h"
#include "ui/pages.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace qrv::ui::testing {

class PagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { framework::testing::qtApp(); }

  explicit PagesTest(common::Language language = common::Language::English)
      : language_(language), templates_(language), catalogue_(language, noticeStyle_) {}

  void SetUp() override {
    ASSERT_TRUE(makeProgramApplication({.clock = clock_, .trace = trace_, .desktop = desktop_, .language = language_},
                                       resources_, app_));
    frame_ = std::make_unique<framework::FrameWindow>(*app_);
    framework::CreateParams p;
    p.className = "QRV3MainFrame";
    p.title = "Quorvane";
    p.rect = framework::Rect{100, 100, 600, 540};
    p.style = framework::kWsCaption | framework::kWsSysMenu;
    ASSERT_TRUE(frame_->createFrame(p));
    main_ = std::make_unique<framework::FormView>(*app_, templates_[common::TemplateSlot::mainView]);
    ASSERT_TRUE(main_->createView(*frame_, kFirstPaneId, "CQRV3View"));
    const PageSpec* specs[] = {&kWirelessPage, &kTcpIpPage, &kSettingsPage};
    for (size_t i = 0; i < 3; ++i) {
      pages_[i] = std::make_unique<Page>(*app_, templates_, *specs[i]);
      ASSERT_TRUE(pages_[i]->createIn(*frame_));
    }
    noDevice_ = std::make_unique<NoDevicePage>(*app_, templates_, scheme_, catalogue_);
    ASSERT_TRUE(noDevice_->createIn(*frame_));
    noDevice_->OnInitialUpdate();
    frame_->setActiveView(main_.get());
    frame_->show(framework::ShowCommand::Normal);
    switch_ = std::make_unique<PageSwitch>(PageSwitch::Ports{
        .frame = *frame_,
        .previousPage = previous_,
        .animate = [this] { return animate_.load(); },
        .notifyView = [this](PageNotice n, netconfig::AdapterEntry* a) { notices_.push_back({n, a}); }});
  }

  void TearDown() override {
    switch_.reset();
    if (frame_) frame_->destroy();
  }

  /// The fader windows shown now.
  std::vector<framework::Window*> faders() const {
    std::vector<framework::Window*> out;
    for (framework::Window* w : app_->topLevelWindows()) {
      if (w->title() == kSwitchFaderName && w->visible()) out.push_back(w);
    }
    return out;
  }

  struct Notice {
    PageNotice notice;
    netconfig::AdapterEntry* adapter;
  };

  common::Language language_;
  platform::VirtualClock clock_{platform::VirtualClock::Options{0x10000, true, "ui"}};
  platform::Trace trace_{clock_};
  framework::testing::FixedDesktop desktop_;
  framework::ResourceTable resources_;
  common::DialogTemplateTable templates_;
  std::atomic<int32_t> noticeStyle_{1};
  common::MessageCatalogue catalogue_;
  ColourScheme scheme_{0};
  std::unique_ptr<framework::Application> app_;
  std::unique_ptr<framework::FrameWindow> frame_;
  std::unique_ptr<framework::FormView> main_;
  std::array<std::unique_ptr<Page>, 3> pages_;
  std::unique_ptr<NoDevicePage> noDevice_;
  framework::FormView* previous_ = nullptr;
  std::atomic<bool> animate_{false};
  std::vector<Notice> notices_;
  std::unique_ptr<PageSwitch> switch_;
};

}  // namespace qrv::ui::testing
