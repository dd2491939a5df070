// A small open-addressing index from a name hash to the first item of that
// name, for the document's sections and entries. The index keeps only item
// numbers and hashes; the caller says whether an item's name matches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/large_allocator.h"

namespace tarnwick {

class NameIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFU;

  // Makes room for count items, so that adding them grows nothing.
  void Reserve(std::size_t count) {
    if (count == 0) return;
    const std::size_t capacity = NeedsCapacity(count);
    if (capacity > slots_.size()) Rehash(capacity);
  }

  // Forgets every item, with room kept for as many as it held: a list of
  // names much like the last one (the next file's sections) adds without
  // growing, and a much shorter one clears no more room than it needs.
  void Clear() {
    const std::size_t capacity = count_ == 0 ? 0 : NeedsCapacity(count_);
    if (capacity == slots_.size()) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
    } else {
      LargeVector<Slot>(capacity).swap(slots_);
    }
    count_ = 0;
  }

  // Gives back the room that the items added so far do not need.
  void ShrinkToFit() {
    const std::size_t capacity = count_ == 0 ? 0 : NeedsCapacity(count_);
    if (capacity < slots_.size()) Rehash(capacity);
  }

  // The item with this hash for which matches(item) holds, or kNone.
  template <typename Matches>
  std::uint32_t Find(std::uint32_t hash, const Matches& matches) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.Item == kNone) return kNone;
      if (slot.Hash == hash && matches(slot.Item)) return slot.Item;
    }
  }

  // Hints the processor to fetch the slot a Find of this hash reads first.
  // Inline by force: GCC takes a function that only fetches ahead for one
  // without effect, and drops the calls to it before it would inline them.
  [[gnu::always_inline]] void Prefetch(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

  // The item with this hash for which matches(item) holds; else adds item
  // and returns kNone. One walk of the slots, where Find and Add take two.
  template <typename Matches>
  std::uint32_t FindOrAdd(std::uint32_t hash, std::uint32_t item, const Matches& matches) {
    MakeRoomForOne();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (; slots_[at].Item != kNone; at = (at + 1) & mask) {
      if (slots_[at].Hash == hash && matches(slots_[at].Item)) return slots_[at].Item;
    }
    slots_[at] = Slot{hash, item};
    ++count_;
    return kNone;
  }

  // Adds an item whose name the index does not hold yet.
  void Add(std::uint32_t hash, std::uint32_t item) {
    MakeRoomForOne();
    Place(hash, item);
    ++count_;
  }

 private:
  struct Slot {
    std::uint32_t Hash = 0;
    std::uint32_t Item = kNone;
  };

  // A power of two that keeps the index at most three quarters full.
  static std::size_t NeedsCapacity(std::size_t count) {
    std::size_t capacity = 8;
    while (capacity / 4 * 3 < count) capacity *= 2;
    return capacity;
  }

  // Grows the index when one more item would fill it past three quarters.
  void MakeRoomForOne() {
    if (count_ + 1 > slots_.size() / 4 * 3) Rehash(slots_.empty() ? 8 : slots_.size() * 2);
  }

  void Place(std::uint32_t hash, std::uint32_t item) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].Item != kNone) at = (at + 1) & mask;
    slots_[at] = Slot{hash, item};
  }

  void Rehash(std::size_t capacity) {
    LargeVector<Slot> old(capacity);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.Item != kNone) Place(slot.Hash, slot.Item);
    }
  }

  LargeVector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace tarnwick
