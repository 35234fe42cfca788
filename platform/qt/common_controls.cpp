/*
 * Implements list and progress controls in the Windows style on top of QTreeWidget and
 * QProgressBar. Each access to the widget runs inside OnUi, and results come back through locals
 * captured by reference, so OnUi must have finished the lambda before it returns. Rows are the
 * tree's top-level items. The column count and extended style are kept as properties on the widget
 * itself. Moving and deleting the selection are built from the single-row calls.
 */
#include "platform/qt/common_controls.h"

#include <algorithm>

#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>

#include "platform/qt/list_view.h"

namespace {

using platform::qt::FromQ;
using platform::qt::ListView;
using platform::qt::ToQ;

constexpr const char* kColumns = ListView::kColumnsProperty;
constexpr const char* kStyle = ListView::kStyleProperty;

QTreeWidget* AsView(QWidget* w) { return qobject_cast<QTreeWidget*>(w); }

// Counted separately because a QTreeWidget starts with one column even before InsertColumn has
// been called.
int Columns(const QTreeWidget* v) { return v->property(kColumns).toInt(); }

Qt::Alignment Alignment(int format) {
  switch (format & 0x3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

void SetCell(QTreeWidget* v, QTreeWidgetItem* item, int col, const std::string& text) {
  item->setText(col, ToQ(text));
  // Qt keeps alignment per cell, so the column's alignment is copied from the header each time
  // text is set.
  item->setTextAlignment(col, Qt::Alignment(v->headerItem()->textAlignment(col)));
}

}  // namespace

// Replaces the whole style rather than merging bits, so a caller adding one must pass the old ones
// as well.
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  DWORD previous = 0;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v) return;
    previous = v->property(kStyle).toUInt();
    v->setProperty(kStyle, static_cast<uint>(style));
    v->header()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
    v->setAllColumnsShowFocus((style & LVS_EX_FULLROWSELECT) != 0);
    if (auto* list = dynamic_cast<ListView*>(v)) list->labelTips = (style & LVS_EX_LABELTIP) != 0;
  });
  return previous;
}

DWORD CListCtrl::GetExtendedStyle() const {
  DWORD r = 0;
  OnUi([&] {
    if (QTreeWidget* v = AsView(widget_)) r = v->property(kStyle).toUInt();
  });
  return r;
}

// Returns the new column's index, or -1 when refused. A col past the end is pulled back: with 2
// columns, col 7 adds column 2.
int CListCtrl::InsertColumn(int col, const std::string& heading, int format, int width) {
  int r = -1;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v || col < 0) return;
    const int n = Columns(v);
    if (col < n) return;  // columns are added at the end only
    // The first insertion takes over the column Qt already has; later ones add a column.
    if (n > 0) v->setColumnCount(n + 1);
    v->headerItem()->setText(n, ToQ(heading));
    v->headerItem()->setTextAlignment(n, Alignment(format));
    if (width >= 0) v->setColumnWidth(n, width);
    v->setProperty(kColumns, n + 1);
    r = n;
  });
  return r;
}

int CListCtrl::GetColumnCount() const {
  int r = 0;
  OnUi([&] {
    if (QTreeWidget* v = AsView(widget_)) r = Columns(v);
  });
  return r;
}

int CListCtrl::GetItemCount() const {
  int r = 0;
  OnUi([&] {
    if (QTreeWidget* v = AsView(widget_)) r = v->topLevelItemCount();
  });
  return r;
}

int CListCtrl::InsertItem(int item, const std::string& text) {
  int r = -1;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v || item < 0) return;
    // A position past the end appends: item 10 in a list of 3 rows becomes row 3, which is also
    // the result.
    const int at = std::min(item, v->topLevelItemCount());
    auto* row = new QTreeWidgetItem;
    // Replaces Qt's default flags, which would also allow dragging, dropping and check boxes.
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    v->insertTopLevelItem(at, row);
    SetCell(v, row, 0, text);
    r = at;
  });
  return r;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
  BOOL r = FALSE;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    // Column 0 is accepted even before any column is inserted, as InsertItem writes its text
    // there.
    if (!v || item < 0 || item >= v->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, Columns(v)))
      return;
    SetCell(v, v->topLevelItem(item), subItem, text);
    r = TRUE;
  });
  return r;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  std::string r;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v || item < 0 || item >= v->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, Columns(v)))
      return;
    r = FromQ(v->topLevelItem(item)->text(subItem));
  });
  return r;
}

BOOL CListCtrl::DeleteItem(int item) {
  BOOL r = FALSE;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return;
    // takeTopLevelItem hands the row over to the caller, so it has to be deleted here.
    delete v->takeTopLevelItem(item);
    r = TRUE;
  });
  return r;
}

