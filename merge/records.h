// The records of one merge. The table and the count's recent lists point at
// them, so each stays where it was made while more are made: they fill
// blocks that double up to a few MiB, and a million keys take a few dozen
// blocks rather than an allocation apiece. The section names they refer to
// are kept here too, once for each run of records made in one section.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "merge/config.h"
#include "platform/large_allocator.h"

namespace tarnwick {

class Records {
 public:
  // A new record of the section, at the end of the list.
  TConfig& Add(std::u16string_view section) {
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) AddBlock();
    TConfig& record = blocks_.back().emplace_back();
    record.Section = KeepSection(section);
    ++count_;
    return record;
  }

  std::size_t Count() const { return count_; }

  // Forgets the record made last.
  void RemoveLast() {
    blocks_.back().pop_back();
    if (blocks_.back().empty()) blocks_.pop_back();
    --count_;
  }

 private:
  static constexpr std::size_t kFirstBlock = 64;
  static constexpr std::size_t kLargestBlock = (std::size_t{4} << 20U) / sizeof(TConfig);

  void AddBlock() {
    const std::size_t size =
        blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().capacity(), kLargestBlock);
    blocks_.emplace_back().reserve(size);
  }

  // The kept copy of a section name: the last one when it is the same text.
  std::u16string_view KeepSection(std::u16string_view name) {
    if (sections_.empty() || sections_.back() != name) sections_.emplace_back(name);
    return sections_.back();
  }

  // A block never grows past its reservation, so its records never move.
  std::vector<LargeVector<TConfig>> blocks_;
  std::size_t count_ = 0;
  std::deque<std::u16string> sections_;  // a deque keeps each name in place
};

}  // namespace tarnwick
