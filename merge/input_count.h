// Counting the listed files into the accumulation table without building a
// document: each file goes through the section-value parser once, and each
// line that counts is added as the parser reaches it. merge/README.md tells
// how, and why the outcome is that of the merge's own order: every file in
// list order, its sections from the last to the first and their lines from
// the last to the first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "merge/accumulation_table.h"
#include "merge/merge_observer.h"
#include "merge/records.h"

namespace tarnwick {

class InputCounter {
 public:
  InputCounter(TAccumulationTable& table, Records& records, MergeObserver* observer);
  ~InputCounter();
  InputCounter(const InputCounter&) = delete;
  InputCounter& operator=(const InputCounter&) = delete;

  // Adds the values of the listed files, in list order, into the records and
  // the table; a missing file or a folder adds nothing. Each file's data is
  // released before the next is read; afterwards the records hold every
  // total. Throws what loading a file as a document throws, and
  // OverflowError when a total leaves 64 bits.
  void CountFiles(const std::vector<std::u16string>& fileList);

 private:
  class Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tarnwick
