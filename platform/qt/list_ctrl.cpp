/*
 * Presents a flat table through a tree widget whose top-level items are the rows. Columns must
 * come first, because a row can't be inserted while there are none. Each column's format is kept
 * in formats_, from which new rows and shifted columns take their alignment. Row calls look the
 * index up through Item(), so a bad index gives a failure value instead of reaching Qt. The
 * extended style is stored whole: two of its flags are applied to the widget when set, and the
 * label tip flag is read when a tooltip event arrives.
 */
#include "platform/qt/list_ctrl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "platform/qt/dialog.h"

using platform::qt::FromQ;
using platform::qt::ToQ;

namespace {
// Only the low two bits of the format choose the alignment, so other flags combined with them have
// no effect here. A value that is neither right nor center falls back to left.
Qt::Alignment AlignmentOf(int format) {
  switch (format & 0x3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}
}  // namespace

CWaveListCtrl::CWaveListCtrl(QWidget* parent) : QTreeWidget(parent) {
  // QTreeWidget starts with one column. Dropping it keeps columnCount() equal to formats_.size(),
  // which InsertColumn relies on for its insert position.
  setColumnCount(0);
  setHeaderLabels({});
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  setFrameShape(QFrame::StyledPanel);
}

// Replaces the whole style, so a flag left out of the argument is switched off. To add one flag,
// combine it with GetExtendedStyle().
DWORD CWaveListCtrl::SetExtendedStyle(DWORD style) {
  const DWORD old = exStyle_;
  exStyle_ = style;
  header()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
  setAllColumnsShowFocus((style & LVS_EX_FULLROWSELECT) != 0);
  return old;
}

int CWaveListCtrl::InsertColumn(int nCol, const std::string& heading, int nFormat, int nWidth) {
  const int count = columnCount();
  if (nCol < 0 || nCol > count) nCol = count;
  // Columns are appended; inserting in the middle moves the later ones.
  QTreeWidgetItem* head = headerItem();
  setColumnCount(count + 1);
  // Runs from the right so each column is read before it is overwritten. With columns A, B, C and
  // nCol 1, column 3 takes C, then column 2 takes B, which leaves column 1 free for the new
  // heading.
  for (int c = count; c > nCol; --c) {
    head->setText(c, head->text(c - 1));
    head->setTextAlignment(c, Qt::Alignment(head->textAlignment(c - 1)));
    setColumnWidth(c, columnWidth(c - 1));
    for (int r = 0; r < topLevelItemCount(); ++r) topLevelItem(r)->setText(c, topLevelItem(r)->text(c - 1));
  }
  formats_.insert(formats_.begin() + nCol, nFormat);
  head->setText(nCol, ToQ(heading));
  head->setTextAlignment(nCol, AlignmentOf(nFormat));
  for (int r = 0; r < topLevelItemCount(); ++r) {
    topLevelItem(r)->setText(nCol, QString());
    // formats_ has already been shifted, so every column from nCol on needs its cell alignment set
    // again.
    for (int c = nCol; c <= count; ++c) ApplyAlignment(topLevelItem(r), c);
  }
  if (nWidth >= 0) setColumnWidth(nCol, nWidth);
  return nCol;
}

QTreeWidgetItem* CWaveListCtrl::Item(int nItem) const {
  return nItem >= 0 && nItem < topLevelItemCount() ? topLevelItem(nItem) : nullptr;
}

// A column without a stored format is left as it is.
void CWaveListCtrl::ApplyAlignment(QTreeWidgetItem* item, int column) const {
  if (column >= 0 && column < static_cast<int>(formats_.size()))
    item->setTextAlignment(column, AlignmentOf(formats_[static_cast<size_t>(column)]));
}

int CWaveListCtrl::InsertItem(int nItem, const std::string& text) {
  if (columnCount() == 0) return -1;
  const int count = topLevelItemCount();
  // A negative index is refused here, while InsertColumn takes one to mean the end.
  if (nItem < 0) return -1;
  if (nItem > count) nItem = count;
  auto* item = new QTreeWidgetItem;
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  for (int c = 0; c < columnCount(); ++c) ApplyAlignment(item, c);
  item->setText(0, ToQ(text));
  insertTopLevelItem(nItem, item);
  return nItem;
}

BOOL CWaveListCtrl::SetItemText(int nItem, int nSubItem, const std::string& text) {
  QTreeWidgetItem* item = Item(nItem);
  if (!item || nSubItem < 0 || nSubItem >= columnCount()) return 0;
  item->setText(nSubItem, ToQ(text));
  return 1;
}

std::string CWaveListCtrl::GetItemText(int nItem, int nSubItem) const {
  QTreeWidgetItem* item = Item(nItem);
  if (!item || nSubItem < 0 || nSubItem >= columnCount()) return {};
  return FromQ(item->text(nSubItem));
}

BOOL CWaveListCtrl::DeleteItem(int nItem) {
  QTreeWidgetItem* item = Item(nItem);
  if (!item) return 0;
  // takeTopLevelItem hands ownership to the caller, so the item must be deleted here. Later rows
  // move up by one; delete several rows from the highest index down.
  delete takeTopLevelItem(nItem);
  return 1;
}

BOOL CWaveListCtrl::DeleteAllItems() {
  clear();
  return 1;
}

// Only states named in nMask change. With both bits in the mask and only LVIS_SELECTED in nState,
// the row is selected and loses the focus if it had it. NoUpdate moves the focus without touching
// the selection.
BOOL CWaveListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  QTreeWidgetItem* item = Item(nItem);
  if (!item) return 0;
  const QModelIndex index = indexFromItem(item);
  if (nMask & LVIS_SELECTED) item->setSelected((nState & LVIS_SELECTED) != 0);
  if (nMask & LVIS_FOCUSED) {
    if (nState & LVIS_FOCUSED)
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else if (currentIndex().row() == nItem)
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  return 1;
}

UINT CWaveListCtrl::GetItemState(int nItem, UINT nMask) const {
  QTreeWidgetItem* item = Item(nItem);
  if (!item) return 0;
  UINT state = 0;
  if (item->isSelected()) state |= LVIS_SELECTED;
  if (currentItem() == item) state |= LVIS_FOCUSED;
  return state & nMask;
}

// Scans all rows on each call.
UINT CWaveListCtrl::GetSelectedCount() const { return static_cast<UINT>(GetSelectedItems().size()); }

std::vector<int> CWaveListCtrl::GetSelectedItems() const {
  std::vector<int> rows;
  for (int r = 0; r < topLevelItemCount(); ++r)
    if (topLevelItem(r)->isSelected()) rows.push_back(r);
  return rows;
}

void CWaveListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  // Off the rows, the column comes from the pointer's horizontal position under the headings, and
  // is -1 beyond the last one.
  const int column = index.isValid() ? index.column() : header()->logicalIndexAt(event->position().toPoint());
  if (onDoubleClick) onDoubleClick(index.isValid() ? index.row() : -1, column);
}

QString CWaveListCtrl::LabelTipAt(const QPoint& viewportPos) const {
  const QModelIndex index = indexAt(viewportPos);
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = visualRect(index);
  // Approximates the space the style leaves on both sides of a cell's text. With a focus margin of
  // 2 this is 6, so a 94 pixel text fits a 100 pixel cell and a 95 pixel one gets a tip.
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  if (QFontMetrics(font()).horizontalAdvance(text) + margin <= cell.width()) return {};
  return text;
}

bool CWaveListCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && (exStyle_ & LVS_EX_LABELTIP)) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = LabelTipAt(help->pos());
    // An empty tip hides the one still showing from a previous cell.
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}
