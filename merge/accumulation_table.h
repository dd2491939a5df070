// The map from (section, key) to its TConfig record: an open-addressing hash
// table with linear probing whose walk order is its slot order, and so the
// order in which new totals appear in the result file.
//
// Do not "improve" the hash (FNV-1a over UTF-16LE), the first capacity (4),
// the doubling or the half-full threshold: together they fix the slot order,
// and with it the order of the new entries in every ok.txt ever written. A
// faster hash or a larger table would reorder the files users keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8_sequence.h"
#include "document/key_forms.h"
#include "document/key_text.h"
#include "merge/config.h"
#include "platform/large_allocator.h"

namespace tarnwick {

// The 32-bit FNV prime the key hash multiplies by.
inline constexpr std::uint32_t kFnvPrime = 0x01000193U;

// FNV-1a (32 bits) over the UTF-16LE bytes of section, "_", ident.
std::uint32_t MergeKeyHash(std::u16string_view section, std::u16string_view ident);

// The FNV-1a state after section and "_", which every key of one section shares,
// and MergeKeyHash completed from it.
std::uint32_t SectionHashPrefix(std::u16string_view section);
std::uint32_t MergeKeyHashFrom(std::uint32_t sectionPrefix, std::u16string_view ident);
// The same for an ident of one byte a code unit (ASCII bytes, or a KeyText's
// bytes): the UTF-16LE form is each byte followed by 0x00, so the bytes give
// the hash without being widened.
inline std::uint32_t MergeKeyHashFrom(std::uint32_t sectionPrefix, std::string_view asciiIdent) {
  std::uint32_t hash = sectionPrefix;
  for (const char byte : asciiIdent) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * kFnvPrime;
    hash *= kFnvPrime;  // the 0x00 high byte: XOR changes nothing
  }
  return hash;
}

// Utf8Ident (document/key_forms.h), hashed as the code units it stands for,
// low byte first, without a decoded copy.
inline std::uint32_t MergeKeyHashFrom(std::uint32_t sectionPrefix, Utf8Ident ident) {
  std::uint32_t hash = sectionPrefix;
  utf8::VisitWellFormedUnits(ident.Bytes, [&hash](char16_t unit) {
    hash = (hash ^ (unit & 0xFFU)) * kFnvPrime;
    hash = (hash ^ (static_cast<unsigned>(unit) >> 8)) * kFnvPrime;
    return true;
  });
  return hash;
}
// The hash of a stored key name, from its bytes or units without widening them.
inline std::uint32_t MergeKeyHashFrom(std::uint32_t sectionPrefix, const KeyText& ident) {
  return ident.Visit(
      [sectionPrefix](auto units) { return MergeKeyHashFrom(sectionPrefix, units); });
}

// How many keys ahead a loop over many of them fetches their slots, and then
// the records the slots refer to, so that the cache misses overlap instead of
// coming one after the other.
inline constexpr std::size_t kSlotsAhead = 16;
inline constexpr std::size_t kRecordsAhead = 8;

// The hash a slot keeps: low 31 bits of the key hash, plus one, low 31 bits again.
std::int32_t StoredHash(std::uint32_t keyHash);

// The capacity after one growth: 4 from none, else twice as many slots.
// Throws std::bad_alloc beyond 2^30 slots.
std::int32_t GrownCapacity(std::int32_t capacity);

class TAccumulationTable {
 public:
  // A slot reads its key through its record, whose Section and Ident are the
  // key's two parts: the table and the records share one copy of each key text.
  struct Slot {
    std::int32_t HashCode = -1;  // -1 marks a free slot
    TConfig* Value = nullptr;    // referred to, never owned
  };
  using SlotList = LargeVector<Slot>;

  TAccumulationTable() = default;
  ~TAccumulationTable() = default;  // frees the slots, never the records they refer to

  TAccumulationTable(const TAccumulationTable&) = delete;
  TAccumulationTable& operator=(const TAccumulationTable&) = delete;

  // Finds the record of a pair; value is null when absent. Never allocates.
  // Each record added must keep the pair as its Section and Ident while it is in the table.
  bool TryGetValue(std::u16string_view section, std::u16string_view ident, TConfig*& value) const;
  // The same with the pair's MergeKeyHash already at hand.
  bool TryGetValue(std::uint32_t keyHash, std::u16string_view section, std::u16string_view ident,
                   TConfig*& value) const;
  // The same for an ident of ASCII bytes, or of UTF-8, compared with the stored code units.
  bool TryGetValue(std::uint32_t keyHash, std::u16string_view section, std::string_view asciiIdent,
                   TConfig*& value) const;
  bool TryGetValue(std::uint32_t keyHash, std::u16string_view section, Utf8Ident ident,
                   TConfig*& value) const;

  // Inserts a pair that must be absent, growing first when Count reaches
  // GrowThreshold. Throws ListError "Duplicates not allowed" when present,
  // std::bad_alloc when the table cannot grow (it then keeps its slots).
  void Add(std::u16string_view section, std::u16string_view ident, TConfig* value);
  // The same with the pair's MergeKeyHash already at hand.
  void Add(std::uint32_t keyHash, std::u16string_view section, std::u16string_view ident,
           TConfig* value);
  void Add(std::uint32_t keyHash, std::u16string_view section, const KeyText& ident,
           TConfig* value);

  // Hints the processor to fetch what a later lookup of the key reads: the
  // home slot, or (once that is near) the record it refers to, which holds
  // the key the lookup compares.
  // Changes nothing and never allocates.
  void PrefetchSlot(std::uint32_t keyHash) const;
  void PrefetchEntry(std::uint32_t keyHash) const;

  std::int32_t Count() const { return count_; }
  std::int32_t GrowThreshold() const { return growThreshold_; }
  std::int32_t Capacity() const { return static_cast<std::int32_t>(slots_.size()); }

  // A walk over the records in ascending slot order.
  class ValueCursor {
   public:
    explicit ValueCursor(const SlotList& slots) : slots_(slots) {}
    // Moves to the next occupied slot; false after the last one.
    bool MoveNext();
    TConfig* Current() const { return slots_[index_].Value; }

   private:
    const SlotList& slots_;
    std::size_t index_ = static_cast<std::size_t>(-1);
  };
  ValueCursor Values() const { return ValueCursor(slots_); }

 private:
  // Test seam: the suites read the slots through it, to check the order of
  // the walk; it is defined by the suites alone.
  friend struct TableInspection;

  struct Probe {
    bool Found;
    std::size_t Index;  // the key's slot, or the first free slot on its path
  };
  // Walks the key's path in a table that has slots and at least one free one.
  template <typename Ident>
  Probe ProbeFor(std::int32_t storedHash, std::u16string_view section, const Ident& ident) const;
  template <typename Ident>
  bool Find(std::uint32_t keyHash, std::u16string_view section, Ident ident, TConfig*& value) const;
  template <typename Ident>
  void Insert(std::uint32_t keyHash, std::u16string_view section, const Ident& ident,
              TConfig* value);
  void Grow();

  SlotList slots_;
  std::int32_t count_ = 0;
  std::int32_t growThreshold_ = 0;
};

}  // namespace tarnwick
