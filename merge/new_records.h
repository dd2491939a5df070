// A file's new records, counted forward: they wait beside the table and enter
// it at the file's end, the one whose last line comes latest first, which is
// the order in which the merge's order (from the last line back) first sees
// them. That order fixes each new key's slot, and so where it lands in ok.txt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/name_index.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"
#include "platform/large_allocator.h"

namespace tarnwick {

class NewRecords {
 public:
  bool Empty() const { return list_.empty(); }

  // Hints the processor to fetch what a later AddTo of the key reads first.
  [[gnu::always_inline]] void Prefetch(std::uint32_t keyHash) const { index_.Prefetch(keyHash); }

  // Adds value to the record among the file's new ones that same(record)
  // tells is the key's, noting line as its last; else enters the record
  // make() makes, with that line. Returns the record.
  template <typename Same, typename Make>
  TConfig* AddTo(std::uint32_t keyHash, std::uint32_t line, std::int64_t value, const Same& same,
                 const Make& make) {
    // One walk of the index finds the key or enters the record about to be made.
    const auto made = static_cast<std::uint32_t>(list_.size());
    const std::uint32_t found =
        index_.FindOrAdd(keyHash, made, [&](std::uint32_t at) { return same(*list_[at].Record); });
    if (found != NameIndex::kNone) {
      NewRecord& known = list_[found];
      known.LastLine = line;
      // Within the budget: the sum stays in range.
      known.Record->Value += value;
      return known.Record;
    }
    TConfig* record = make();
    list_.push_back({record, keyHash, line});
    return record;
  }

  // Enters every record into the table, in the order of first sight backwards,
  // and forgets them.
  void EnterInto(TAccumulationTable& table);
  // Forgets them, for a file whose count stopped and whose records went.
  void Forget();

 private:
  struct NewRecord {
    TConfig* Record;
    std::uint32_t KeyHash;   // the merge key's
    std::uint32_t LastLine;  // the last line of the file that counted into it
  };
  LargeVector<NewRecord> list_;
  NameIndex index_;  // by KeyHash
};

}  // namespace tarnwick
