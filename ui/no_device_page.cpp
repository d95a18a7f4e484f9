#include "ui/no_device_page.h"

#include "framework/application.h"
#include "framework/frame_window.h"
#include "ui/round_group_box.h"

namespace qrv::ui {

using framework::Control;
using framework::ControlKind;

int NoDevicePage::bannerId() const {
  return catalogue_.language() == common::Language::Korean ? kBannerKorean : kBannerEnglish;
}

std::unique_ptr<Control> NoDevicePage::makeControl(const framework::ControlTemplate& t) {
  if (t.kind == ControlKind::Static && t.id == kMessageId) return std::make_unique<AnimatedStatic>(app(), scheme_, catalogue_);
  if (t.kind == ControlKind::Group) return std::make_unique<RoundGroupBox>(app(), scheme_, catalogue_);
  return Page::makeControl(t);
}

std::optional<framework::ControlColours> NoDevicePage::onControlColour(Control& control) {
  return schemeControlColours(control, scheme_);
}

void NoDevicePage::OnInitialUpdate() {
  // A page that is not the active view leaves the frame's layout alone.
  if (auto* frame = dynamic_cast<framework::FrameWindow*>(parent()); frame && frame->activeView() == this) {
    frame->recalcLayout();
  }
  if (AnimatedStatic* text = message()) text->setFont(kMessageSize, kMessageAccent, kMessageWeight);
  refreshControlColours();
}

void NoDevicePage::onShowChanged(bool visible) {
  if (!visible) return;
  refreshControlColours();
  invalidate();
}

void NoDevicePage::onPaint(framework::Canvas& canvas) {
  const framework::Rect r = rect();
  canvas.fill(framework::Rect{0, 0, r.width(), r.height()}, scheme_.background());
  const framework::ResourceTable* resources = app().resources();
  if (resources == nullptr) return;
  const QImage banner = resources->bitmap(bannerId());
  if (!banner.isNull()) canvas.picture(0, 0, banner);
}

}  // namespace qrv::ui
