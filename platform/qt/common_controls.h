// List views and progress bars of dialog templates: control wrappers of the
// layer, usable from any thread like the others (see dialog.h).
//
// A list view (CtlKind::ListView) is a report view: columns with a heading,
// an alignment and a width in pixels, rows of texts, several rows
// selectable. Rows and columns count from 0; a text that a row does not have
// reads as "". The template row's handler is the list's double-click notice
// (NM_DBLCLK): it runs on every double click in the rows' area, and
// GetActivatedCell() tells the cell it hit.
//
// Extended styles: LVS_EX_FULLROWSELECT (the whole row shows selected),
// LVS_EX_HEADERDRAGDROP (columns can be reordered by dragging their
// headings; indexes stay the logical ones), LVS_EX_LABELTIP (a cell whose
// text is cut off shows the whole text as a tip).
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

// Column formats, item states and extended styles of list views.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010;  // columns can be dragged to another place
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;   // the whole row shows the selection
constexpr DWORD LVS_EX_LABELTIP = 0x00004000;        // a tip shows a cut-off text whole

class CListCtrl : public CWnd {
 public:
  // Returns the previous extended style.
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  // Adds a column (at the end when col is the column count or more);
  // returns its index, or -1. width < 0 keeps the default width.
  int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
  int GetColumnCount() const;
  int GetItemCount() const;
  // Inserts a row whose column 0 holds text (at the end when item is the row
  // count or more); returns its index, or -1.
  int InsertItem(int item, const std::string& text);
  BOOL SetItemText(int item, int subItem, const std::string& text);  // FALSE for no such cell
  std::string GetItemText(int item, int subItem) const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  UINT GetSelectedCount() const;
  // The selected rows from the top down.
  std::vector<int> GetSelectedItems() const;
  UINT GetItemState(int item, UINT mask) const;  // LVIS_SELECTED, LVIS_FOCUSED
  BOOL SetItemState(int item, UINT state, UINT mask);
  void SetFocus();

  // The list operations of the tool dialogs, made of the calls above.
  // Exchanges the texts of every column of two rows.
  void SwapItems(int a, int b);
  // Moves the selected rows one place up (step -1) or down (+1), each by
  // swapping its texts with its neighbour's, the row nearest that end first;
  // the first that cannot move (at the top or the end) stops the rest. The
  // moved rows stay selected, the last one moved has the focus mark, and the
  // list takes the focus.
  void MoveSelectedItems(int step);
  // Deletes the selected rows.
  void DeleteSelectedItems();
  // The cell of the last double click (the notice's iItem and iSubItem):
  // item -1 when it was below the rows; both -1 before the first one.
  void GetActivatedCell(int* item, int* subItem) const;
  // The tip LVS_EX_LABELTIP shows at a point of the list's rows area: the
  // cell's whole text when it is cut off, else "".
  std::string GetLabelTipAt(int x, int y) const;
};

class CProgressCtrl : public CWnd {
 public:
  void SetRange(int lower, int upper);
  int SetPos(int pos);  // returns the previous position
  int GetPos() const;
};
