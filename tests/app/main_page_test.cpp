// The main page through the whole program in-process on virtual time: the device combo
// as the notebook's adapters and connection names fill it, the page of a wireless and a
// wired adapter after the engine's work, the buttons as the selection and an apply
// enable them, the scheme spin, the IP-support question and the hidden gestures, given
// as the user gives them (window messages and Qt events on the page's widgets).

#include "startup_fixture.h"

#include "framework/combo_box.h"
#include "tests/framework/framework_fixture.h"
#include "framework/control.h"
#include "framework/list_view.h"
#include "ui/adapter_status_view.h"
#include "ui/qrv3_view.h"
#include "ui/view_messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qrv::app::testing {
namespace {

using namespace ui::page_id;
using netconfig::AdapterEntry;

class MainPageTest : public StartupTest {
 protected:
  /// Long enough for the start-up's own apply to end: a program is never ended while an
  /// apply runs in these tests.
  static constexpr uint64_t kSettleMs = 15000;
  ui::CQRV3View& view() { return *program_->view(); }
  std::string state(int id) { return view().controlState(id); }
  bool shown(int id) { return state(id).find(" hidden") == std::string::npos; }
  bool enabled(int id) { return state(id).find(" disabled") == std::string::npos; }
  template <class T>
  T& control(int id) {
    T* c = view().controlAs<T>(id);
    EXPECT_NE(c, nullptr) << id;
    return *c;
  }
  void click(int id) {
    control<framework::PushButton>(id).click();
    runFor(10);
  }
  void qtEvent(QEvent& e) {
    QApplication::sendEvent(view().widget(), &e);
    runFor(10);
  }
  void shiftRightDoubleClick(int x, int y) {
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    qtEvent(shift);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(x, y), QPointF(x, y), Qt::RightButton, Qt::RightButton,
                    Qt::ShiftModifier);
    qtEvent(dbl);
  }
};

