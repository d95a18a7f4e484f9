#pragma once
// ComboBox: a drop-down list of items, each with a text, a data word and an optional
// picture from an image list (the extended combo box). A user's choice sends
// CBN_SELCHANGE; choosing by program does not, as on the system.

#include "framework/control.h"

#include <vector>

namespace qrv::framework {

class ComboBox : public Control {
 public:
  explicit ComboBox(Application& app) : Control(app, ControlKind::Combo) {}

  /// Adds an item at the end (or in order with the sort style); returns its index.
  int addItem(const std::string& text, uintptr_t data = 0, int image = -1);
  /// Inserts at `index` (-1: the end); returns the index.
  int insertItem(int index, const std::string& text, uintptr_t data = 0, int image = -1);
  bool removeItem(int index);
  void clear();
  int count() const;
  std::string itemText(int index) const;
  uintptr_t itemData(int index) const;
  bool setItemData(int index, uintptr_t data);
  /// The selected index, -1 for none.
  int selection() const;
  /// Selects by program (no notification); -1 clears. False for a bad index.
  bool setSelection(int index);
  /// Selects as the user would: sends CBN_SELCHANGE.
  void choose(int index);
  /// The image list for the items' pictures (not owned; outlives the combo).
  void setImageList(const ImageList* images);
  std::string text() const override;

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onCreate() override;
  std::string stateDetails() const override;

 private:
  struct Item {
    std::string text;
    uintptr_t data;
    int image;
  };
  void rebuild();
  std::vector<Item> items_;
  int selection_ = -1;
  const ImageList* images_ = nullptr;
};

}  // namespace qrv::framework
