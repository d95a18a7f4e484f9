/*
 * Implements the standard dialog controls as Qt widgets that behave like their Windows
 * counterparts. createFrom() stores the template and creates the window; each class then builds
 * its widget in makeWidget() and takes its start values from source() in onCreate(). User actions
 * arrive as Qt signals and go to the parent as notifications, while click(), type() and step() let
 * a program act as the user would. state() describes a control as one line of text, with
 * stateText() and stateDetails() supplying the parts that differ by kind. makeStandardControl()
 * picks the class for a template.
 */
#include "framework/control.h"
#include "platform/utf8.h"

#include "framework/combo_box.h"
#include "framework/ip_address.h"
#include "framework/list_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace qrv::framework {

std::string stripPrefix(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Working on bytes is fine for UTF-8, where an ampersand byte never occurs inside a longer
    // character. "A && &B" gives "A & B"; a single ampersand at the end stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string quoteState(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Quotes and backslashes are escaped and a newline becomes \n, so the quoted text has a clear
    // end and stays on one line.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// ---- Control

Control::Control(Application& app, ControlKind kind) : Window(app), kind_(kind) {}

bool Control::createFrom(Window& parent, const ControlTemplate& t, const Rect& pixels) {
  // Stored before create(), because makeWidget() and onCreate() read the template through
  // source().
  source_ = t;
  setId(t.id);
  CreateParams p;
  p.className = controlKindName(t.kind);
  p.title = t.text;
  p.rect = pixels;
  p.parent = &parent;
  // The template's flags are folded into the style bits. A placeholder never gets the visible bit,
  // whatever its hidden flag says.
  p.style = kWsChild | t.style | (t.tabStop ? kWsTabStop : 0) | (t.group ? kWsGroup : 0) |
            (t.disabled ? kWsDisabled : 0) | (t.hidden || t.kind == ControlKind::Placeholder ? 0 : kWsVisible);
  return create(p);
}

std::string Control::state() const {
  return onUi([this] {
    // Kind, id and quoted text come first, then the details if there are any, then "hidden" and
    // "disabled" only where they apply.
    std::string s = std::string(controlKindName(kind_)) + " " + std::to_string(id()) + " " + quoteState(stateText());
    const std::string details = stateDetails();
    if (!details.empty()) s += " " + details;
    if (!visible()) s += " hidden";
    if (!enabled()) s += " disabled";
    return s;
  });
}

std::string Edit::stateText() const {
  if (!password()) return text();
  // A password reads as the screen shows it: one mark per character, never the text.
  const QString typed = QString::fromStdString(text());
  // The count is taken from the QString, not from the UTF-8 bytes: a Korean syllable has three
  // bytes but gives one mark.
  return std::string(static_cast<size_t>(typed.size()), '*');
}

void Control::applyColours(const ControlColours& colours) {
  onUi([&] {
    QWidget* w = widget();
    if (!w) return;
    w->setPalette(QPalette());  // back to the inherited colours first
    QPalette pal = w->palette();
    // Widgets draw their text with different palette roles (labels, buttons, entry fields), so the
    // colour is set for the three of them.
    if (colours.text) {
      const QColor c(colours.text->r, colours.text->g, colours.text->b);
      pal.setColor(QPalette::WindowText, c);
      pal.setColor(QPalette::ButtonText, c);
      pal.setColor(QPalette::Text, c);
    }
    if (colours.background) {
      const QColor back(colours.background->r, colours.background->g, colours.background->b);
      pal.setColor(QPalette::Window, back);
      // A check box or radio button fills with its button role; the brush goes behind its
      // text as behind a static's. A push button keeps its own face.
      if (kind_ == ControlKind::Check || kind_ == ControlKind::Radio) pal.setColor(w->backgroundRole(), back);
    }
    // Read only on the first call, before the next line overwrites the flag; a later read would
    // return our own setting.
    if (!ownFill_) ownFill_ = w->autoFillBackground();  // the control's own look, kept for later
    // Without automatic filling a plain label would not paint its background colour. When the
    // background is taken away again, the remembered flag returns.
    w->setAutoFillBackground(colours.background.has_value() || *ownFill_);
    w->setPalette(pal);
    colours_ = colours;
  });
}

void Control::setFormFont(const QFont& font) {
  if (widget()) widget()->setFont(font);
}

void Control::onFocus(bool gained) {
  // Other kinds send no focus notifications.
  if (kind_ == ControlKind::Edit) notifyParent(gained ? kEnSetFocus : kEnKillFocus);
}

LResult sendNotify(Control& control, Notification n) {
  Window* parent = control.parent();
  // Without a parent or a window there is nobody to ask, and the answer is 0, which UpDown::step
  // reads as consent.
  if (!parent || !control.exists()) return 0;
  n.from = control.handle();
  n.id = control.id();
  // lParam points to this function's own copy of n. It is valid only while send() runs, so a
  // handler must not keep the pointer, and what it writes there does not reach the caller.
  return parent->send(kWmNotify, static_cast<WParam>(control.id()), reinterpret_cast<LParam>(&n));
}

// ---- StaticText

QWidget* StaticText::makeWidget(QWidget* parent) {
  auto* label = new WidgetHost<QLabel>(this, parent);
  label->setTextFormat(Qt::PlainText);
  // The low style bits choose the alignment: 1 centres, 2 aligns right, anything else aligns left.
  // Bit 1 is tested first.
  label->setAlignment((style() & 0x1) ? Qt::AlignHCenter | Qt::AlignTop
                      : (style() & 0x2) ? Qt::AlignRight | Qt::AlignTop
                                        : Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

void StaticText::onTextChanged() {
  auto* label = dynamic_cast<QLabel*>(widget());
  if (!label) return;
  const std::string t = title();
  // A label shows no mnemonic underline, so the prefixes are removed unless the style says that
  // ampersands are plain text.
  label->setText(QString::fromStdString((style() & kSsNoPrefix) ? t : stripPrefix(t)));
}

// ---- PushButton

QWidget* PushButton::makeWidget(QWidget* parent) {
  auto* button = new WidgetHost<QPushButton>(this, parent);
  // Qt would otherwise let a focused button in a dialog take over as default; only the template
  // decides which button that is.
  button->setAutoDefault(false);
  button->setDefault(source().isDefault);
  QObject::connect(button, &QPushButton::clicked, button, [this] { notifyParent(kBnClicked); });
  return button;
}

void PushButton::onTextChanged() {
  // The prefix stays in the text here, since Qt's buttons read "&x" themselves as underline and
  // shortcut.
  if (auto* b = dynamic_cast<QPushButton*>(widget())) b->setText(QString::fromStdString(title()));
}

void PushButton::click() {
  onUi([this] {
    // Notifies directly instead of going through the Qt button, whose clicked signal would send
    // the same notification.
    if (enabled()) notifyParent(kBnClicked);
  });
}

// ---- CheckButton

QWidget* CheckButton::makeWidget(QWidget* parent) {
  QAbstractButton* b = nullptr;
  if (kind() == ControlKind::Radio) {
    auto* r = new WidgetHost<QRadioButton>(this, parent);
    r->setAutoExclusive(false);  // groups follow the template's group marks, not Qt's siblings
    b = r;
  } else {
    b = new WidgetHost<QCheckBox>(this, parent);
  }
  QObject::connect(b, &QAbstractButton::clicked, b, [this] {
    // With auto-exclusive off, Qt unchecks a checked radio button when it is clicked. Setting it
    // again keeps it on and clears the rest of its group; a check box has already been toggled by
    // Qt.
    if (kind() == ControlKind::Radio) setChecked(true);
    notifyParent(kBnClicked);
  });
  return b;
}

void CheckButton::onTextChanged() {
  if (auto* b = dynamic_cast<QAbstractButton*>(widget())) b->setText(QString::fromStdString(title()));
}

bool CheckButton::checked() const {
  return onUi([this] {
    auto* b = dynamic_cast<QAbstractButton*>(widget());
    return b && b->isChecked();
  });
}

void CheckButton::setChecked(bool on) {
  onUi([&] {
    auto* b = dynamic_cast<QAbstractButton*>(widget());
    if (!b) return;
    b->setChecked(on);
    // Only switching a radio button on affects others; switching one off leaves its group with
    // none checked.
    if (!on || kind() != ControlKind::Radio || !parent()) return;
    // An automatic radio button clears the others of its group: the siblings from the
    // group mark before it up to the next group mark.
    const auto& siblings = parent()->children();
    auto self = std::find(siblings.begin(), siblings.end(), this);
    auto first = self;
    while (first != siblings.begin() && !((*first)->style() & kWsGroup)) --first;
    // With siblings A (group mark), B, C and D (group mark), checking C walks back to A, clears A
    // and B and stops at D. Controls of other kinds in between are passed over. setChecked on the
    // widgets emits no clicked signal, so the parent gets no notifications for them.
    for (auto it = first; it != siblings.end(); ++it) {
      if (it != first && ((*it)->style() & kWsGroup)) break;
      auto* other = dynamic_cast<CheckButton*>(*it);
      if (other && other != this && other->kind() == ControlKind::Radio) {
        if (auto* ob = dynamic_cast<QAbstractButton*>(other->widget())) ob->setChecked(false);
      }
    }
  });
}

void CheckButton::click() {
  onUi([this] {
    if (!enabled()) return;
    // Mirrors a real click: a radio button can only go on, a check box flips. The state is set
    // before the parent is told, so its handler sees the new one.
    if (kind() == ControlKind::Radio) setChecked(true);
    else setChecked(!checked());
    notifyParent(kBnClicked);
  });
}

std::string CheckButton::stateDetails() const { return checked() ? "checked" : ""; }

// ---- GroupBox

QWidget* GroupBox::makeWidget(QWidget* parent) {
  auto* g = new WidgetHost<QGroupBox>(this, parent);
  // Mouse events pass through the frame to what lies beneath, so the box cannot catch clicks meant
  // for the controls it surrounds.
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  return g;
}

void GroupBox::onTextChanged() {
  if (auto* g = dynamic_cast<QGroupBox*>(widget())) g->setTitle(QString::fromStdString(stripPrefix(title())));
}

// ---- Edit

using platform::cutUtf8;

QWidget* Edit::makeWidget(QWidget* parent) {
  auto* e = new WidgetHost<QLineEdit>(this, parent);
  if (style() & kEsPassword) e->setEchoMode(QLineEdit::Password);
  if (style() & kEsReadOnly) e->setReadOnly(true);
  // The validator stops other characters while the user types, but not in setText(), which is why
  // type() filters digits itself. The field owns it as its Qt parent.
  if (style() & kEsNumber) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  // textEdited comes from the user's editing only, textChanged from setText() as well. The limit
  // therefore hangs on the first, the stored title and the change notification on the second.
  QObject::connect(e, &QLineEdit::textEdited, e, [this] { userEdited(); });
  QObject::connect(e, &QLineEdit::textChanged, e, [this] {
    // Reads the widget rather than the signal's argument, so the title follows what the field
    // holds at this moment.
    if (auto* le = dynamic_cast<QLineEdit*>(widget())) storeTitle(le->text().toStdString());
    if (!settingText_) notifyParent(kEnChange);
  });
  return e;
}

void Edit::onCreate() {
  limit_ = source().limit;
  settingText_ = true;  // the first text is no change
  onTextChanged();
  settingText_ = false;
}

void Edit::onTextChanged() {
  auto* e = dynamic_cast<QLineEdit*>(widget());
  if (!e) return;
  const QString t = QString::fromStdString(title());
  // Setting an equal text would still move the cursor to the end, so it is skipped.
  if (e->text() != t) e->setText(t);
}

void Edit::userEdited() {
  auto* e = dynamic_cast<QLineEdit*>(widget());
  // A limit of 0 means no limit.
  if (!e || limit_ <= 0) return;
  const std::string typed = e->text().toStdString();
  // The limit counts UTF-8 bytes, not characters: three Korean syllables are nine bytes and exceed
  // a limit of 8.
  if (typed.size() <= static_cast<size_t>(limit_)) return;
  // setText() puts the cursor at the end. The old position is kept and brought back, held to the
  // length of the shortened text.
  const int cursor = e->cursorPosition();
  e->setText(QString::fromStdString(cutUtf8(typed, static_cast<size_t>(limit_))));
  e->setCursorPosition(std::min(cursor, static_cast<int>(e->text().size())));
}

std::string Edit::text() const {
  return onUi([this] {
    auto* e = dynamic_cast<QLineEdit*>(widget());
    // Until there is a widget, the stored title is the text.
    return e ? e->text().toStdString() : title();
  });
}

void Edit::setLimit(int bytes) {
  // A negative limit counts as none. Text already in the field is not cut here; the limit takes
  // effect at the next edit or type().
  onUi([&] { limit_ = bytes < 0 ? 0 : bytes; });
}

void Edit::type(const std::string& text) {
  onUi([&] {
    auto* e = dynamic_cast<QLineEdit*>(widget());
    // Like a user's keyboard, this cannot reach a disabled or read-only field.
    if (!e || !enabled() || e->isReadOnly()) return;
    std::string t = text;
    // Filters first and limits after, so dropped characters do not use up the limit: "1a2b3" with
    // limit 3 gives "123".
    if (style() & kEsNumber) t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c < '0' || c > '9'; }), t.end());
    if (limit_ > 0) t = cutUtf8(t, static_cast<size_t>(limit_));
    // Replaces the whole text rather than adding to it. The parent is notified through
    // textChanged, so typing the text already there sends nothing.
    e->setText(QString::fromStdString(t));
  });
}