TEST_F(MainPageTest, TheWirelessAdapterConnectsAndThePageFollows) {
  ASSERT_EQ(start(pageNotebook()), StartResult::running);
  runFor(kSettleMs);
  EXPECT_EQ(state(kDeviceCombo),
            "combo 1011 \"(Wireless Network Connection) Intel(R) PRO/Wireless 2200BG Network Connection\" "
            "items=[\"(Wireless Network Connection) Intel(R) PRO/Wireless 2200BG Network Connection\"[1],"
            "\"(Local Area Connection) Broadcom 440x 10/100 Integrated Controller\"[0]] sel=0");
  ASSERT_EQ(view().engine().currentAdapter.load(), &program_->adapters().at(0));
  EXPECT_TRUE(state(kProfileValue).starts_with("static 1024 \"Home\"")) << state(kProfileValue);
  EXPECT_TRUE(state(kConnectionValue).starts_with("static 1015 \"(Connected)\"")) << state(kConnectionValue);
  EXPECT_TRUE(state(kNetworkValue).starts_with("static 1018 \"home\"")) << state(kNetworkValue);
  EXPECT_TRUE(state(kChannelValue).starts_with("static 1026 \"6 Ch [2.437 GHz]\"")) << state(kChannelValue);
  for (int id : {kDisconnect, kDisable, kWirelessGroup, kApply, kAdd, kAutoSwitchOn}) EXPECT_TRUE(shown(id)) << id;
  for (int id : {kActivate, kCancelProbe, kIpQuestion, kIpYes, kIpNo, kPowerOff}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_NE(state(kAutoSwitchOn).find("checked"), std::string::npos);
  // The monitor's poll keeps the gauge on the adapter's signal.
  EXPECT_EQ(view().surface().gaugeFill(), ui::AdapterStatusView::gaugeFill(program_->adapters().at(0).rssi));
  EXPECT_GT(view().surface().gaugeFill(), 2);
  EXPECT_EQ(view().surface().icons().link, ui::strip_icon::kLinked);
  EXPECT_EQ(view().surface().icons().mode, ui::strip_icon::kAccessPoint);
}

TEST_F(MainPageTest, ADeviceWhoseConnectionNameCannotBeReadIsShownByItsDescription) {
  ASSERT_EQ(start(pageNotebook()), StartResult::running);
  runFor(kSettleMs);
  ASSERT_EQ(registry_->deleteTree(platform::HKEY_LOCAL_MACHINE,
                                  "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\"
                                  "{9E0B7D43-A2C1-4F58-8E36-7B5D19C0A4F2}\\Connection"),
            platform::ERROR_SUCCESS);
  const uint64_t before = clock_.monotonicMs();
  view().send(ui::kMsgBindingsChanged);
  // Five tries, 50 ms apart, before the description stands alone.
  EXPECT_GE(clock_.monotonicMs() - before, 200u);
  EXPECT_NE(state(kDeviceCombo).find(",\"Broadcom 440x 10/100 Integrated Controller\"[0]] sel=0"), std::string::npos)
      << state(kDeviceCombo);
  EXPECT_NE(state(kDeviceCombo).find("\"(Wireless Network Connection) Intel"), std::string::npos);
  runFor(kSettleMs);
}

TEST_F(MainPageTest, TheWiredAdapterPicksItsButtonsByTheSelectionAndTheApply) {
  ASSERT_EQ(start(pageNotebook()), StartResult::running);
  runFor(kSettleMs);
  control<framework::ComboBox>(kDeviceCombo).choose(1);
  runFor(10);
  ASSERT_EQ(view().engine().currentAdapter.load(), &program_->adapters().at(1));
  EXPECT_TRUE(state(kConnectionValue).starts_with("static 1015 \"(Connected)\"")) << state(kConnectionValue);
  for (int id : {kSupportLabel, kAutoSwitchLabel, kAutoSwitchOn, kAutoSwitchOff, kDisconnect, kDisable, kActivate,
                 kIpQuestion, kWirelessGroup, kNetworkValue, kCancelProbe}) {
    EXPECT_FALSE(shown(id)) << id;
  }
  auto& list = control<framework::ListView>(kList);
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_NE(list.rowText(0).find("Office LAN"), std::string::npos) << list.rowText(0);

  list.setSelection(-1);
  view().showAdapterStatus();
  EXPECT_FALSE(enabled(kApply));
  EXPECT_FALSE(enabled(kEdit));
  EXPECT_FALSE(enabled(kDelete));
  EXPECT_TRUE(enabled(kAdd));

  list.clickCell(0, 3);
  runFor(10);
  EXPECT_TRUE(enabled(kApply));
  EXPECT_TRUE(enabled(kEdit));
  EXPECT_TRUE(enabled(kDelete));

  click(kApply);
  EXPECT_TRUE(tracedContains("apply", "start adapter 1 \"Office LAN\" mode 1"));
  EXPECT_FALSE(enabled(kApply)) << "no second apply while the first runs";
  runFor(20000);
  EXPECT_TRUE(tracedContains("apply", "end adapter 1 \"Office LAN\" result 0"));
  // The lease's address change and the apply's end come at the same moment: when the
  // monitor sees the address after the apply ended, it rebuilds the list (which drops the
  // selection), else the row stays selected. Either way the buttons follow the selection,
  // and the apply has left nothing behind that keeps Apply off.
  EXPECT_EQ(enabled(kApply), list.selection() == 0) << list.selection();
  list.clickCell(0, 3);
  runFor(10);
  EXPECT_TRUE(enabled(kApply));
  EXPECT_NE(state(kIpValue).find("(DHCP)"), std::string::npos) << state(kIpValue);

  // Enter with a row selected is Edit, without one Add: the editor's TCP/IP page opens
  // on the profile, or on a new one; its Cancel comes back.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  qtEvent(enter);
  runFor(10);
  EXPECT_TRUE(tracedContains("editor", "tcpip page for \"Office LAN\""));
  EXPECT_NE(program_->frame()->activeView(), program_->view());
  program_->frame()->activeView()->pressEscape();  // Previous: for a wired profile the main page
  runFor(10);
  ASSERT_EQ(program_->frame()->activeView(), program_->view());
  list.setSelection(-1);
  qtEvent(enter);
  runFor(10);
  EXPECT_TRUE(tracedContains("editor", "tcpip page for \"\" (new)"));
}

TEST_F(MainPageTest, AListWithProfilesOfThePreviousLayoutAsksForTheConversionUnlessItWasDeclined) {
  ASSERT_EQ(start(pageNotebook() + R"(
[[stored.keys]]
path = "Old home"
values = [{ name = "nAutoIP", dword = 1 }, { name = "dwWirelessUse", dword = 1 }]
)"),
            StartResult::running);
  // The first fill of the device combo loaded the list; the monitor's poll asks later.
  EXPECT_TRUE(view().engine().conversionPromptPending.load());
  // The user answers the offer with No when it comes (its dialog runs a loop of its own,
  // so the answer comes from a timer, as a user's click would).
  auto user = framework::testing::makeTopLevel(*app_, "User", "");
  int offers = 0;
  user->setHandler(framework::kWmTimer, [&](framework::WParam, framework::LParam) -> framework::LResult {
    if (framework::Window* prompt = app_->findWindow("", std::string("Profile Manager"))) {
      if (auto* form = dynamic_cast<framework::Form*>(prompt)) {
        ++offers;
        form->controlAs<framework::PushButton>(framework::kIdCancel)->click();
      }
    }
    return 0;
  });
  user->setTimer(1, 100);
  runFor(kSettleMs);
  EXPECT_EQ(offers, 1) << "the poll offered the conversion once";
  EXPECT_FALSE(view().engine().conversionPromptPending.load()) << "the poll took the request over";
  EXPECT_EQ(control<framework::ListView>(kList).rowCount(), 1) << "the current profiles are listed all the same";

  view().engine().conversionDeclined = true;
  control<framework::ComboBox>(kDeviceCombo).choose(1);
  control<framework::ComboBox>(kDeviceCombo).choose(0);
  runFor(10);
  EXPECT_FALSE(view().engine().conversionPromptPending.load());
  runFor(kSettleMs);
}

TEST_F(MainPageTest, TheRebuildMessageLoadsTheListOfTheShownAdapterAgain) {
  ASSERT_EQ(start(pageNotebook()), StartResult::running);
  runFor(kSettleMs);
  control<framework::ComboBox>(kDeviceCombo).choose(1);
  runFor(10);
  auto& list = control<framework::ListView>(kList);
  ASSERT_EQ(list.rowCount(), 1);
  // Another writer takes the wired profile away; the list shows it until it is rebuilt.
  ASSERT_EQ(registry_->deleteTree(platform::HKEY_USERS, ".DEFAULT\\Software\\Quorvane\\Office LAN"),
            platform::ERROR_SUCCESS);
  EXPECT_EQ(list.rowCount(), 1);
  view().send(ui::kMsgRebuildList);
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(view().engine().currentAdapter.load(), &program_->adapters().at(1));
}

TEST_F(MainPageTest, TheSchemeSpinWrapsBothWaysAndTheOptionFollows) {
  ASSERT_EQ(start(pageNotebook()), StartResult::running);
  runFor(kSettleMs);
  auto& spin = control<framework::UpDown>(kSchemeSpin);
  struct Step {
    int delta;
    int scheme;
  };
  // From scheme 0: up goes back to 10, down wraps 10 to 0 and on to 1.
  for (const Step& s : {Step{+1, 10}, Step{+1, 9}, Step{-1, 10}, Step{-1, 0}, Step{-1, 1}}) {
    spin.step(s.delta);
    runFor(10);
    EXPECT_EQ(view().scheme().index(), s.scheme);
    EXPECT_EQ(program_->options().scheme.load(), s.scheme);
  }
}

TEST_F(MainPageTest, WithoutManagementThePageAsksAboutIpSupportAndOffersActivation) {
  ASSERT_EQ(start(pageNotebook({.exclusive = 0})), StartResult::running);
  runFor(kSettleMs);
  for (int id : {kIpQuestion, kIpYes, kIpNo, kActivate}) EXPECT_TRUE(shown(id)) << id;
  for (int id : {kApply, kAdd, kEdit, kDelete, kDisconnect, kDisable}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_FALSE(enabled(kList));
  EXPECT_NE(state(kStatusValue).find("Quorvane doens't manage the profile"), std::string::npos) << state(kStatusValue);

  control<framework::CheckButton>(kIpYes).click();
  runFor(10);
  EXPECT_EQ(program_->options().ipSupportMode.load(), 1);
  EXPECT_NE(state(kIpYes).find("checked"), std::string::npos);
  EXPECT_EQ(state(kIpNo).find("checked"), std::string::npos);
  control<framework::CheckButton>(kIpNo).click();
  runFor(10);
  EXPECT_EQ(program_->options().ipSupportMode.load(), 0);

  click(kActivate);
  EXPECT_EQ(program_->options().exclusiveMode.load(), 1);
  EXPECT_TRUE(tracedContains("apply", "start adapter 0 \"Home\""));
  runFor(kSettleMs);
  for (int id : {kApply, kAdd, kEdit, kDelete}) EXPECT_TRUE(shown(id)) << id;
  for (int id : {kIpQuestion, kActivate}) EXPECT_FALSE(shown(id)) << id;
  EXPECT_TRUE(enabled(kList));
}

TEST_F(MainPageTest, TheHiddenGesturesNeedShiftAndTheirPlace) {
  ASSERT_EQ(start(pageNotebook()), StartResult::running);
  runFor(kSettleMs);
  AdapterEntry& wlan = program_->adapters().at(0);
  std::vector<uint32_t> suspendedWhileOpen;
  view().setInspectorOpener([&](AdapterEntry& a) { suspendedWhileOpen.push_back(a.suspended); });

  const uint8_t animation = program_->options().animateWnd.load();
  shiftRightDoubleClick(522, 16);
  EXPECT_NE(program_->options().animateWnd.load(), animation);
  EXPECT_FALSE(view().engine().shiftPressed.load()) << "every right double-click clears Shift";

  // Without Shift first nothing happens.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(522, 16), QPointF(522, 16), Qt::RightButton, Qt::RightButton,
                  Qt::NoModifier);
  qtEvent(dbl);
  EXPECT_NE(program_->options().animateWnd.load(), animation);

  shiftRightDoubleClick(1, 2);
  EXPECT_EQ(suspendedWhileOpen, std::vector<uint32_t>{1});
  EXPECT_EQ(wlan.suspended, 0u);
  EXPECT_TRUE(tracedContains("page", "Wireless Inspector opened for adapter 0"));

  // A wired adapter shown: the corner opens nothing.
  control<framework::ComboBox>(kDeviceCombo).choose(1);
  runFor(10);
  shiftRightDoubleClick(1, 2);
  EXPECT_EQ(suspendedWhileOpen.size(), 1u);

  // Escape puts the main window down to the taskbar.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  qtEvent(escape);
  EXPECT_EQ(program_->frame()->placement().showCmd, framework::ShowCommand::Minimize);
}

TEST_F(MainPageTest, TheKoreanPageHasItsOwnTexts) {
  ASSERT_EQ(start(pageNotebook({.locale = 1042})), StartResult::running);
  runFor(kSettleMs);
  EXPECT_EQ(view().templateId(), 101);
  EXPECT_EQ(state(1021), "static 1021 \"이름 :\"");
  EXPECT_EQ(state(1030), "static 1030 \"IP 주소    :\"");
  EXPECT_TRUE(state(kApply).starts_with("button 1031 \"적용(&U)\"")) << state(kApply);
  EXPECT_TRUE(state(1040).starts_with("button 1040 \"▲\"")) << state(1040);
}

}  // namespace
}  // namespace qrv::app::testing
