/*
 * Maps a section and key pair to a hash, follows that hash through the slots to the pair's record,
 * and rebuilds the slots at twice the size as they fill. Lookups and inserts share one probe,
 * which ends at the key or at the free slot where it would go. Nothing removes an entry, so a free
 * slot proves that a key is absent. Callers that pass a hash must derive it from the same pair, or
 * the probe starts on the wrong path.
 */
#include "merge/accumulation_table.h"

#include <limits>
#include <new>
#include <utility>

#include "base/failure.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kFnvOffsetBasis = 0x811C9DC5U;
// Stored hashes are never negative, so no key can look like a free slot. New slots rely on Slot's
// default HashCode having this same value.
constexpr std::int32_t kFreeSlot = -1;
constexpr std::int32_t kLargestCapacity = std::int32_t{1} << 30;

// Feeds the UTF-16LE bytes of text into a running FNV-1a hash.
std::uint32_t HashUnits(std::uint32_t hash, std::u16string_view text) {
  for (const char16_t unit : text) {
    // Low byte first, then high: U+0041 feeds 0x41, then 0x00. The header's byte and UTF-8
    // overloads must give the same hash, or their lookups would miss keys added as UTF-16.
    hash = (hash ^ (static_cast<std::uint32_t>(unit) & 0xFFU)) * kFnvPrime;
    hash = (hash ^ (static_cast<std::uint32_t>(unit) >> 8)) * kFnvPrime;
  }
  return hash;
}

// The slot where the probe for a key starts.
std::size_t HomeSlot(std::int32_t storedHash, std::size_t capacity) {
  // The mask replaces a modulo only because capacities are powers of two: stored hash 13 in 8
  // slots gives 13 & 7 = 5.
  return static_cast<std::size_t>(storedHash) & (capacity - 1);
}

// The slot after index, wrapping from the last slot to slot 0.
std::size_t NextSlot(std::size_t index, std::size_t capacity) {
  return (index + 1) & (capacity - 1);
}

}  // namespace

std::uint32_t MergeKeyHash(std::u16string_view section, std::u16string_view ident) {
  return MergeKeyHashFrom(SectionHashPrefix(section), ident);
}

std::uint32_t SectionHashPrefix(std::u16string_view section) {
  // The "_" does not make hashes unique: "a_b" with "c" and "a" with "b_c" hash alike, so the
  // probe compares both parts.
  return HashUnits(HashUnits(kFnvOffsetBasis, section), u"_");
}

std::uint32_t MergeKeyHashFrom(std::uint32_t sectionPrefix, std::u16string_view ident) {
  return HashUnits(sectionPrefix, ident);
}

std::int32_t StoredHash(std::uint32_t keyHash) {
  // The second mask keeps the result non-negative: 5 becomes 6, while 0x7FFFFFFF plus one would
  // set the sign bit and becomes 0.
  return static_cast<std::int32_t>(((keyHash & 0x7FFFFFFFU) + 1U) & 0x7FFFFFFFU);
}

std::int32_t GrownCapacity(std::int32_t capacity) {
  if (capacity == 0) return 4;
  // Doubling 2^30 would overflow the signed 32-bit capacity.
  if (capacity >= kLargestCapacity) throw std::bad_alloc();
  return capacity * 2;
}

template <typename Ident>
TAccumulationTable::Probe TAccumulationTable::ProbeFor(std::int32_t storedHash,
                                                       std::u16string_view section,
                                                       const Ident& ident) const {
  std::size_t index = HomeSlot(storedHash, slots_.size());
  while (true) {
    const Slot& slot = slots_[index];
    if (slot.HashCode == kFreeSlot) return {false, index};
    // The cheap hash test comes first, so a record is read only on a match, and never through a
    // free slot's null pointer.
    if (slot.HashCode == storedHash && SameKeyText(slot.Value->Ident, ident) &&
        SameKeyText(slot.Value->Section, section)) {
      return {true, index};
    }
    index = NextSlot(index, slots_.size());
  }
}

bool TAccumulationTable::TryGetValue(std::u16string_view section, std::u16string_view ident,
                                     TConfig*& value) const {
  return TryGetValue(MergeKeyHash(section, ident), section, ident, value);
}