std::string Edit::stateDetails() const {
  std::string s;
  if (password()) s += "password";
  // Parts are separated by one space and left out when they do not apply, as in "password limit=16
  // readonly".
  if (limit_ > 0) s += std::string(s.empty() ? "" : " ") + "limit=" + std::to_string(limit_);
  if (style() & kEsReadOnly) s += std::string(s.empty() ? "" : " ") + "readonly";
  return s;
}

// ---- Picture

QWidget* Picture::makeWidget(QWidget* parent) {
  auto* label = new WidgetHost<QLabel>(this, parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

void Picture::onCreate() {
  imageId_ = source().image;
  if (kind() == ControlKind::Placeholder) return;  // only marks a place; never shown
  const ResourceTable* resources = app().resources();
  if (imageId_ == 0 || resources == nullptr) return;
  // A picture names a bitmap, or an icon as an icon static does (shown at 32 pixels).
  QImage image = resources->bitmap(imageId_);
  if (image.isNull()) image = resources->iconImage(imageId_, 32);
  setImage(image);
}

void Picture::setImage(const QImage& image) {
  onUi([&] {
    if (auto* label = dynamic_cast<QLabel*>(widget())) label->setPixmap(QPixmap::fromImage(image));
  });
}

// The id is the template's; setImage() does not change it.
std::string Picture::stateDetails() const { return imageId_ ? "image=" + std::to_string(imageId_) : ""; }

// ---- UpDown

QWidget* UpDown::makeWidget(QWidget* parent) {
  auto* box = new WidgetHost<QWidget>(this, parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(box);
  auto* down = new QToolButton(box);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(up);
  layout->addWidget(down);
  // The box is the context object, so the connections end with it.
  QObject::connect(up, &QToolButton::clicked, box, [this] { step(1); });
  QObject::connect(down, &QToolButton::clicked, box, [this] { step(-1); });
  return box;
}

void UpDown::onCreate() {
  low_ = source().low;
  high_ = source().high;
  // Starts at 0 or at the end nearest to it: range 5 to 10 starts at 5. A range may be reversed,
  // while std::clamp needs its lower bound first, hence min and max.
  position_ = std::clamp(0, std::min(low_, high_), std::max(low_, high_));
}

void UpDown::setRange(int low, int high) {
  onUi([&] {
    low_ = low;
    high_ = high;
    // Brings the position into the new range and refreshes the buddy: position 50 becomes 10 for a
    // range of 0 to 10.
    setPosition(position_);
  });
}

void UpDown::setPosition(int position) {
  onUi([&] {
    position_ = std::clamp(position, std::min(low_, high_), std::max(low_, high_));
    // The buddy shows the clamped value, not the one asked for.
    if (buddy_) buddy_->setText(std::to_string(position_));
  });
}

void UpDown::step(int delta) {
  onUi([&] {
    if (!enabled()) return;
    Notification n;
    n.code = kUdnDeltaPos;
    // Up moves towards high_, even in a reversed range: with range 100 to 0 and position 50, up
    // gives delta -1 and position 49.
    n.delta = low_ <= high_ ? delta : -delta;
    n.position = position_;
    // A nonzero answer refuses the move, as the system's UDN_DELTAPOS.
    if (sendNotify(*this, n) != 0) return;
    // The clamp in setPosition() holds the position at the ends. The parent is asked even there,
    // when the move will change nothing.
    setPosition(position_ + n.delta);
  });
}

std::string UpDown::stateDetails() const {
  return "pos=" + std::to_string(position_) + " range=" + std::to_string(low_) + ":" + std::to_string(high_);
}

// ---- ProgressBar

QWidget* ProgressBar::makeWidget(QWidget* parent) {
  auto* bar = new WidgetHost<QProgressBar>(this, parent);
  bar->setTextVisible(false);
  return bar;
}

void ProgressBar::onCreate() { setRange(source().low, source().high); }

void ProgressBar::setRange(int low, int high) {
  onUi([&] {
    low_ = low;
    high_ = high;
    // The widget must know the new range before setPosition() runs, because QProgressBar ignores a
    // value outside its range.
    if (auto* bar = dynamic_cast<QProgressBar*>(widget())) bar->setRange(low, high);
    setPosition(position_);
  });
}

void ProgressBar::setPosition(int position) {
  onUi([&] {
    // Clamped here for the same reason, so that position_ and the bar agree.
    position_ = std::clamp(position, std::min(low_, high_), std::max(low_, high_));
    if (auto* bar = dynamic_cast<QProgressBar*>(widget())) bar->setValue(position_);
  });
}

std::string ProgressBar::stateDetails() const {
  return "pos=" + std::to_string(position_) + " range=" + std::to_string(low_) + ":" + std::to_string(high_);
}

// ---- Factory

std::unique_ptr<Control> makeStandardControl(Application& app, const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Static: return std::make_unique<StaticText>(app);
    case ControlKind::Button: return std::make_unique<PushButton>(app);
    case ControlKind::Check:
    // One class serves both kinds, so the kind goes along and decides between radio and check box
    // behaviour; Picture does the same for placeholders.
    case ControlKind::Radio: return std::make_unique<CheckButton>(app, t.kind);
    case ControlKind::Group: return std::make_unique<GroupBox>(app);
    case ControlKind::Edit: return std::make_unique<Edit>(app);
    case ControlKind::Combo: return std::make_unique<ComboBox>(app);
    case ControlKind::List: return std::make_unique<ListView>(app);
    case ControlKind::UpDown: return std::make_unique<UpDown>(app);
    case ControlKind::Progress: return std::make_unique<ProgressBar>(app);
    case ControlKind::IpAddress: return std::make_unique<IpAddress>(app);
    case ControlKind::Picture:
    case ControlKind::Placeholder: return std::make_unique<Picture>(app, t.kind);
  }
  // Reached only by a kind value without a case above; the caller gets null.
  return nullptr;
}

}  // namespace qrv::framework
