// Hands every call of a merge on to several observers, in the order added.
#pragma once

#include <algorithm>
#include <vector>

#include "merge/merge_observer.h"

namespace tarnwick {

// Lets the merge, which takes one observer, feed several: each call loops over the pointers in the
// order they were added. Add all observers before asking for Target, since its answer depends on
// how many there are then. The pointers are not owned, so every observer must outlive the merge.
class ObserverFanOut : public MergeObserver {
 public:
  void Add(MergeObserver& observer) { observers_.push_back(&observer); }
  // The one observer the merge needs: none, the only one, or this.
  MergeObserver* Target() {
    // A single observer is returned itself, so its calls skip the loop; adding another later would
    // not reach a merge that already holds this pointer.
    if (observers_.size() <= 1) return observers_.empty() ? nullptr : observers_.front();
    return this;
  }

  void FileStarted(std::size_t index, const std::u16string& path, ListedFileKind kind) override {
    for (MergeObserver* observer : observers_) observer->FileStarted(index, path, kind);
  }
  void FileDone(std::size_t index, std::uint64_t bytes) override {
    for (MergeObserver* observer : observers_) observer->FileDone(index, bytes);
  }
  void LineNoted(std::size_t index, const LineNote& note) override {
    for (MergeObserver* observer : observers_) observer->LineNoted(index, note);
  }
  void RecordsJoined(const TConfig& into, const TConfig& joined) override {
    for (MergeObserver* observer : observers_) observer->RecordsJoined(into, joined);
  }
  void TotalWritten(std::u16string_view section, std::u16string_view ident,
                    const StoredNames& saved, const std::u16string* oldValue,
                    std::int64_t total) override {
    for (MergeObserver* observer : observers_) {
      observer->TotalWritten(section, ident, saved, oldValue, total);
    }
  }
  bool WantsTotals() const override {
    // One observer wanting totals is enough, and TotalWritten then goes to all of them, including
    // those that answered false.
    return std::any_of(observers_.begin(), observers_.end(),
                       [](const MergeObserver* observer) { return observer->WantsTotals(); });
  }

 private:
  std::vector<MergeObserver*> observers_;
};

}  // namespace tarnwick
