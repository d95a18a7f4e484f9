/*
 * Builds windows from dialog templates and runs them as pages or dialogs. Form::build finds the
 * template, derives dialog units from its font, creates the hidden window, then its controls,
 * colours them, calls onInitDialog and only then shows the form. Control objects stay in the
 * form's list after their windows are gone, so lookups test exists(). Dialog adds centring and an
 * end result: endDialog stores it and either wakes the nested loop in runModal or destroys a
 * modeless dialog at once.
 */
#include "framework/form.h"

#include "framework/font_faces.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QWidget>

namespace qrv::framework {

namespace {
// Multiplies in 64 bits and rounds to nearest, halves away from zero, for a positive c: 6 x 7 / 4
// is 10.5 and gives 11, and -6 gives -11.
int mulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// A control without a tab stop can still take focus by mouse if it is one of the interactive
// kinds.
Qt::FocusPolicy focusPolicy(const ControlTemplate& t) {
  if (t.tabStop) return Qt::StrongFocus;
  switch (t.kind) {
    case ControlKind::Edit:
    case ControlKind::Combo:
    case ControlKind::List:
    case ControlKind::IpAddress:
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio: return Qt::ClickFocus;
    default: return Qt::NoFocus;
  }
}
}  // namespace

Rect DialogUnits::toPixels(int x, int y, int width, int height) const {
  const int left = mulDiv(x, baseX, 4);
  const int top = mulDiv(y, baseY, 8);
  // Width is rounded apart from the position, so equal template widths give equal pixel widths
  // wherever the control stands.
  return Rect{left, top, left + mulDiv(width, baseX, 4), top + mulDiv(height, baseY, 8)};
}

DialogUnits DialogUnits::ofFont(const QFont& font) {
  // Measured in the face the layout goes by, which need not be the one the texts are drawn in.
  QFont measured(font);
  measured.setFamily(QString::fromStdString(FontFaces::layoutFace(font.family().toStdString())));
  const QFontMetrics m(measured);
  const int cx = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52 letters' width over 26 is twice the average, so adding 1 and halving rounds it: 350
  // pixels gives 13, then 7.
  return DialogUnits{(cx / 26 + 1) / 2, m.height()};
}

Form::Form(Application& app, int templateId) : Window(app), templateId_(templateId) {}

Form::~Form() {
  if (exists()) onUi([this] { destroy(); });
}

bool Form::build(CreateParams params) {
  return onUi([&]() -> bool {
    if (exists() || !app().resources()) return false;
    source_ = app().resources()->dialog(templateId_, app().language());
    if (!source_) return false;
    controls_.clear();
    // Points become pixels at 96 dots per inch: 8 points gives 11, and a missing size counts as 9
    // points, 12 pixels.
    const int pixels = mulDiv(source_->fontPoints > 0 ? source_->fontPoints : 9, 96, 72);
    font_ = makeFont(FontChoice{source_->fontFace, pixels, 400, false});
    units_ = DialogUnits::ofFont(font_);
    const Rect size = units_.toPixels(0, 0, source_->width, source_->height);
    params.rect.right = params.rect.left + size.width();
    params.rect.bottom = params.rect.top + size.height();
    if (params.title.empty()) params.title = source_->caption;
    if (params.className.empty()) params.className = source_->className.empty() ? "#32770" : source_->className;
    const bool visibleNow = (params.style & kWsVisible) != 0;
    // Visibility comes from the caller, not the template, and the window starts hidden so that it
    // is not seen before its controls exist.
    params.style = (params.style & ~kWsVisible) | (source_->style & ~kWsVisible);
    if (!create(params)) return false;
    widget()->setFont(font_);
    for (const ControlTemplate& t : source_->controls) {
      std::unique_ptr<Control> c = makeControl(t);
      if (!c) continue;
      const Rect r = units_.toPixels(t.x, t.y, t.width, t.height);
      if (!c->createFrom(*this, t, r)) continue;
      c->setFormFont(font_);
      if (c->widget()) c->widget()->setFocusPolicy(focusPolicy(t));
      controls_.push_back(std::move(c));
    }
    refreshControlColours();
    onInitDialog();
    if (visibleNow) show(parent() ? ShowCommand::Show : ShowCommand::Normal);
    return true;
  });
}

std::unique_ptr<Control> Form::makeControl(const ControlTemplate& t) { return makeStandardControl(app(), t); }

std::optional<ControlColours> Form::onControlColour(Control& control) {
  return colourHook_ ? colourHook_(control) : std::nullopt;
}

void Form::setControlColourHook(std::function<std::optional<ControlColours>(Control&)> hook) {
  onUi([&] {
    colourHook_ = std::move(hook);
    refreshControlColours();
  });
}

void Form::refreshControlColours() {
  onUi([this] {
    for (auto& c : controls_) {
      if (!c->exists()) continue;
      // No answer means default colours, which replace whatever an earlier hook gave.
      c->applyColours(onControlColour(*c).value_or(ControlColours{}));
    }
  });
}

Control* Form::control(int id) const {
  return onUi([&]() -> Control* {
    for (const auto& c : controls_) {
      if (c->id() == id && c->exists()) return c.get();
    }
    return nullptr;
  });
}

std::vector<Control*> Form::controls() const {
  return onUi([this] {
    std::vector<Control*> out;
    for (const auto& c : controls_) {
      if (c->exists()) out.push_back(c.get());
    }
    return out;
  });
}

std::string Form::controlState(int id) const {
  Control* c = control(id);
  return c ? c->state() : std::string();
}

std::vector<std::string> Form::controlStates() const {
  std::vector<std::string> out;
  for (Control* c : controls()) out.push_back(c->state());
  return out;
}

std::vector<int> Form::tabOrder() const {
  return onUi([this] {
    std::vector<int> out;
    for (const auto& c : controls_) {
      if (c->exists() && (c->style() & kWsTabStop) && c->visible() && c->enabled()) out.push_back(c->id());
    }
    return out;
  });
}

PushButton* Form::defaultButton() const {
  return onUi([this]() -> PushButton* {
    for (const auto& c : controls_) {
      auto* b = dynamic_cast<PushButton*>(c.get());
      if (b && b->exists() && b->isDefault()) return b;
    }
    return dynamic_cast<PushButton*>(control(kIdOk));
  });
}

void Form::pressEnter() {
  onUi([this] {
    if (PushButton* b = defaultButton()) b->click();
  });
}

void Form::pressEscape() {
  onUi([this] {
    // Sent as a command, so Escape works even when the template has no cancel button.
    if (exists()) app().send(handle(), kWmCommand, makeWParam(kIdCancel, kBnClicked), 0);
  });
}

bool Form::onKey(QKeyEvent& key) {
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
    pressEnter();
    return true;
  }
  if (key.key() == Qt::Key_Escape) {
    pressEscape();
    return true;
  }
  return false;
}

