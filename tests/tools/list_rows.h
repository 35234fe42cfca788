// The rows of a tool dialog's list control, for the dialogs' tests.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/common_controls.h"

namespace tooltest {

// The texts of one column, top to bottom.
inline std::vector<std::string> Column(CListCtrl& list, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, column));
  return out;
}

// Selects exactly the given rows.
inline void Select(CListCtrl& list, const std::vector<int>& rows) {
  for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemState(r, 0, LVIS_SELECTED);
  for (int r : rows) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
}

}  // namespace tooltest