BOOL CListCtrl::DeleteAllItems() {
  OnUi([&] {
    // clear removes the rows but keeps the header, so the columns stay.
    if (QTreeWidget* v = AsView(widget_)) v->clear();
  });
  return TRUE;
}

UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(GetSelectedItems().size()); }

// The rows come in ascending order, which MoveSelectedItems and DeleteSelectedItems depend on.
std::vector<int> CListCtrl::GetSelectedItems() const {
  std::vector<int> r;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v) return;
    for (int i = 0; i < v->topLevelItemCount(); ++i)
      if (v->topLevelItem(i)->isSelected()) r.push_back(i);
  });
  return r;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  UINT r = 0;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return;
    QTreeWidgetItem* row = v->topLevelItem(item);
    if ((mask & LVIS_SELECTED) && row->isSelected()) r |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && v->currentItem() == row) r |= LVIS_FOCUSED;
  });
  return r;
}

// mask picks the bits to change and state gives their values: state 0 with mask LVIS_SELECTED
// deselects the row and leaves the focus alone.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  BOOL r = FALSE;
  OnUi([&] {
    QTreeWidget* v = AsView(widget_);
    if (!v || item < 0 || item >= v->topLevelItemCount()) return;
    QTreeWidgetItem* row = v->topLevelItem(item);
    // NoUpdate moves the focus without touching the selection, which has its own bit. Clearing the
    // focus acts only if this row holds it.
    if (mask & LVIS_FOCUSED) {
      if (state & LVIS_FOCUSED)
        v->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
      else if (v->currentItem() == row)
        v->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_SELECTED) row->setSelected((state & LVIS_SELECTED) != 0);
    r = TRUE;
  });
  return r;
}

void CListCtrl::SetFocus() {
  OnUi([&] { widget_->setFocus(Qt::OtherFocusReason); });
}

// Exchanges only the texts. Selection and focus stay with the row positions, so MoveSelectedItems
// moves those itself.
void CListCtrl::SwapItems(int a, int b) {
  if (a == b) return;
  for (int col = 0; col < GetColumnCount(); ++col) {
    const std::string textA = GetItemText(a, col);
    const std::string textB = GetItemText(b, col);
    SetItemText(a, col, textB);
    SetItemText(b, col, textA);
  }
}

// Only the sign of step counts: -3 moves the selected rows up by one, not three.
void CListCtrl::MoveSelectedItems(int step) {
  std::vector<int> rows = GetSelectedItems();
  // Moving down starts at the lowest row so that neighbours don't swap with each other: with rows
  // 1 and 2 selected, 2 goes to 3 first, then 1 to 2.
  if (step > 0) std::reverse(rows.begin(), rows.end());
  const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
  for (int r : rows) {
    const int to = r + (step < 0 ? -1 : 1);
    // The first row handled is the one nearest the edge. If it can't move, none do, so the
    // selection keeps its shape.
    if (to < 0 || to >= GetItemCount()) break;
    SwapItems(r, to);
    SetItemState(to, both, both);
    SetItemState(r, 0, both);
  }
  SetFocus();
}

void CListCtrl::DeleteSelectedItems() {
  const std::vector<int> rows = GetSelectedItems();
  // Goes from the bottom up, because a deletion shifts the rows below it: for rows 1 and 3,
  // deleting 1 first would turn 3 into 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteItem(*it);
}

// Gives -1 for both when the widget is not a ListView. Either pointer may be null if that value
// isn't wanted.
void CListCtrl::GetActivatedCell(int* item, int* subItem) const {
  int row = -1, column = -1;
  OnUi([&] {
    if (auto* v = dynamic_cast<ListView*>(widget_)) {
      row = v->activatedItem;
      column = v->activatedSubItem;
    }
  });
  if (item) *item = row;
  if (subItem) *subItem = column;
}

std::string CListCtrl::GetLabelTipAt(int x, int y) const {
  std::string r;
  OnUi([&] {
    if (auto* v = dynamic_cast<ListView*>(widget_)) r = FromQ(v->LabelTipAt(QPoint(x, y)));
  });
  return r;
}

void CProgressCtrl::SetRange(int lower, int upper) {
  OnUi([&] {
    if (auto* p = qobject_cast<QProgressBar*>(widget_)) p->setRange(lower, upper);
  });
}

// Returns the value from before the change. Qt ignores a pos outside the range, so SetRange has to
// come first.
int CProgressCtrl::SetPos(int pos) {
  int previous = 0;
  OnUi([&] {
    if (auto* p = qobject_cast<QProgressBar*>(widget_)) {
      previous = p->value();
      p->setValue(pos);
    }
  });
  return previous;
}

int CProgressCtrl::GetPos() const {
  int r = 0;
  OnUi([&] {
    if (auto* p = qobject_cast<QProgressBar*>(widget_)) r = p->value();
  });
  return r;
}
