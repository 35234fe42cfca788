// CListCtrl: a list view in report view (rows of cells under column
// headings) with the calls of the original platform's list control. It is a
// widget: a dialog binds it with DDX_Control to a template control, whose
// place, size and visibility it takes.
//
// Rows are addressed by index and cells by (row, column); texts are UTF-8.
// Use it from the UI thread only. Selection and focus are per row
// (LVIS_SELECTED, LVIS_FOCUSED); several rows may be selected.
//
// Extended styles: LVS_EX_FULLROWSELECT (the whole row shows selected),
// LVS_EX_HEADERDRAGDROP (columns can be reordered by dragging their
// headings; indexes stay the logical ones), LVS_EX_LABELTIP (a cell whose
// text is cut off shows the whole text as a tip).
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/common_controls.h"
#include "platform/win.h"

// Named apart from the template list view's CListCtrl until the two become
// one.
class CWaveListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CWaveListCtrl(QWidget* parent = nullptr);

  DWORD SetExtendedStyle(DWORD style);  // returns the previous styles
  DWORD GetExtendedStyle() const { return exStyle_; }

  // Adds a column at nCol (or at the end); width in pixels. Returns its index.
  int InsertColumn(int nCol, const std::string& heading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
  int GetColumnCount() const { return columnCount(); }

  int GetItemCount() const { return topLevelItemCount(); }
  // Inserts a row whose column 0 holds text (index > count: at the end).
  // Returns the new row's index, or -1.
  int InsertItem(int nItem, const std::string& text);
  BOOL SetItemText(int nItem, int nSubItem, const std::string& text);
  std::string GetItemText(int nItem, int nSubItem) const;
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();

  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  UINT GetSelectedCount() const;
  // The selected rows in ascending order (what iterating from
  // GetFirstSelectedItemPosition with GetNextSelectedItem gives).
  std::vector<int> GetSelectedItems() const;

  // The double-click notice: row (-1 when not on a row) and column of the
  // cell under the pointer.
  std::function<void(int nItem, int nSubItem)> onDoubleClick;

  // The text a label tip would show at a point of the viewport ("" when the
  // cell's text is not cut off).
  QString LabelTipAt(const QPoint& viewportPos) const;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QTreeWidgetItem* Item(int nItem) const;
  void ApplyAlignment(QTreeWidgetItem* item, int column) const;
  DWORD exStyle_ = 0;
  std::vector<int> formats_;
};
