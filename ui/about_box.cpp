#include "ui/about_box.h"

#include "framework/control.h"

namespace qrv::ui {

namespace {
constexpr int kVersionLabel = 1076;
constexpr int kMakerLabel = 1077;
constexpr int kMsgMaker = 86;
}  // namespace

void CAboutDlg::onInitDialog() {
  if (auto* version = control(kVersionLabel)) version->setTitle("(3.0107.0216.01)");
  if (auto* maker = control(kMakerLabel)) maker->setTitle(catalogue_.text(kMsgMaker));
}

}  // namespace qrv::ui
