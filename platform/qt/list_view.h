// The widget of a list view control (CtlKind::ListView, dialog.h): a report
// view made of a tree of top-level rows that reports double clicks with
// their cell and shows label tips. The dialog makes it for a template row;
// CListCtrl (common_controls.h) fills and reads it. It needs neither of
// them, so both can use it.
#pragma once

#include <functional>

#include <QString>
#include <QTreeWidget>

namespace platform::qt {

class ListView : public QTreeWidget {
 public:
  // onDoubleClick (may be empty) is the list's double-click notice.
  ListView(QWidget* parent, std::function<void()> onDoubleClick);

  // Properties that CListCtrl keeps on the widget: the number of columns
  // inserted (int) and the extended style (uint).
  static constexpr const char* kColumnsProperty = "zentroColumns";
  static constexpr const char* kStyleProperty = "zentroExStyle";

  // The cell of the last double click (item -1 below the rows; both -1
  // before the first one).
  int activatedItem = -1;
  int activatedSubItem = -1;
  // Whether a cut-off cell shows its whole text as a tip (LVS_EX_LABELTIP).
  bool labelTips = false;

  // The whole text of the cell at a point of the viewport when it is cut
  // off, else "".
  QString LabelTipAt(const QPoint& pos) const;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  std::function<void()> onDoubleClick_;
};

}  // namespace platform::qt
