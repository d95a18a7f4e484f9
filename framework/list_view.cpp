/*
 * Shows a table with columns, pictures, tips and single selection in a QTreeWidget. The list's own
 * columns, rows and selection are the master copy; changes go there first, and the tree is then
 * brought into line, for the most part through refreshRow or rebuild. Selection changes by code,
 * simulated clicks and the user meet in changeSelection, which notifies, while syncing_ mutes the
 * tree's signal during the list's own updates. Painting and tips run the other way: the delegate
 * and the event filter ask the list.
 */
#include "framework/list_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>

namespace qrv::framework {

namespace {

Qt::Alignment toQt(Align a) {
  switch (a) {
    case Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Room a cell's text leaves on its sides before it counts as cut.
constexpr int kLabelMargin = 12;

const char* alignName(Align a) {
  return a == Align::Centre ? "centre" : a == Align::Right ? "right" : "left";
}

// Hands each cell to the list's painter first (custom draw).
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(ListView& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    Canvas canvas(*painter);
    const QRect r = option.rect;
    const ListView::CellDraw cell{index.row(), index.column(), Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()},
                                  (option.state & QStyle::State_Selected) != 0};
    // Pen, font or clip changes made by the list's painter must not leak into the default drawing
    // or the next cell.
    painter->save();
    const bool done = list_.paintCell(canvas, cell);
    painter->restore();
    if (!done) QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  ListView& list_;
};

// Letters and digits become their character codes, so Qt::Key_C gives 'C'; 0 means the key has no
// mapping and is not reported.
int virtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Delete: return kVkDelete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    default: break;
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  return 0;
}

// Shows the list's tips over the whole height of each column, rows or none.
class ColumnTipFilter : public QObject {
 public:
  ColumnTipFilter(ListView& list, QObject* parent) : QObject(parent), list_(list) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string tip = list_.tipAt(Point{help->pos().x(), help->pos().y()});
    if (tip.empty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(tip), qobject_cast<QWidget*>(watched));
    }
    // Consumed in both cases, so the view does not go on to handle the tip itself.
    return true;
  }

 private:
  ListView& list_;
};

}  // namespace

// Sets up the tree as a flat, single-selection table that header clicks do not sort. The delegate
// and tip filter are children of the tree and die with it, as do both connections, which use it as
// context.
QWidget* ListView::makeWidget(QWidget* parent) {
  auto* tree = new WidgetHost<QTreeWidget>(this, parent);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setUniformRowHeights(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSortingEnabled(false);
  tree->header()->setSectionsClickable(false);
  // Stretching would make the last column wider than its stored width.
  tree->header()->setStretchLastSection(false);
  tree->setItemDelegate(new CellDelegate(*this, tree));
  tree->viewport()->installEventFilter(new ColumnTipFilter(*this, tree));
  tree->setColumnCount(0);
  tree->setHeaderHidden(true);
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] { userSelectionChanged(); });
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this](QTreeWidgetItem* item, int column) {
    auto* t = dynamic_cast<QTreeWidget*>(widget());
    if (!t || !item) return;
    Notification n;
    n.code = kNmClick;
    n.item = t->indexOfTopLevelItem(item);
    n.subItem = column;
    sendNotify(*this, n);
  });
  return tree;
}

void ListView::refreshHeader() {
  auto* tree = dynamic_cast<QTreeWidget*>(widget());
  if (!tree) return;
  tree->setColumnCount(static_cast<int>(columns_.size()));
  tree->setHeaderHidden(columns_.empty());
  QStringList headings;
  for (const Column& c : columns_) headings << QString::fromStdString(c.heading);
  tree->setHeaderLabels(headings);
  for (size_t i = 0; i < columns_.size(); ++i) {
    tree->setColumnWidth(static_cast<int>(i), columns_[i].width);
    tree->headerItem()->setTextAlignment(static_cast<int>(i), toQt(columns_[i].align));
  }
}

