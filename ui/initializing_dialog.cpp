/*
 * Opening starts a timer, and its first tick stops it, runs the work on the same thread and ends
 * the modal loop with the result that run() tests.
 */
#include "ui/initializing_dialog.h"

namespace qrv::ui {

namespace {
constexpr uint32_t kStartTimer = 1;
constexpr uint32_t kStartDelayMs = 50;
constexpr int kDone = 1;
}  // namespace

bool CInitializingDlg::run(framework::Window* owner) { return runModal(owner) == kDone && ran_; }

void CInitializingDlg::onInitDialog() {
  app().traceLine("wzc", "initializing window open");
  setTimer(kStartTimer, kStartDelayMs);
}

void CInitializingDlg::onTimer(uint32_t id) {
  if (id != kStartTimer || ran_) return;
  killTimer(kStartTimer);
  // Set before the work, so a tick delivered while the work handles messages cannot start it
  // again.
  ran_ = true;
  if (work_) work_();
  app().traceLine("wzc", "initializing window closed");
  endDialog(kDone);
}

}  // namespace qrv::ui
