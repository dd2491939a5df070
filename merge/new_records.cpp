#include "merge/new_records.h"

#include <algorithm>

namespace tarnwick {

void NewRecords::EnterInto(TAccumulationTable& table) {
  // The index found the file's repeated keys; it goes before the table grows.
  index_ = NameIndex();
  // Backwards, a record is first seen at its last line: the latest enters
  // first. Mostly the records were made in that order's reverse already.
  const auto earlier = [](const NewRecord& a, const NewRecord& b) {
    return a.LastLine < b.LastLine;
  };
  if (std::is_sorted(list_.begin(), list_.end(), earlier)) {
    std::reverse(list_.begin(), list_.end());
  } else {
    std::sort(list_.begin(), list_.end(),
              [&earlier](const NewRecord& a, const NewRecord& b) { return earlier(b, a); });
  }
  for (std::size_t i = 0; i < list_.size(); ++i) {
    if (i + kSlotsAhead < list_.size()) table.PrefetchSlot(list_[i + kSlotsAhead].KeyHash);
    TConfig* record = list_[i].Record;
    table.Add(list_[i].KeyHash, record->Section, record->Ident, record);
  }
  list_.clear();
}

void NewRecords::Forget() {
  list_.clear();
  index_ = NameIndex();
}

}  // namespace tarnwick