// Copies one stored row into its tree item, which must already be in the tree. A row may hold
// fewer cells than there are columns; the rest are written as default cells, which clears the text
// the item showed before. Does nothing without a widget or for a bad row.
void ListView::refreshRow(int row) {
  auto* tree = dynamic_cast<QTreeWidget*>(widget());
  if (!tree || !validRow(row)) return;
  QTreeWidgetItem* item = tree->topLevelItem(row);
  if (!item) return;
  const Row& r = rows_[static_cast<size_t>(row)];
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Cell cell = c < r.cells.size() ? r.cells[c] : Cell{};
    item->setText(static_cast<int>(c), QString::fromStdString(cell.text));
    item->setTextAlignment(static_cast<int>(c), toQt(columns_[c].align));
    item->setIcon(static_cast<int>(c), images_ ? images_->icon(cell.image) : QIcon());
    item->setToolTip(static_cast<int>(c), QString::fromStdString(cellTip(row, static_cast<int>(c))));
  }
}

// A column's own tip wins; otherwise, with label tips on, the cell's text is given when it is cut.
// Both indexes are used unchecked, so callers pass a valid row and column; a column past the row's
// cells is fine and gives no text.
std::string ListView::cellTip(int row, int column) const {
  const Column& col = columns_[static_cast<size_t>(column)];
  if (!col.tip.empty() || !labelTips_) return col.tip;
  const auto& cells = rows_[static_cast<size_t>(row)].cells;
  if (static_cast<size_t>(column) >= cells.size()) return {};
  const Cell& cell = cells[static_cast<size_t>(column)];
  const QWidget* w = widget();
  if (w == nullptr || cell.text.empty()) return {};
  const int picture = cell.image >= 0 && images_ ? images_->width() : 0;
  // A 100-pixel column with a 16-pixel picture leaves 72 for text: 72 wide fits, 73 brings up the
  // tip.
  const int room = col.width - picture - kLabelMargin;
  return QFontMetrics(w->font()).horizontalAdvance(QString::fromStdString(cell.text)) > room ? cell.text
                                                                                                : std::string();
}

std::string ListView::tipAt(Point client) const {
  return onUi([&] {
    auto* tree = dynamic_cast<QTreeWidget*>(widget());
    if (!tree) return std::string();
    // Taken from the header rather than an item, so the empty space below the rows still has a
    // column and can show that column's tip.
    const int column = tree->header()->logicalIndexAt(client.x);
    if (!validColumn(column)) return std::string();
    QTreeWidgetItem* item = tree->itemAt(QPoint(client.x, client.y));
    const int row = item ? tree->indexOfTopLevelItem(item) : -1;
    return validRow(row) ? cellTip(row, column) : columns_[static_cast<size_t>(column)].tip;
  });
}

void ListView::setLabelTips(bool on) {
  onUi([&] {
    labelTips_ = on;
    for (size_t r = 0; r < rows_.size(); ++r) refreshRow(static_cast<int>(r));
  });
}

// Fills the tree afresh from the stored columns and rows, then restores the selection, without
// notifying. Used for changes that touch every row.
void ListView::rebuild() {
  auto* tree = dynamic_cast<QTreeWidget*>(widget());
  if (!tree) return;
  // Clearing the tree drops its selection and signals that; unmuted, userSelectionChanged would
  // set selection_ to -1 before it could be restored below.
  syncing_ = true;
  refreshHeader();
  if (images_) tree->setIconSize(QSize(images_->width(), images_->height()));
  tree->clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    tree->addTopLevelItem(new QTreeWidgetItem());
    refreshRow(static_cast<int>(i));
  }
  if (validRow(selection_)) tree->topLevelItem(selection_)->setSelected(true);
  syncing_ = false;
}

