/*
 * Asks a yes-or-no question in a modal dialog and hands back the answer together with the state of
 * a tick box. The dialog builds its own kinds of static and button, then prepares the name's font
 * and the background picture once the controls exist. Both ways out store the box before ending
 * the dialog, and ask() reads that stored value after the modal loop returns.
 */
#include "ui/conversion_prompt.h"

#include "ui/animated_static.h"
#include "ui/framed_background.h"
#include "ui/hover_button.h"

namespace qrv::ui {

using framework::Control;
using framework::ControlKind;

profiles::ProfileConversion::Answer ConversionPrompt::ask(framework::Window* owner) {
  const int result = runModal(owner);
  // Anything but kIdOk counts as No, which includes a dialog that could not be shown.
  return profiles::ProfileConversion::Answer{.yes = result == framework::kIdOk, .neverAsk = neverAsk_};
}

std::unique_ptr<Control> ConversionPrompt::makeControl(const framework::ControlTemplate& t) {
  if (t.kind == ControlKind::Static && t.id == kProductNameId) {
    return std::make_unique<AnimatedStatic>(app(), scheme_, catalogue_);
  }
  if (t.kind == ControlKind::Button) return std::make_unique<HoverButton>(app());
  return Dialog::makeControl(t);
}

std::optional<framework::ControlColours> ConversionPrompt::onControlColour(Control& control) {
  return schemeControlColours(control, scheme_);
}

void ConversionPrompt::onInitDialog() {
  if (auto* name = controlAs<AnimatedStatic>(kProductNameId)) {
    name->setFont(kProductNameSize, kProductNameAccent, kProductNameWeight);
  }
  background_ = paintFramedBackground(*this, scheme_);
  refreshControlColours();
}

void ConversionPrompt::keepNeverAsk() {
  auto* box = controlAs<framework::CheckButton>(kNeverAskId);
  // Must run before endDialog, while the box can still be read; a missing box counts as not
  // ticked.
  neverAsk_ = box != nullptr && box->checked();
}

void ConversionPrompt::onOk() {
  keepNeverAsk();
  endDialog(framework::kIdOk);
}

void ConversionPrompt::onCancel() {
  keepNeverAsk();
  endDialog(framework::kIdCancel);
}

void ConversionPrompt::onDestroy() {
  background_ = QImage();
  Dialog::onDestroy();
}

void ConversionPrompt::onPaint(framework::Canvas& canvas) {
  // The picture is null until onInitDialog has made it and again after onDestroy.
  if (!background_.isNull()) canvas.picture(0, 0, background_);
}

}  // namespace qrv::ui
