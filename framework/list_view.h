#pragma once
// ListView: a list in report mode. Columns have a heading, a width in pixels, an
// alignment and a tool tip; rows have per-cell text and a picture from an image list,
// and a data word. Single selection; sorting by a comparison of the rows' data; drawing
// can be suspended while many rows change; a cell painter may draw cells itself (custom
// draw). User actions reach the parent as WM_NOTIFY: kNmClick (row, column),
// kLvnItemChanged (selection), kLvnKeyDown (virtual key).

#include "framework/canvas.h"
#include "framework/control.h"

#include <functional>
#include <vector>

class QTreeWidgetItem;

namespace qrv::framework {

enum class Align { Left, Centre, Right };

class ListView : public Control {
 public:
  explicit ListView(Application& app) : Control(app, ControlKind::List) {}

  /// What a cell painter gets: the cell and its rectangle in the list's client pixels.
  struct CellDraw {
    int row;
    int column;
    Rect rect;
    bool selected;
  };
  /// Draws a cell itself; returns false to let the list draw it.
  using CellPainter = std::function<bool(Canvas&, const CellDraw&)>;

  // Columns
  int insertColumn(int index, const std::string& heading, int width, Align align = Align::Left);
  bool deleteColumn(int index);
  int columnCount() const;
  int columnWidth(int index) const;
  bool setColumnWidth(int index, int width);
  std::string columnHeading(int index) const;
  /// The tip shown over a column's whole span; empty removes it.
  bool setColumnTip(int index, const std::string& tip);
  std::string columnTip(int index) const;

  // Rows
  /// Inserts a row with the first cell's text and picture; returns its index (-1: bad index).
  int insertRow(int index, const std::string& text, int image = -1, uintptr_t data = 0);
  bool deleteRow(int index);
  void deleteAllRows();
  int rowCount() const;
  /// Sets a cell's text and picture (-1: no picture).
  bool setCell(int row, int column, const std::string& text, int image = -1);
  std::string cellText(int row, int column) const;
  int cellImage(int row, int column) const;
  uintptr_t rowData(int row) const;
  bool setRowData(int row, uintptr_t data);
  /// The row whose data is `data`, -1 when none.
  int findRow(uintptr_t data) const;

  // Selection
  int selection() const;
  /// Selects a row (-1 clears); sends kLvnItemChanged for the rows that change.
  bool setSelection(int row);
  /// Scrolls the list so that `row` is in view.
  void ensureVisible(int row);
  /// Clicks a cell as the user would: selects the row and sends kNmClick.
  void clickCell(int row, int column);
  /// A key press as the user would give it: sends kLvnKeyDown.
  void pressKey(int virtualKey);

  /// Sorts the rows: `compare(dataA, dataB)` below 0 puts A first, unless
  /// `compare(dataB, dataA)` is below 0 as well: such rows keep their order. The selection
  /// follows its row.
  void sort(const std::function<int(uintptr_t, uintptr_t)>& compare);
  /// Suspends drawing (false) and resumes it (true).
  void setRedraw(bool on);
  bool redraw() const { return redraw_; }

  /// The tip shown at `client` (pixels of the rows' area): over a row the cell's tip (its
  /// label tip, else its column's), below the last row the column's own tip, so that a
  /// column's tip covers its whole span over the list's full height; empty outside every
  /// column.
  std::string tipAt(Point client) const;

  /// Label tips: a cell whose text is wider than its column shows the whole text as its
  /// tip (where its column has no tip of its own).
  void setLabelTips(bool on);
  bool labelTips() const { return labelTips_; }

  /// The small-image list for the cells' pictures (not owned; outlives the list).
  void setImageList(const ImageList* images);
  void setCellPainter(CellPainter painter);

  /// A row as text: cells joined by " | ", a picture shown as "[index]" before the text.
  std::string rowText(int row) const;
  std::vector<std::string> rowsText() const;
  /// Columns as text: heading/width/alignment.
  std::string columnsText() const;

  /// For the cell painter's delegate.
  bool paintCell(Canvas& canvas, const CellDraw& cell);

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  std::string stateDetails() const override;
  bool onKey(QKeyEvent& key) override;

 private:
  struct Cell {
    std::string text;
    int image = -1;
  };
  struct Column {
    std::string heading;
    int width;
    Align align;
    std::string tip;
  };
  struct Row {
    std::vector<Cell> cells;
    uintptr_t data = 0;
  };
  void rebuild();
  void refreshRow(int row);
  void refreshHeader();
  std::string cellTip(int row, int column) const;
  void userSelectionChanged();
  void changeSelection(int row);
  bool validRow(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
  bool validColumn(int c) const { return c >= 0 && c < static_cast<int>(columns_.size()); }

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int selection_ = -1;
  bool redraw_ = true;
  bool syncing_ = false;
  bool labelTips_ = false;
  const ImageList* images_ = nullptr;
  CellPainter painter_;
};

/// Virtual key numbers the list reports (the system's).
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkDelete = 0x2E;
inline constexpr int kVkReturn = 0x0D;

}  // namespace qrv::framework
