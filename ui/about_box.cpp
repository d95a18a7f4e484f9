#include "ui/about_box.h"

#include "framework/application.h"
#include "framework/control.h"

#include <algorithm>
#include <cctype>

namespace qrv::ui {

namespace {
constexpr int kVersionLabel = 1076;
constexpr int kMakerLabel = 1077;
constexpr int kMsgMaker = 86;
// Where the effect window sits in the box's client area, and its background (black).
constexpr int kEffectX = 13;
constexpr int kEffectY = 65;
constexpr unsigned int kEffectBackground = 0;
constexpr uint64_t kStopWaitMs = 2000;
}  // namespace

int CAboutDlg::hardwareFlag(platform::DisplayDevices& displays) {
  platform::DisplayDevice first;
  if (!displays.enumDisplayDevices(0, first)) return 1;
  std::string name = first.deviceString;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name.find("INTEL") != std::string::npos || name.find("SIS") != std::string::npos ? 0 : 1;
}

void CAboutDlg::onInitDialog() {
  if (auto* version = control(kVersionLabel)) version->setTitle("(3.0107.0216.01)");
  if (auto* maker = control(kMakerLabel)) maker->setTitle(catalogue_.text(kMsgMaker));
  const int hardware = hardwareFlag(displays_);
  effects_.start(nativeWindowId(), kEffectX, kEffectY, kEffectBackground, hardware);
  app().traceLine("effect", effects_.lastEvent() + " (hardware " + std::to_string(hardware) + ")");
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
  Dialog::onDestroy();
}

}  // namespace qrv::ui
