#include "merge/hash_groups.h"

#include <algorithm>
#include <bit>
#include <span>

#include "platform/large_allocator.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kEnd = UINT32_MAX;

// An open-addressing index from a hash to the first place that holds it. A
// slot keeps the hash's low half beside the place, so a probe reads the list
// of hashes only when the low halves agree.
class FirstPlaces {
 public:
  explicit FirstPlaces(std::size_t count)
      : slots_(std::bit_ceil(std::max<std::size_t>(2 * count, 16))),
        shift_(64 - static_cast<unsigned>(std::countr_zero(slots_.size()))) {}

  // The slot of hash, found or free; hashes gives the full hash of a place.
  std::size_t SlotOf(std::uint64_t hash, std::span<const std::uint64_t> hashes) const {
    const std::size_t mask = slots_.size() - 1;
    const auto low = static_cast<std::uint32_t>(hash);
    // The high half is one hash for a whole section: mixing both spreads the slots.
    for (auto at = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> shift_);;
         at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.Place == kEnd || (slot.Low == low && hashes[slot.Place] == hash)) return at;
    }
  }

  std::uint32_t& Place(std::size_t slot) { return slots_[slot].Place; }
  void SetLow(std::size_t slot, std::uint32_t low) { slots_[slot].Low = low; }

 private:
  struct Slot {
    std::uint32_t Low = 0;
    std::uint32_t Place = kEnd;
  };
  LargeVector<Slot> slots_;
  unsigned shift_;
};

}  // namespace

HashGroups GroupByHash(std::span<const std::uint64_t> hashes) {
  const std::size_t count = hashes.size();
  FirstPlaces first(count);
  // Each place's next place of the same hash. Taken from the last place to
  // the first, each place goes in front of its hash's chain, which so stays
  // ascending and starts at the hash's first place.
  LargeVector<std::uint32_t> next(count, kEnd);
  std::vector<std::size_t> shared;  // the slots of hashes held twice or more
  for (std::size_t i = count; i-- > 0;) {
    const std::size_t slot = first.SlotOf(hashes[i], hashes);
    std::uint32_t& head = first.Place(slot);
    if (head == kEnd) {
      first.SetLow(slot, static_cast<std::uint32_t>(hashes[i]));
    } else if (next[head] == kEnd) {
      shared.push_back(slot);
    }
    next[i] = head;
    head = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t> heads;
  heads.reserve(shared.size());
  for (const std::size_t slot : shared) heads.push_back(first.Place(slot));
  std::sort(heads.begin(), heads.end(),
            [&](std::uint32_t a, std::uint32_t b) { return hashes[a] < hashes[b]; });
  HashGroups groups;
  groups.Ends.reserve(heads.size());
  for (const std::uint32_t head : heads) {
    for (std::uint32_t place = head; place != kEnd; place = next[place]) {
      groups.Places.push_back(place);
    }
    groups.Ends.push_back(groups.Places.size());
  }
  return groups;
}

}  // namespace tarnwick
