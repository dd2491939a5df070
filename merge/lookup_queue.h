// The general path of the count (merge/README.md): it waits in a queue
// with the lines after it, and a chunk of them is looked up at once, each
// line's slot and record fetched some lines ahead, so that the table's cache
// misses overlap. A line is counted into the record its place in the layout
// cache holds when that record's key is the line's, else into the one the
// table, or the file's new records, hold for it, else into a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/unicode.h"
#include "document/key_forms.h"
#include "merge/accumulation_table.h"
#include "merge/budget.h"
#include "merge/config.h"
#include "merge/layout_cache.h"
#include "merge/new_records.h"
#include "merge/records.h"

namespace tarnwick {

// What the count adds into.
struct CountTargets {
  TAccumulationTable& Table;
  Records& AllRecords;
  NewRecords& New;
  LayoutCache& Layout;
};

// A line's key name in the form the file's text gives it, its value, and the
// merge key's hash once a lookup needs it. ASCII and well-formed UTF-8 names
// are looked up as their bytes stand; other names are code units, of UTF-16
// text or decoded into the queue's wide names.
enum class IdentForm : std::uint8_t { Ascii, Utf8, Wide };
struct Lookup {
  IdentForm Form = IdentForm::Ascii;
  std::string_view Bytes;
  std::u16string_view Wide;
  std::uint32_t WideStart = 0;  // in the queue's wide names, until they stop growing
  std::uint32_t WideLength = 0;
  std::int64_t Value = 0;
  bool Hashed = false;
  std::uint32_t KeyHash = 0;
};

class LookupQueue {
 public:
  // Lines looked up at a time: the queue stays small whatever a section's length.
  static constexpr std::size_t kChunk = 1024;

  std::size_t Size() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  void Clear() {
    lines_.clear();
    wide_.clear();
  }

  // Queues a line's key name, as its text's form gives it, and its value.
  template <typename Unit, typename Decode>
  void Add(std::basic_string_view<Unit> ident, std::int64_t value, const Decode& decode);

  // Counts the queued lines, the lines of one section from its place
  // `counted` on, in the queue's order. Forward, the first of them is the
  // file's line `firstLine`, each spends its value from the budget, and a
  // new key's record waits among the new records; it stops at a line that
  // does not fit, stopping the budget. Backward, the sums are checked and a
  // new record enters the table at once.
  template <bool kForward>
  void Count(RecentSection& recent, std::size_t counted, std::uint32_t firstLine,
             const CountTargets& targets, Budget& budget);

 private:
  // The views of the wide names, taken once they stop growing.
  void PointAtWide();
  // Steps of Count, which runs them once a line: kept inline there, where a
  // call apiece would cost more than they do.
  [[gnu::always_inline]] inline void PrefetchAhead(std::size_t i, std::size_t place,
                                                   std::uint32_t prefix,
                                                   const std::vector<TConfig*>& records,
                                                   const CountTargets& targets);
  [[gnu::always_inline]] static inline TConfig* RecordOf(const std::u16string& section,
                                                         std::uint32_t prefix, Lookup& line,
                                                         TConfig* placed,
                                                         const TAccumulationTable& table);

