#include "merge/merge_files.h"

#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "docs/failure.h"
#include "docs/integer_text.h"
#include "docs/name_match.h"
#include "docs/section_value_document.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"

namespace tarnwick {

namespace {

// The records of one call; a deque keeps each record in place while it grows.
using Records = std::deque<TConfig>;

[[noreturn]] void ThrowOverflow(const TConfig& record) {
  throw OverflowError(u"The total of key \"" + record.Ident + u"\" in section \"" + record.Section +
                      u"\" exceeds the 64-bit integer range");
}

// Adds value to a total, failing for the record when the sum leaves 64 bits.
void AddChecked(std::int64_t& total, std::int64_t value, const TConfig& record) {
  if (__builtin_add_overflow(total, value, &total)) ThrowOverflow(record);
}

// Counts one listed line under its section: a line with exactly one "=" adds
// the value of its own second piece (0 when that does not convert).
void CountLine(const std::u16string& section, std::u16string_view line, TAccumulationTable& table,
               Records& records) {
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) return;
  if (line.find(u'=', equals + 1) != std::u16string_view::npos) return;
  const std::u16string_view ident = line.substr(0, equals);
  const std::int64_t value = TextToInt64(line.substr(equals + 1)).value_or(0);
  TConfig* record = nullptr;
  if (table.TryGetValue(section, ident, record)) {
    AddChecked(record->Value, value, *record);
    return;
  }
  records.push_back(TConfig{section, std::u16string(ident), value});
  table.Add(section, ident, &records.back());
}

// Adds the values of one listed file, sections and lines from last to first.
void CountFile(const std::u16string& path, TAccumulationTable& table, Records& records,
               TStrings& sections, TStrings& lines) {
  const TSectionValueDocument input(path);
  input.ReadSections(sections);
  for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
    input.ReadSectionValues(*section, lines);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      CountLine(*section, *line, table, records);
    }
  }
}

// Records whose names land on one entry of the result document.
struct SameEntryHash {
  std::size_t operator()(const TConfig* record) const {
    return (static_cast<std::size_t>(NameHash(record->Section)) * 31u) ^
           static_cast<std::size_t>(NameHash(record->Ident));
  }
};
struct SameEntry {
  bool operator()(const TConfig* a, const TConfig* b) const {
    return NamesMatch(a->Section, b->Section) && NamesMatch(a->Ident, b->Ident);
  }
};

// Keyed by the first record, in walk order, of each entry: the sum of the totals of all
// records that land on that entry.
using EntryTotals = std::unordered_map<const TConfig*, std::int64_t, SameEntryHash, SameEntry>;

// Sums the totals per result entry, failing before anything is written when one
// leaves 64 bits.
EntryTotals TotalsPerEntry(const TAccumulationTable& table) {
  EntryTotals totals;
  totals.reserve(static_cast<std::size_t>(table.Count()));
  auto cursor = table.Values();
  while (cursor.MoveNext()) {
    const TConfig* record = cursor.Current();
    const auto [entry, inserted] = totals.try_emplace(record, record->Value);
    if (!inserted) AddChecked(entry->second, record->Value, *entry->first);
  }
  return totals;
}

// Writes every entry's total under the first record that lands on it, in walk order.
void WriteResult(const std::u16string& outputPath, const TAccumulationTable& table,
                 const EntryTotals& totals) {
  TSectionValueDocument result(outputPath);
  auto cursor = table.Values();
  while (cursor.MoveNext()) {
    const TConfig* record = cursor.Current();
    const auto entry = totals.find(record);
    if (entry->first == record) result.WriteInt64(record->Section, record->Ident, entry->second);
  }
  result.UpdateFile();
}

}  // namespace

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath) {
  // Declared so that the records go first, then the table, then the lists.
  TStrings lines;
  TStrings sections;
  TAccumulationTable table;
  Records records;
  for (const std::u16string& path : fileList) CountFile(path, table, records, sections, lines);
  WriteResult(outputPath, table, TotalsPerEntry(table));
}

}  // namespace tarnwick
