#include "merge/accumulation_table.h"

#include <new>
#include <utility>

#include "docs/failure.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kFnvOffsetBasis = 0x811C9DC5u;
constexpr std::uint32_t kFnvPrime = 0x01000193u;
constexpr std::int32_t kFreeSlot = -1;
constexpr std::int32_t kLargestCapacity = std::int32_t{1} << 30;

// Feeds the UTF-16LE bytes of text into a running FNV-1a hash.
std::uint32_t HashUnits(std::uint32_t hash, std::u16string_view text) {
  for (const char16_t unit : text) {
    hash = (hash ^ (static_cast<std::uint32_t>(unit) & 0xFFu)) * kFnvPrime;
    hash = (hash ^ (static_cast<std::uint32_t>(unit) >> 8)) * kFnvPrime;
  }
  return hash;
}

// The slot where the probe for a key starts.
std::size_t HomeSlot(std::int32_t storedHash, std::size_t capacity) {
  return static_cast<std::size_t>(storedHash) & (capacity - 1);
}

// The slot after index, wrapping from the last slot to slot 0.
std::size_t NextSlot(std::size_t index, std::size_t capacity) {
  return (index + 1) & (capacity - 1);
}

struct Probe {
  bool Found;
  std::size_t Index;  // the key's slot, or the first free slot on its path
};

// Walks the key's path in a table that has slots and at least one free one.
Probe ProbeFor(const std::vector<TAccumulationTable::Slot>& slots, std::int32_t storedHash,
               std::u16string_view section, std::u16string_view ident) {
  std::size_t index = HomeSlot(storedHash, slots.size());
  while (true) {
    const TAccumulationTable::Slot& slot = slots[index];
    if (slot.HashCode == kFreeSlot) return {false, index};
    if (slot.HashCode == storedHash && slot.Section == section && slot.Ident == ident) {
      return {true, index};
    }
    index = NextSlot(index, slots.size());
  }
}

}  // namespace

std::uint32_t MergeKeyHash(std::u16string_view section, std::u16string_view ident) {
  std::uint32_t hash = HashUnits(kFnvOffsetBasis, section);
  hash = HashUnits(hash, u"_");
  return HashUnits(hash, ident);
}

std::int32_t StoredHash(std::uint32_t keyHash) {
  return static_cast<std::int32_t>(((keyHash & 0x7FFFFFFFu) + 1u) & 0x7FFFFFFFu);
}

std::int32_t GrownCapacity(std::int32_t capacity) {
  if (capacity == 0) return 4;
  if (capacity >= kLargestCapacity) throw std::bad_alloc();
  return capacity * 2;
}

bool TAccumulationTable::TryGetValue(std::u16string_view section, std::u16string_view ident,
                                     TConfig*& value) const {
  value = nullptr;
  if (slots_.empty()) return false;
  const Probe probe = ProbeFor(slots_, StoredHash(MergeKeyHash(section, ident)), section, ident);
  if (probe.Found) value = slots_[probe.Index].Value;
  return probe.Found;
}

void TAccumulationTable::Add(std::u16string_view section, std::u16string_view ident,
                             TConfig* value) {
  if (count_ >= growThreshold_) Grow();
  const std::int32_t storedHash = StoredHash(MergeKeyHash(section, ident));
  const Probe probe = ProbeFor(slots_, storedHash, section, ident);
  if (probe.Found) throw ListError(u"Duplicates not allowed");
  // The key copies are made before the slot changes, so a failed copy leaves it free.
  std::u16string sectionCopy(section);
  std::u16string identCopy(ident);
  Slot& slot = slots_[probe.Index];
  slot.Section = std::move(sectionCopy);
  slot.Ident = std::move(identCopy);
  slot.Value = value;
  slot.HashCode = storedHash;
  ++count_;
}

void TAccumulationTable::Grow() {
  const std::int32_t capacity = GrownCapacity(Capacity());
  std::vector<Slot> grown(static_cast<std::size_t>(capacity));
  // Old slots are visited in ascending order and keep their stored hash.
  for (Slot& old : slots_) {
    if (old.HashCode == kFreeSlot) continue;
    std::size_t index = HomeSlot(old.HashCode, grown.size());
    while (grown[index].HashCode != kFreeSlot) index = NextSlot(index, grown.size());
    grown[index] = std::move(old);
  }
  slots_ = std::move(grown);
  growThreshold_ = capacity / 2;
}

bool TAccumulationTable::ValueCursor::MoveNext() {
  const std::size_t end = slots_.size();
  if (index_ != static_cast<std::size_t>(-1) && index_ >= end) return false;
  do {
    ++index_;
  } while (index_ < end && slots_[index_].HashCode == kFreeSlot);
  return index_ < end;
}

}  // namespace tarnwick