int ListView::insertColumn(int index, const std::string& heading, int width, Align align) {
  return onUi([&] {
    // An index out of range appends: with 3 columns, 9 or -1 becomes 3, and the index in fact used
    // is returned.
    if (index < 0 || index > static_cast<int>(columns_.size())) index = static_cast<int>(columns_.size());
    columns_.insert(columns_.begin() + index, Column{heading, width, align, {}});
    for (Row& r : rows_) {
      // Moves later cells along with their columns: cells a, b with an insert at 1 become a,
      // blank, b. A row that ends before the index needs no filler, since missing cells count as
      // blank.
      if (static_cast<int>(r.cells.size()) >= index) r.cells.insert(r.cells.begin() + index, Cell{});
    }
    rebuild();
    return index;
  });
}

bool ListView::deleteColumn(int index) {
  return onUi([&] {
    if (!validColumn(index)) return false;
    columns_.erase(columns_.begin() + index);
    for (Row& r : rows_) {
      if (index < static_cast<int>(r.cells.size())) r.cells.erase(r.cells.begin() + index);
    }
    rebuild();
    return true;
  });
}

int ListView::columnCount() const {
  return onUi([this] { return static_cast<int>(columns_.size()); });
}

int ListView::columnWidth(int index) const {
  return onUi([&] { return validColumn(index) ? columns_[static_cast<size_t>(index)].width : 0; });
}

bool ListView::setColumnWidth(int index, int width) {
  return onUi([&] {
    if (!validColumn(index)) return false;
    columns_[static_cast<size_t>(index)].width = width;
    if (auto* tree = dynamic_cast<QTreeWidget*>(widget())) tree->setColumnWidth(index, width);
    if (labelTips_) {
      for (size_t r = 0; r < rows_.size(); ++r) refreshRow(static_cast<int>(r));  // what is cut changed
    }
    return true;
  });
}

std::string ListView::columnHeading(int index) const {
  return onUi([&] { return validColumn(index) ? columns_[static_cast<size_t>(index)].heading : std::string(); });
}

bool ListView::setColumnTip(int index, const std::string& tip) {
  return onUi([&] {
    if (!validColumn(index)) return false;
    columns_[static_cast<size_t>(index)].tip = tip;
    if (auto* tree = dynamic_cast<QTreeWidget*>(widget())) {
      tree->headerItem()->setToolTip(index, QString::fromStdString(tip));
      // Items hold their own tip, so existing rows are updated too; cellTip falls back to the cut
      // text when the new tip is empty and label tips are on.
      for (int r = 0; r < tree->topLevelItemCount() && validRow(r); ++r) {
        tree->topLevelItem(r)->setToolTip(index, QString::fromStdString(cellTip(r, index)));
      }
    }
    return true;
  });
}

std::string ListView::columnTip(int index) const {
  return onUi([&] { return validColumn(index) ? columns_[static_cast<size_t>(index)].tip : std::string(); });
}

int ListView::insertRow(int index, const std::string& text, int image, uintptr_t data) {
  return onUi([&] {
    if (index < 0 || index > static_cast<int>(rows_.size())) index = static_cast<int>(rows_.size());
    Row r;
    r.cells.push_back(Cell{text, image});
    r.data = data;
    rows_.insert(rows_.begin() + index, std::move(r));
    // The selection stays with its row: with row 2 selected, an insert at 0, 1 or 2 makes it 3,
    // and one at 3 leaves it.
    if (selection_ >= index) ++selection_;
    if (auto* tree = dynamic_cast<QTreeWidget*>(widget())) {
      syncing_ = true;
      tree->insertTopLevelItem(index, new QTreeWidgetItem());
      refreshRow(index);
      syncing_ = false;
    }
    return index;
  });
}

bool ListView::deleteRow(int index) {
  return onUi([&] {
    if (!validRow(index)) return false;
    rows_.erase(rows_.begin() + index);
    // Deleting the selected row sets the selection to -1 and sends no notification; deleting row 1
    // turns selection 4 into 3.
    if (selection_ == index) selection_ = -1;
    else if (selection_ > index) --selection_;
    if (auto* tree = dynamic_cast<QTreeWidget*>(widget())) {
      syncing_ = true;
      delete tree->takeTopLevelItem(index);
      syncing_ = false;
    }
    return true;
  });
}

