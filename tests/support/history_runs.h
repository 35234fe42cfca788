// The runs of an update history file, as the store reads them (header-only;
// link zentro_history).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_store.h"

namespace testsupport {

// Every run of the history file at path, newest first.
inline std::vector<history::RunRecord> ReadHistory(const std::string& path) {
  history::Store store;
  std::string why;
  EXPECT_TRUE(store.Open(path, history::Store::Mode::kRead, &why)) << why;
  std::vector<history::RunRecord> runs;
  store.Query(
      {},
      [&](const history::RunRecord& run) {
        runs.push_back(run);
        return true;
      },
      &why);
  return runs;
}

}  // namespace testsupport