void Form::onFinalDestroy() { source_ = nullptr; }

// ---- FormView

bool FormView::createView(Window& frame, int paneId, const std::string& className) {
  setId(paneId);
  CreateParams p;
  p.className = className;
  p.parent = &frame;
  p.style = kWsChild;
  return build(p);
}

// ---- Dialog

bool Dialog::make(Window* owner) {
  // Cleared so that the same object can be run again; a stale ended_ would stop the next modal
  // loop at once.
  ended_ = false;
  result_ = 0;
  CreateParams p;
  p.owner = owner ? owner->handle() : 0;
  if (!build(p)) return false;
  // Centred over the owner, or in the work area without one.
  const Rect area = owner && owner->visible() ? owner->screenRect() : app().workArea();
  const Rect r = rect();
  // For an owner from 100 to 500 and a dialog 200 wide, left is 100 + (400 - 200) / 2 = 200.
  const int left = area.left + (area.width() - r.width()) / 2;
  const int top = area.top + (area.height() - r.height()) / 2;
  move(Rect{left, top, left + r.width(), top + r.height()});
  return true;
}

int Dialog::runModal(Window* owner) {
  return onUi([&] {
    if (!make(owner)) return -1;
    modal_ = true;
    running_ = true;
    // Remembered so that an owner that was already disabled, say by another dialog, stays so
    // afterwards.
    const bool ownerWasEnabled = owner && owner->enabled();
    if (ownerWasEnabled) owner->enable(false);
    show(ShowCommand::Normal);
    const bool ended = app().runModal([this] { return ended_; });
    // The owner may have been destroyed during the loop. It is enabled before the dialog goes, so
    // that it can take the foreground again.
    if (ownerWasEnabled && owner->exists()) owner->enable(true);
    running_ = false;
    modal_ = false;
    destroy();
    if (owner && owner->exists() && owner->visible()) owner->setForeground();
    return ended ? result_ : -1;
  });
}

bool Dialog::createModeless(Window* owner) {
  return onUi([&] {
    if (!make(owner)) return false;
    running_ = true;
    show(ShowCommand::Normal);
    return true;
  });
}

void Dialog::endDialog(int result) {
  onUi([&] {
    result_ = result;
    ended_ = true;
    // A modal dialog is only hidden here, since runModal still uses it and destroys it once the
    // loop returns; the wake makes the loop test ended_ again. A modeless one has no loop and is
    // destroyed now.
    if (modal_) {
      show(ShowCommand::Hide);
      app().wake();
    } else {
      running_ = false;
      destroy();
    }
  });
}

bool Dialog::onCommand(uint16_t id, uint16_t code, WindowHandle from) {
  if (id == kIdOk && code == kBnClicked) {
    onOk();
    return true;
  }
  if (id == kIdCancel && code == kBnClicked) {
    onCancel();
    return true;
  }
  return Form::onCommand(id, code, from);
}

}  // namespace qrv::framework