template <typename Ident>
bool TAccumulationTable::Find(std::uint32_t keyHash, std::u16string_view section, Ident ident,
                              TConfig*& value) const {
  value = nullptr;
  // With no slots the mask would be all ones and the probe would index an empty list.
  if (slots_.empty()) return false;
  const Probe probe = ProbeFor(StoredHash(keyHash), section, ident);
  if (probe.Found) value = slots_[probe.Index].Value;
  return probe.Found;
}

bool TAccumulationTable::TryGetValue(std::uint32_t keyHash, std::u16string_view section,
                                     std::u16string_view ident, TConfig*& value) const {
  return Find(keyHash, section, ident, value);
}

bool TAccumulationTable::TryGetValue(std::uint32_t keyHash, std::u16string_view section,
                                     std::string_view asciiIdent, TConfig*& value) const {
  return Find(keyHash, section, asciiIdent, value);
}

bool TAccumulationTable::TryGetValue(std::uint32_t keyHash, std::u16string_view section,
                                     Utf8Ident ident, TConfig*& value) const {
  return Find(keyHash, section, ident, value);
}

void TAccumulationTable::Add(std::u16string_view section, std::u16string_view ident,
                             TConfig* value) {
  Add(MergeKeyHash(section, ident), section, ident, value);
}

void TAccumulationTable::Add(std::uint32_t keyHash, std::u16string_view section,
                             std::u16string_view ident, TConfig* value) {
  Insert(keyHash, section, ident, value);
}

void TAccumulationTable::Add(std::uint32_t keyHash, std::u16string_view section,
                             const KeyText& ident, TConfig* value) {
  Insert(keyHash, section, ident, value);
}

template <typename Ident>
void TAccumulationTable::Insert(std::uint32_t keyHash, std::u16string_view section,
                                const Ident& ident, TConfig* value) {
  // Growing must precede the probe, since it moves slots and would make the found index stale. The
  // first Add makes 4 slots with threshold 2, and the third grows to 8. A duplicate added at the
  // threshold still grows the table before it throws.
  if (count_ >= growThreshold_) Grow();
  const std::int32_t storedHash = StoredHash(keyHash);
  const Probe probe = ProbeFor(storedHash, section, ident);
  if (probe.Found) throw ListError(u"Duplicates not allowed");
  Slot& slot = slots_[probe.Index];
  slot.Value = value;
  slot.HashCode = storedHash;
  ++count_;
}

void TAccumulationTable::PrefetchSlot(std::uint32_t keyHash) const {
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[HomeSlot(StoredHash(keyHash), slots_.size())]);
}

void TAccumulationTable::PrefetchEntry(std::uint32_t keyHash) const {
  if (slots_.empty()) return;
  // This reads the home slot itself, so it pays off only after PrefetchSlot has had time to act.
  // After a collision the record may belong to another key, which costs only a wasted hint.
  const Slot& slot = slots_[HomeSlot(StoredHash(keyHash), slots_.size())];
  if (slot.HashCode == kFreeSlot) return;
  __builtin_prefetch(slot.Value);
}

void TAccumulationTable::Grow() {
  const std::int32_t capacity = GrownCapacity(Capacity());
  // Both steps that can throw run before any member changes.
  SlotList grown(static_cast<std::size_t>(capacity));
  // Old slots are visited in ascending order and keep their stored hash.
  for (const Slot& old : slots_) {
    if (old.HashCode == kFreeSlot) continue;
    // Keys are already distinct, so no text is compared. Going from 4 to 8 slots, stored hash 5
    // moves from home slot 1 to 5, while 1 stays at 1.
    std::size_t index = HomeSlot(old.HashCode, grown.size());
    while (grown[index].HashCode != kFreeSlot) index = NextSlot(index, grown.size());
    grown[index] = old;
  }
  slots_ = std::move(grown);
  // Keeping half the slots free guarantees that a probe for an absent key ends.
  growThreshold_ = capacity / 2;
}

bool TAccumulationTable::ValueCursor::MoveNext() {
  const std::size_t end = slots_.size();
  // The start value is the largest size_t, which the first increment wraps to 0. Once at the end,
  // further calls keep returning false. The cursor refers to the live slots, so an Add that grows
  // the table mid-walk can make it skip or repeat records.
  if (index_ != static_cast<std::size_t>(-1) && index_ >= end) return false;
  do {
    ++index_;
  } while (index_ < end && slots_[index_].HashCode == kFreeSlot);
  return index_ < end;
}

}  // namespace tarnwick
