#include "ui/about_box.h"

#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/control.h"
#include "ui/animated_static.h"
#include "ui/framed_background.h"
#include "ui/hover_button.h"

#include <algorithm>
#include <cctype>

namespace qrv::ui {

namespace {
constexpr int kNameLabel = 1075;
constexpr int kVersionLabel = 1076;
constexpr int kMakerLabel = 1077;
constexpr int kMsgMaker = 86;
// Where the effect window sits in the box's client area, and its background (black).
constexpr int kEffectX = 13;
constexpr int kEffectY = 65;
constexpr unsigned int kEffectBackground = 0;
constexpr uint64_t kStopWaitMs = 2000;
// The effect window (320 x 200 and its frame, at 13,65) runs a few pixels into the Close
// button's place; while it runs the button is lifted over it again now and then, since
// the effect thread makes its window some time after the start.
constexpr uint32_t kRaiseTimer = 7;
constexpr uint32_t kRaisePeriodMs = 250;

/// The three animated labels: id, accent colour. All are 12 points, weight 700.
struct Label {
  int id;
  Rgb accent;
};
constexpr Label kLabels[] = {{kNameLabel, {255, 0, 128}}, {kVersionLabel, {128, 0, 255}}, {kMakerLabel, {255, 0, 0}}};
constexpr int kLabelSize = 12;
constexpr int kLabelWeight = 700;

bool isAnimatedLabel(int id) {
  for (const Label& label : kLabels) {
    if (label.id == id) return true;
  }
  return false;
}
}  // namespace

std::unique_ptr<framework::Control> CAboutDlg::makeControl(const framework::ControlTemplate& t) {
  if (t.kind == framework::ControlKind::Static && isAnimatedLabel(t.id)) {
    return std::make_unique<AnimatedStatic>(app(), scheme_, catalogue_);
  }
  if (t.kind == framework::ControlKind::Button && t.id == framework::kIdOk) return std::make_unique<HoverButton>(app());
  return Dialog::makeControl(t);
}

std::optional<framework::ControlColours> CAboutDlg::onControlColour(framework::Control& control) {
  if (control.id() == framework::kIdOk) return framework::ControlColours{kButtonText, std::nullopt};
  return schemeControlColours(control, scheme_);
}

void CAboutDlg::onPaint(framework::Canvas& canvas) {
  if (!background_.isNull()) canvas.picture(0, 0, background_);
}

int CAboutDlg::hardwareFlag(platform::DisplayDevices& displays) {
  platform::DisplayDevice first;
  if (!displays.enumDisplayDevices(0, first)) return 1;
  std::string name = first.deviceString;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name.find("INTEL") != std::string::npos || name.find("SIS") != std::string::npos ? 0 : 1;
}

void CAboutDlg::onInitDialog() {
  background_ = paintFramedBackground(*this, scheme_);
  for (const Label& label : kLabels) {
    if (auto* text = controlAs<AnimatedStatic>(label.id)) text->setFont(kLabelSize, label.accent, kLabelWeight);
  }
  if (auto* version = controlAs<AnimatedStatic>(kVersionLabel)) version->setText("(3.0107.0216.01)");
  if (auto* maker = controlAs<AnimatedStatic>(kMakerLabel)) maker->setText(catalogue_.text(kMsgMaker));
  refreshControlColours();
  const int hardware = hardwareFlag(displays_);
  effects_.start(nativeWindowId(), kEffectX, kEffectY, kEffectBackground, hardware);
  if (effects_.running()) setTimer(kRaiseTimer, kRaisePeriodMs);
  app().traceLine("effect", effects_.lastEvent() + " (hardware " + std::to_string(hardware) + ")");
}

void CAboutDlg::onTimer(uint32_t id) {
  if (id != kRaiseTimer) return Dialog::onTimer(id);
  if (!effects_.running()) {
    killTimer(kRaiseTimer);
    return;
  }
  if (auto* close = control(framework::kIdOk)) close->raiseAboveSiblings();
}

void CAboutDlg::stopEffect() {
  if (!effects_.loaded()) return;
  effects_.stop();
  invalidate();
  // The wait keeps the box's messages going, and ends as soon as the thread is back.
  app().runModalFor([this] { return !effects_.running(); }, kStopWaitMs);
}

void CAboutDlg::onOk() {
  stopEffect();
  Dialog::onOk();
}

void CAboutDlg::onCancel() {
  stopEffect();
  Dialog::onCancel();
}

void CAboutDlg::onDestroy() {
  if (effects_.loaded()) {
    effects_.release();
    app().traceLine("effect", effects_.lastEvent());
  }
  background_ = QImage();
  Dialog::onDestroy();
}

}  // namespace qrv::ui
