/*
 * Passes status updates to the controls of an attached form, looked up by id, and holds the icons
 * and gauge width for the form to draw. Calls for a missing form or control are ignored, and
 * text() then returns an empty string.
 */
#include "ui/form_status_surface.h"

#include "ui/animated_static.h"

namespace qrv::ui {

using framework::CheckButton;
using framework::Control;

void FormStatusSurface::setText(int id, std::string_view text) {
  Control* c = form_ ? form_->control(id) : nullptr;
  if (c == nullptr) return;
  // An animated static is given the text through its own type, so that the new text slides in.
  if (auto* value = dynamic_cast<AnimatedStatic*>(c)) {
    value->setText(std::string(text));
  } else {
    c->setText(std::string(text));
  }
}

std::string FormStatusSurface::text(int id) const {
  Control* c = form_ ? form_->control(id) : nullptr;
  return c ? c->text() : std::string();
}

void FormStatusSurface::show(int id, bool shown) {
  Control* c = form_ ? form_->control(id) : nullptr;
  if (c == nullptr) return;
  // Only a change is passed on: showing an animated static again replays its slide.
  const bool now = (c->placement().showCmd != framework::ShowCommand::Hide);
  if (now != shown) c->show(shown ? framework::ShowCommand::Show : framework::ShowCommand::Hide);
}

void FormStatusSurface::enable(int id, bool enabled) {
  if (Control* c = form_ ? form_->control(id) : nullptr) c->enable(enabled);
}

void FormStatusSurface::check(int id, bool checked) {
  if (auto* c = form_ ? form_->controlAs<CheckButton>(id) : nullptr) c->setChecked(checked);
}

void FormStatusSurface::showIcons(const StatusIcons& icons) {
  // Kept even with no form attached; only the repaint needs one.
  icons_ = icons;
  iconsShown_ = true;
  if (form_ != nullptr) form_->invalidate();
}

void FormStatusSurface::showGauge(int fillWidth) {
  // An unchanged width causes no repaint, so repeated status updates do not redraw the form.
  if (fillWidth == gaugeFill_) return;
  gaugeFill_ = fillWidth;
  if (form_ != nullptr) form_->invalidate();
}

}  // namespace qrv::ui
