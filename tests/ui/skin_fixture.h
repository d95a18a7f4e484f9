#pragma once
// The skinned controls' small world: the framework's test world (virtual clock, demo
// resources, a fixed desktop) with a message catalogue of one language, the current
// colour scheme and a shown top-level window to put controls in.

#include "tests/framework/framework_fixture.h"

#include "common/message_catalogue.h"
#include "framework/control.h"
#include "ui/colour_scheme.h"

#include <atomic>
#include <memory>

namespace qrv::ui::testing {

class SkinTest : public framework::testing::FrameworkTest {
 protected:
  explicit SkinTest(common::Language language = common::Language::English)
      : FrameworkTest(language == common::Language::Korean ? 1042 : 1033), catalogue_(language, noticeStyle_) {}

  void SetUp() override {
    FrameworkTest::SetUp();
    host_ = framework::testing::makeTopLevel(*app_, "SkinHost", "skin host", framework::Rect{100, 100, 500, 400});
    host_->show(framework::ShowCommand::Normal);
  }

  /// Puts `control` into the host window at `pixels` (host client pixels) as template id `id`.
  template <class T>
  T& place(std::unique_ptr<T>& control, framework::ControlKind kind, int id, framework::Rect pixels,
           const std::string& text = "", uint32_t style = 0) {
    framework::ControlTemplate t;
    t.kind = kind;
    t.id = id;
    t.text = text;
    t.style = style;
    EXPECT_TRUE(control->createFrom(*host_, t, pixels));
    return *control;
  }

  std::atomic<int32_t> noticeStyle_{1};
  common::MessageCatalogue catalogue_;
  ColourScheme scheme_{0};
  std::unique_ptr<framework::Window> host_;
};

}  // namespace qrv::ui::testing