void ListView::deleteAllRows() {
  onUi([this] {
    rows_.clear();
    selection_ = -1;
    rebuild();
  });
}

int ListView::rowCount() const {
  return onUi([this] { return static_cast<int>(rows_.size()); });
}

bool ListView::setCell(int row, int column, const std::string& text, int image) {
  return onUi([&] {
    if (!validRow(row) || !validColumn(column)) return false;
    auto& cells = rows_[static_cast<size_t>(row)].cells;
    // A row grows on demand: one cell and a write to column 3 gives four cells, with 1 and 2
    // default.
    if (static_cast<int>(cells.size()) <= column) cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = Cell{text, image};
    refreshRow(row);
    return true;
  });
}

std::string ListView::cellText(int row, int column) const {
  return onUi([&] {
    if (!validRow(row)) return std::string();
    const auto& cells = rows_[static_cast<size_t>(row)].cells;
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)].text
                                                                  : std::string();
  });
}

int ListView::cellImage(int row, int column) const {
  return onUi([&] {
    if (!validRow(row)) return -1;
    const auto& cells = rows_[static_cast<size_t>(row)].cells;
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)].image : -1;
  });
}

uintptr_t ListView::rowData(int row) const {
  return onUi([&]() -> uintptr_t { return validRow(row) ? rows_[static_cast<size_t>(row)].data : 0; });
}

bool ListView::setRowData(int row, uintptr_t data) {
  return onUi([&] {
    if (!validRow(row)) return false;
    rows_[static_cast<size_t>(row)].data = data;
    return true;
  });
}

int ListView::findRow(uintptr_t data) const {
  return onUi([&] {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].data == data) return static_cast<int>(i);
    }
    return -1;
  });
}

int ListView::selection() const {
  return onUi([this] { return selection_; });
}

// The one path for selection changes that notify. Expects -1 or a valid row; selecting the same
// row again does nothing and sends nothing. The tree is updated with its signal muted, then
// notifications go out: moving from 2 to 5 reports 2 as losing the selected state, then 5 as
// gaining it, while a change from or to -1 reports one row.
void ListView::changeSelection(int row) {
  const int old = selection_;
  if (old == row) return;
  // Stored before anything is sent, so a handler that asks for the selection gets the new row.
  selection_ = row;
  if (auto* tree = dynamic_cast<QTreeWidget*>(widget())) {
    syncing_ = true;
    tree->clearSelection();
    if (validRow(row)) {
      tree->topLevelItem(row)->setSelected(true);
      tree->setCurrentItem(tree->topLevelItem(row));
    }
    syncing_ = false;
  }
  if (old >= 0) {
    Notification n;
    n.code = kLvnItemChanged;
    n.item = old;
    n.oldState = kLvisSelected;
    sendNotify(*this, n);
  }
  if (row >= 0) {
    Notification n;
    n.code = kLvnItemChanged;
    n.item = row;
    n.newState = kLvisSelected;
    sendNotify(*this, n);
  }
}

bool ListView::setSelection(int row) {
  return onUi([&] {
    // -1 clears the selection; any other row that does not exist is refused and the selection
    // stays.
    if (row != -1 && !validRow(row)) return false;
    changeSelection(row);
    return true;
  });
}

void ListView::userSelectionChanged() {
  if (syncing_) return;
  auto* tree = dynamic_cast<QTreeWidget*>(widget());
  if (!tree) return;
  const auto selected = tree->selectedItems();
  const int row = selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.front());
  changeSelection(row);
}

void ListView::ensureVisible(int row) {
  onUi([&] {
    auto* tree = dynamic_cast<QTreeWidget*>(widget());
    if (tree && validRow(row)) tree->scrollToItem(tree->topLevelItem(row));
  });
}

