/*
 * Runs a piece of work inside a modal dialog and lets that work drive the progress bar. run()
 * opens the dialog, onInitDialog starts a timer, and its first tick calls work_ with the dialog
 * itself, then closes it. The work calls setRange before its steps and can use parseAddress to
 * read addresses through the dialog's own address field.
 */
#include "ui/conversion_progress.h"

#include "framework/ip_address.h"
#include "ui/framed_background.h"

#include <string>

namespace qrv::ui {

namespace {
constexpr int kDone = 1;
constexpr int kAddressFields = 4;
}  // namespace

// Both conditions are needed: a dialog that ends with another result, or before the work has
// started, gives false.
bool ConversionProgress::run(framework::Window* owner) { return runModal(owner) == kDone && ran_; }

std::optional<framework::ControlColours> ConversionProgress::onControlColour(framework::Control& control) {
  return schemeControlColours(control, scheme_);
}

void ConversionProgress::onInitDialog() {
  background_ = paintFramedBackground(*this, scheme_);
  refreshControlColours();
  // The work waits for a timer so that this handler can return and the dialog finish opening
  // first.
  setTimer(kStartTimer, kStartDelayMs);
}

void ConversionProgress::onTimer(uint32_t id) {
  if (id != kStartTimer || ran_) return;
  killTimer(kStartTimer);
  // Set before the work starts, so a timer message handled during it cannot start it a second
  // time.
  ran_ = true;
  if (work_) work_(*this);
  endDialog(kDone);
}

void ConversionProgress::setRange(uint32_t count) {
  if (auto* bar = controlAs<framework::ProgressBar>(kProgressId)) {
    bar->setRange(0, static_cast<int>(count));
    bar->setPosition(0);
  }
}

void ConversionProgress::step() {
  if (auto* bar = controlAs<framework::ProgressBar>(kProgressId)) bar->setPosition(bar->position() + 1);
}

uint32_t ConversionProgress::parseAddress(std::string_view text) {
  auto* field = controlAs<framework::IpAddress>(kAddressId);
  if (field == nullptr) return profiles::parseDottedAddress(text);
  // The pieces between dots go into the four fields as typed; the field keeps the
  // digits in its range, and a piece that is missing leaves its field blank.
  field->clear();
  size_t start = 0;
  // start may equal the size, which lets a trailing dot yield an empty piece; beyond that substr
  // would throw. Pieces after the fourth are ignored, so "1.2.3.4.5" fills in 1, 2, 3 and 4.
  for (int index = 0; index < kAddressFields && start <= text.size(); ++index) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    field->typeField(index, std::string(piece));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Stays 0 if the field writes no address.
  uint32_t address = 0;
  field->networkOrder(&address);
  return address;
}

void ConversionProgress::onDestroy() {
  // Leaves a null picture, which onPaint tests for before drawing.
  background_ = QImage();
  Dialog::onDestroy();
}

void ConversionProgress::onPaint(framework::Canvas& canvas) {
  if (!background_.isNull()) canvas.picture(0, 0, background_);
}

}  // namespace qrv::ui
