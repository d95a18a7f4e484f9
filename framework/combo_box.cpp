#include "framework/combo_box.h"

#include <QComboBox>

#include <algorithm>

namespace qrv::framework {

QWidget* ComboBox::makeWidget(QWidget* parent) {
  auto* combo = new WidgetHost<QComboBox>(this, parent);
  // Qt emits activated for a user's choice only, not for setCurrentIndex, so selecting by program
  // stays silent. The selection is stored before the parent hears of it, so its handler reads the
  // new value.
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [this](int index) {
    selection_ = index;
    notifyParent(kCbnSelChange);
  });
  return combo;
}

void ComboBox::onCreate() {
  // A template gives a combo box its dropped-down height; the closed box is one line.
  if (QWidget* w = widget()) {
    const Rect r = rect();
    // Takes the smaller height: a template height of 120 with a size hint of 24 gives 24, and a
    // box already lower than the hint keeps its height.
    move(Rect{r.left, r.top, r.right, r.top + std::min(r.height(), w->sizeHint().height())});
  }
}

void ComboBox::rebuild() {
  auto* combo = dynamic_cast<QComboBox*>(widget());
  if (!combo) return;
  const QSignalBlocker block(combo);
  combo->clear();
  if (images_) combo->setIconSize(QSize(images_->width(), images_->height()));
  for (const Item& item : items_) {
    const QIcon icon = images_ ? images_->icon(item.image) : QIcon();
    if (!icon.isNull()) combo->addItem(icon, QString::fromStdString(item.text));
    else combo->addItem(QString::fromStdString(item.text));
  }
  combo->setCurrentIndex(selection_);
}

int ComboBox::addItem(const std::string& text, uintptr_t data, int image) {
  return onUi([&] {
    int index = static_cast<int>(items_.size());
    if (style() & kCbsSort) {
      // Goes past the items that are equal or smaller, so a duplicate lands after its equals. The
      // comparison is by bytes: adding "b" to "a", "b", "c" gives index 2.
      index = 0;
      while (index < static_cast<int>(items_.size()) && items_[static_cast<size_t>(index)].text <= text) ++index;
    }
    return insertItem(index, text, data, image);
  });
}

int ComboBox::insertItem(int index, const std::string& text, uintptr_t data, int image) {
  return onUi([&] {
    // An index out of range, not just -1, means the end.
    if (index < 0 || index > static_cast<int>(items_.size())) index = static_cast<int>(items_.size());
    items_.insert(items_.begin() + index, Item{text, data, image});
    // Keeps the same item selected when it moves down: with selection 2, an insert at 2 makes it
    // 3. With no selection (-1) this never applies.
    if (selection_ >= index) ++selection_;
    rebuild();
    return index;
  });
}

bool ComboBox::removeItem(int index) {
  return onUi([&] {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    items_.erase(items_.begin() + index);
    // Removing the selected item leaves nothing selected; removing one before it moves the index
    // down, so selection 3 becomes 2 after index 1 is removed. No notification is sent.
    if (selection_ == index) selection_ = -1;
    else if (selection_ > index) --selection_;
    rebuild();
    return true;
  });
}

void ComboBox::clear() {
  onUi([this] {
    items_.clear();
    selection_ = -1;
    rebuild();
  });
}

int ComboBox::count() const {
  return onUi([this] { return static_cast<int>(items_.size()); });
}

std::string ComboBox::itemText(int index) const {
  return onUi([&] {
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)].text
                                                                : std::string();
  });
}

uintptr_t ComboBox::itemData(int index) const {
  return onUi([&]() -> uintptr_t {
    // 0 also stands for a bad index, so it cannot be told from an item whose data is 0.
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)].data : 0;
  });
}

bool ComboBox::setItemData(int index, uintptr_t data) {
  return onUi([&] {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    // The widget never holds the data word, so no rebuild is needed.
    items_[static_cast<size_t>(index)].data = data;
    return true;
  });
}

int ComboBox::selection() const {
  return onUi([this] { return selection_; });
}

bool ComboBox::setSelection(int index) {
  return onUi([&] {
    if (index < -1 || index >= static_cast<int>(items_.size())) return false;
    selection_ = index;
    if (auto* combo = dynamic_cast<QComboBox*>(widget())) {
      const QSignalBlocker block(combo);
      combo->setCurrentIndex(index);
    }
    return true;
  });
}

void ComboBox::choose(int index) {
  onUi([&] {
    // A disabled box or a bad index changes nothing and sends nothing; -1 is accepted, clears the
    // selection and does notify.
    if (!enabled() || !setSelection(index)) return;
    notifyParent(kCbnSelChange);
  });
}

void ComboBox::setImageList(const ImageList* images) {
  onUi([&] {
    images_ = images;
    rebuild();
  });
}

std::string ComboBox::text() const {
  return onUi([this] { return selection_ >= 0 ? items_[static_cast<size_t>(selection_)].text : std::string(); });
}

std::string ComboBox::stateDetails() const {
  std::string s = "items=[";
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) s += ",";
    s += quoteState(items_[i].text);
    // An item without a picture has a negative image and gets no bracket: items=["A"[2],"B"]
    // sel=0.
    if (items_[i].image >= 0) s += "[" + std::to_string(items_[i].image) + "]";
  }
  return s + "] sel=" + std::to_string(selection_);
}

}  // namespace qrv::framework
