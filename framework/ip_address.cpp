/*
 * Presents four line edits as one address control. User edits reach fieldEdited, which clamps the
 * number, moves focus on and notifies the parent; the focus watcher merges the fields' focus
 * events into one gain or loss. The text in the fields is the only copy of the address, so each
 * read parses it again and each write replaces it. Setting or clearing the address from code sends
 * no change notice.
 */
#include "framework/ip_address.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <cstring>

namespace qrv::framework {

namespace {

// Reports focus moving into or out of the four fields as one control.
class FocusWatcher : public QObject {
 public:
  FocusWatcher(IpAddress& owner, QObject* parent) : QObject(parent), owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) owner_.fieldFocus(true);
    if (event->type() == QEvent::FocusOut) {
      // Moving between the fields is no loss of focus for the control.
      QWidget* next = QApplication::focusWidget();
      // Qt names the new focus widget before it delivers FocusOut, so a shared parent box shows
      // that focus stays within the control.
      const bool inside = next && next->parentWidget() == static_cast<QWidget*>(watched)->parentWidget();
      if (!inside) owner_.fieldFocus(false);
    }
    // The events are only observed; the field must still get them to show its cursor.
    return false;
  }

 private:
  IpAddress& owner_;
};

}  // namespace

QWidget* IpAddress::makeWidget(QWidget* parent) {
  // One sunken field like an edit, holding four frameless octet fields.
  auto* box = new WidgetHost<QFrame>(this, parent);
  box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  box->setAutoFillBackground(true);
  box->setBackgroundRole(QPalette::Base);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  auto* watcher = new FocusWatcher(*this, box);
  for (int i = 0; i < 4; ++i) {
    if (i) layout->addWidget(new QLabel(".", box));
    auto* f = new QLineEdit(box);
    f->setObjectName(QString("field%1").arg(i));
    f->setFrame(false);
    f->setAlignment(Qt::AlignCenter);
    f->setMaxLength(3);
    // The validator limits the field to digits; the range is applied later, in fieldEdited.
    f->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), f));
    f->installEventFilter(watcher);
    QObject::connect(f, &QLineEdit::textEdited, f, [this, i] { fieldEdited(i); });
    layout->addWidget(f, 1);
  }
  return box;
}

void IpAddress::onCreate() {}

// Finds the field by the object name given in makeWidget, so the two name patterns must match.
// Null until the widget exists.
QLineEdit* IpAddress::field(int index) const {
  QWidget* w = widget();
  return w ? w->findChild<QLineEdit*>(QString("field%1").arg(index)) : nullptr;
}

void IpAddress::fieldEdited(int index) {
  if (setting_) return;
  QLineEdit* f = field(index);
  if (!f) return;
  if (!f->text().isEmpty()) {
    const int v = f->text().toInt();
    const int clamped = std::clamp(v, int{low_[static_cast<size_t>(index)]}, int{high_[static_cast<size_t>(index)]});
    // With the default range 300 becomes 255. setText does not emit textEdited, so this cannot
    // re-enter the method. A blank field skips the clamp and stays blank.
    if (clamped != v) f->setText(QString::number(clamped));
    // A full field moves on to the next, as the system's field does.
    if (f->text().size() == 3 && index < 3 && f->hasFocus()) {
      if (QLineEdit* next = field(index + 1)) next->setFocus();
    }
  }
  notifyParent(kEnChange);
}

void IpAddress::fieldFocus(bool gained) {
  // Moving between fields brings another FocusIn while the control already has focus; it is
  // dropped here, so the parent hears of one gain.
  if (gained == hasFocus_) return;
  hasFocus_ = gained;
  notifyParent(gained ? kEnSetFocus : kEnKillFocus);
}

void IpAddress::setOctets(const Octets& octets) {
  onUi([&] {
    setting_ = true;
    for (int i = 0; i < 4; ++i) {
      if (QLineEdit* f = field(i)) f->setText(QString::number(octets[static_cast<size_t>(i)]));
    }
    setting_ = false;
  });
}

int IpAddress::octets(Octets* out) const {
  return onUi([&] {
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
      QLineEdit* f = field(i);
      const bool blank = !f || f->text().isEmpty();
      (*out)[static_cast<size_t>(i)] = blank ? 0 : static_cast<uint8_t>(std::clamp(f->text().toInt(), 0, 255));
      if (!blank) ++filled;
    }
    return filled;
  });
}

void IpAddress::setNetworkOrder(uint32_t address) {
  Octets o;
  std::memcpy(o.data(), &address, 4);
  setOctets(o);
}

int IpAddress::networkOrder(uint32_t* address) const {
  Octets o{};
  const int filled = octets(&o);
  std::memcpy(address, o.data(), 4);
  return filled;
}

bool IpAddress::isBlank() const {
  Octets o{};
  return octets(&o) == 0;
}

void IpAddress::clear() {
  onUi([this] {
    setting_ = true;
    for (int i = 0; i < 4; ++i) {
      if (QLineEdit* f = field(i)) f->clear();
    }
    setting_ = false;
  });
}

bool IpAddress::setFieldRange(int index, uint8_t low, uint8_t high) {
  return onUi([&] {
    // std::clamp in fieldEdited needs low <= high, so a reversed range is refused. An accepted
    // range leaves the present text alone and applies from the next edit.
    if (index < 0 || index > 3 || low > high) return false;
    low_[static_cast<size_t>(index)] = low;
    high_[static_cast<size_t>(index)] = high;
    return true;
  });
}

void IpAddress::typeField(int index, const std::string& text) {
  onUi([&] {
    QLineEdit* f = field(index);
    if (!f || !enabled()) return;
    QString digits;
    for (QChar c : QString::fromStdString(text)) {
      // Keeps the first three digits and drops the rest: "12a34" becomes "123".
      if (c.isDigit() && digits.size() < 3) digits += c;
    }
    f->setText(digits);
    // Called by hand because setText does not raise the signal that a real keystroke would.
    fieldEdited(index);
  });
}

std::string IpAddress::text() const {
  return onUi([this] {
    std::string s;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
      if (i) s += ".";
      QLineEdit* f = field(i);
      if (f && !f->text().isEmpty()) {
        any = true;
        s += std::to_string(std::clamp(f->text().toInt(), 0, 255));
      }
    }
    // Without this test four blank fields would read as "...".
    return any ? s : std::string();
  });
}

}  // namespace qrv::framework