  std::vector<Lookup> lines_;
  std::u16string wide_;
};

namespace lookup_detail {

// Calls use with the line's key name in its own form: ASCII bytes, UTF-8
// bytes or code units, each of which the table hashes and compares undecoded.
template <typename Use>
decltype(auto) WithIdent(const Lookup& line, const Use& use) {
  switch (line.Form) {
    case IdentForm::Ascii:
      return use(line.Bytes);
    case IdentForm::Utf8:
      return use(Utf8Ident{line.Bytes});
    case IdentForm::Wide:
      break;
  }
  return use(line.Wide);
}

// The line's merge-key hash, taken once and only for lines that ask the table.
inline std::uint32_t KeyHashOf(Lookup& line, std::uint32_t prefix) {
  if (!line.Hashed) {
    line.KeyHash =
        WithIdent(line, [prefix](auto ident) { return MergeKeyHashFrom(prefix, ident); });
    line.Hashed = true;
  }
  return line.KeyHash;
}

inline bool SameIdent(const TConfig& record, const Lookup& line) {
  return WithIdent(line, [&record](auto ident) { return SameKeyText(record.Ident, ident); });
}

// A new record, made in its place at the end of the list and filled there:
// the key name as the text it keeps, made once.
inline TConfig* AddRecord(Records& records, const std::u16string& section, const Lookup& line) {
  TConfig& record = records.Add(section);
  switch (line.Form) {
    case IdentForm::Ascii:
      record.Ident = KeyText::FromAscii(line.Bytes);
      break;
    case IdentForm::Utf8:
      record.Ident = KeyText::FromUtf8(line.Bytes);
      break;
    case IdentForm::Wide:
      record.Ident = KeyText(line.Wide);
      break;
  }
  record.Value = line.Value;
  return &record;
}

}  // namespace lookup_detail

template <typename Unit, typename Decode>
void LookupQueue::Add(std::basic_string_view<Unit> ident, std::int64_t value,
                      const Decode& decode) {
  Lookup& line = lines_.emplace_back();
  line.Value = value;
  if constexpr (std::is_same_v<Unit, char>) {
    if (decode.AllAscii() || IsAscii(ident)) {
      line.Bytes = ident;
    } else if constexpr (Decode::kUtf8) {
      line.Form = IdentForm::Utf8;
      line.Bytes = ident;
    } else {
      // Decoded into one text; the view is taken once it stops growing.
      line.Form = IdentForm::Wide;
      line.WideStart = static_cast<std::uint32_t>(wide_.size());
      decode.Append(ident, wide_);
      line.WideLength = static_cast<std::uint32_t>(wide_.size() - line.WideStart);
    }
  } else {
    line.Form = IdentForm::Wide;
    line.Wide = ident;
  }
}

inline void LookupQueue::PointAtWide() {
  if (wide_.empty()) return;
  for (Lookup& line : lines_) {
    if (line.Form == IdentForm::Wide) {
      line.Wide = std::u16string_view(wide_).substr(line.WideStart, line.WideLength);
    }
  }
}

// Lines that their place will not answer get their slots, then their
// records, fetched ahead; the places' records are fetched too.
inline void LookupQueue::PrefetchAhead(std::size_t i, std::size_t place, std::uint32_t prefix,
                                       const std::vector<TConfig*>& records,
                                       const CountTargets& targets) {
  const std::size_t count = lines_.size();
  if (i + kSlotsAhead < count && place + kSlotsAhead >= records.size()) {
    const std::uint32_t hash = lookup_detail::KeyHashOf(lines_[i + kSlotsAhead], prefix);
    targets.Table.PrefetchSlot(hash);
    if (!targets.New.Empty()) targets.New.Prefetch(hash);
  }
  if (i + kRecordsAhead < count && place + kRecordsAhead >= records.size()) {
    targets.Table.PrefetchEntry(lookup_detail::KeyHashOf(lines_[i + kRecordsAhead], prefix));
  }
  if (place + kRecordsAhead < records.size()) __builtin_prefetch(records[place + kRecordsAhead]);
}

inline TConfig* LookupQueue::RecordOf(const std::u16string& section, std::uint32_t prefix,
                                      Lookup& line, TConfig* placed,
                                      const TAccumulationTable& table) {
  // The place's record, when it holds this key, is the one the table holds for it.
  if (placed != nullptr && lookup_detail::SameIdent(*placed, line)) return placed;
  TConfig* record = nullptr;
  const std::uint32_t hash = lookup_detail::KeyHashOf(line, prefix);
  const bool found = lookup_detail::WithIdent(
      line, [&](auto ident) { return table.TryGetValue(hash, section, ident, record); });
  return found ? record : nullptr;
}

template <bool kForward>
void LookupQueue::Count(RecentSection& recent, std::size_t counted, std::uint32_t firstLine,
                        const CountTargets& targets, Budget& budget) {
  PointAtWide();
  const std::u16string& section = recent.Name;
  const std::uint32_t prefix = recent.Prefix;
  std::vector<TConfig*>& records = recent.Records;
  // Room for the places these lines add, exactly for a section's first
  // lines, as most sections have only those: the lists of many short
  // sections so lie close together, with no room left over.
  const std::size_t places = std::min(counted + lines_.size(), LayoutCache::kMostPlaces);
  if (places > records.capacity()) records.reserve(std::max(places, 2 * records.capacity()));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::size_t place = counted + i;
    PrefetchAhead(i, place, prefix, records, targets);
    Lookup& line = lines_[i];
    TConfig* record = RecordOf(section, prefix, line,
                               place < records.size() ? records[place] : nullptr, targets.Table);
    if constexpr (kForward) {
      const auto lineNumber = firstLine + static_cast<std::uint32_t>(i);
      if (!budget.Spend(line.Value)) {
        budget.Stop(lineNumber);
        return;
      }
      // Within the budget: the sum stays in range.
      if (record != nullptr) {
        record->Value += line.Value;
      } else {
        record = targets.New.AddTo(
            lookup_detail::KeyHashOf(line, prefix), lineNumber, line.Value,
            [&](const TConfig& made) {
              return lookup_detail::SameIdent(made, line) && made.Section == section;
            },
            [&] { return lookup_detail::AddRecord(targets.AllRecords, section, line); });
      }
    } else if (record != nullptr) {
      AddChecked(record->Value, line.Value, *record);
    } else {
      record = lookup_detail::AddRecord(targets.AllRecords, section, line);
      targets.Table.Add(lookup_detail::KeyHashOf(line, prefix), record->Section, record->Ident,
                        record);
    }
    LayoutCache::Place(recent, place, record);
  }
}

}  // namespace tarnwick