// Acts as a mouse click without one: the selection notifications come first, then the click with
// its cell. A disabled list ignores it. The column is passed on unchecked.
void ListView::clickCell(int row, int column) {
  onUi([&] {
    if (!enabled() || !validRow(row)) return;
    changeSelection(row);
    Notification n;
    n.code = kNmClick;
    n.item = row;
    n.subItem = column;
    sendNotify(*this, n);
  });
}

void ListView::pressKey(int key) {
  onUi([&] {
    Notification n;
    n.code = kLvnKeyDown;
    n.key = key;
    n.item = selection_;
    sendNotify(*this, n);
  });
}

bool ListView::onKey(QKeyEvent& key) {
  const int vk = virtualKey(key.key());
  // Reported before the list reacts, so for an arrow key the notification still names the old row.
  if (vk != 0) pressKey(vk);
  return false;  // the list still moves its selection
}

// Orders rows by their data values alone, by sorting indexes and then moving the rows once. The
// selection follows its row without a notification: data 30, 10, 20 in rising order gives indexes
// 1, 2, 0, so selection 0 becomes 2.
void ListView::sort(const std::function<int(uintptr_t, uintptr_t)>& compare) {
  onUi([&] {
    const Row* selectedRow = validRow(selection_) ? &rows_[static_cast<size_t>(selection_)] : nullptr;
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // A comparison may put either of two equal rows first (negative both ways); a row
    // goes before another only when the reverse does not say so too, which keeps the
    // ordering strict and such rows in their present order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return compare(rows_[a].data, rows_[b].data) < 0 && compare(rows_[b].data, rows_[a].data) >= 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int newSelection = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      // Compares addresses, which holds because moving a row's contents out does not shift its
      // slot.
      if (selectedRow == &rows_[order[i]]) newSelection = static_cast<int>(i);
      sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    selection_ = newSelection;
    rebuild();
  });
}

void ListView::setRedraw(bool on) {
  onUi([&] {
    redraw_ = on;
    if (QWidget* w = widget()) {
      // Row changes still reach the tree while updates are off; they are painted together once
      // redraw is on again.
      w->setUpdatesEnabled(on);
      if (on) w->update();
    }
  });
}

void ListView::setImageList(const ImageList* images) {
  onUi([&] {
    // The list keeps just the pointer, so the images must outlive their use here.
    images_ = images;
    rebuild();
  });
}

void ListView::setCellPainter(CellPainter painter) {
  onUi([&] {
    painter_ = std::move(painter);
    invalidate();
  });
}

// False, also when no painter is set, makes the delegate draw the cell as usual.
bool ListView::paintCell(Canvas& canvas, const CellDraw& cell) { return painter_ && painter_(canvas, cell); }

// Goes by columns, not cells, so each row has the same number of parts: a first cell "abc" with
// picture 2 and a missing second cell gives "[2]abc | ".
std::string ListView::rowText(int row) const {
  return onUi([&] {
    if (!validRow(row)) return std::string();
    std::string s;
    const auto& cells = rows_[static_cast<size_t>(row)].cells;
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (c) s += " | ";
      if (c < cells.size()) {
        if (cells[c].image >= 0) s += "[" + std::to_string(cells[c].image) + "]";
        s += cells[c].text;
      }
    }
    return s;
  });
}

std::vector<std::string> ListView::rowsText() const {
  return onUi([this] {
    std::vector<std::string> out;
    for (size_t i = 0; i < rows_.size(); ++i) out.push_back(rowText(static_cast<int>(i)));
    return out;
  });
}

std::string ListView::columnsText() const {
  return onUi([this] {
    std::string s;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i) s += ",";
      s += quoteState(columns_[i].heading) + "/" + std::to_string(columns_[i].width) + "/" + alignName(columns_[i].align);
    }
    return s;
  });
}

std::string ListView::stateDetails() const {
  return "columns=[" + columnsText() + "] rows=" + std::to_string(rows_.size()) + " sel=" + std::to_string(selection_) +
         (labelTips_ ? " labeltips" : "");
}

}  // namespace qrv::framework
