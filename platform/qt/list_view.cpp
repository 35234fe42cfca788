/*
 * Shows rows in a tree widget and turns a double click into two stored cell indexes followed by a
 * callback without arguments. The callback's receiver reads the cell from activatedItem and
 * activatedSubItem. Tooltip events are answered from LabelTipAt while labelTips is set, and
 * otherwise go to the base class.
 */
#include "platform/qt/list_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace platform::qt {

ListView::ListView(QWidget* parent, std::function<void()> onDoubleClick)
    : QTreeWidget(parent), onDoubleClick_(std::move(onDoubleClick)) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSortingEnabled(false);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  // The tree keeps one blank column although kColumnsProperty starts at 0, so columnCount()
  // doesn't tell how many columns were inserted.
  setHeaderLabels({QString()});
  setProperty(kColumnsProperty, 0);
  setProperty(kStyleProperty, 0u);
}

QString ListView::LabelTipAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  // The text plus its side margins must exceed the cell's width before a tip is given; an exact
  // fit gives none.
  if (QFontMetrics(font()).horizontalAdvance(text) + margin <= visualRect(index).width()) return {};
  return text;
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  // Both fields must be set before the callback runs, since it has no other way to learn the cell.
  activatedItem = index.isValid() ? index.row() : -1;
  activatedSubItem = index.isValid() ? index.column() : header()->logicalIndexAt(pos);
  if (onDoubleClick_) onDoubleClick_();
}

bool ListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && labelTips) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = LabelTipAt(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    // Returning true ends the handling here, so the base class doesn't process the same tooltip
    // event.
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

}  // namespace platform::qt
