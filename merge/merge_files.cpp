#include "merge/merge_files.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "document/name_match.h"
#include "document/section_value_document.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"
#include "merge/input_count.h"

namespace tarnwick {

namespace {

// What the result document gets: in walk order, each record with the total of
// its result entry, or none when an earlier record lands on the same entry.
struct ResultEntries {
  std::vector<const TConfig*> Walk;
  std::vector<std::int64_t> Totals;
  std::vector<bool> Writes;
};

// Records land on one entry of the result document when both names match there.
bool SameEntry(const TConfig& a, const TConfig& b) {
  return NamesMatch(a.Section, b.Section) && NamesMatch(a.Ident, b.Ident);
}

// Sums the totals of the records that land on one entry under the first of them,
// failing before anything is written when a sum leaves 64 bits.
ResultEntries EntriesOf(const TAccumulationTable& table, MergeObserver* observer) {
  ResultEntries entries;
  auto cursor = table.Values();
  while (cursor.MoveNext()) entries.Walk.push_back(cursor.Current());
  const std::size_t count = entries.Walk.size();
  entries.Totals.resize(count);
  entries.Writes.assign(count, true);

  // Sorting by the names' hashes brings candidates for one entry together, in walk order.
  struct ByName {
    std::uint64_t NameKey;
    std::size_t Index;
  };
  std::vector<ByName> byName;
  byName.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TConfig& record = *entries.Walk[i];
    entries.Totals[i] = record.Value;
    byName.push_back({(std::uint64_t{NameHash(record.Section)} << 32) | NameHash(record.Ident), i});
  }
  std::sort(byName.begin(), byName.end(), [](const ByName& a, const ByName& b) {
    return a.NameKey != b.NameKey ? a.NameKey < b.NameKey : a.Index < b.Index;
  });
  for (std::size_t run = 0; run < count;) {
    std::size_t end = run + 1;
    while (end < count && byName[end].NameKey == byName[run].NameKey) ++end;
    for (std::size_t later = run + 1; later < end; ++later) {
      const std::size_t index = byName[later].Index;
      for (std::size_t earlier = run; earlier < later; ++earlier) {
        const std::size_t first = byName[earlier].Index;
        if (!entries.Writes[first] || !SameEntry(*entries.Walk[first], *entries.Walk[index])) {
          continue;
        }
        AddChecked(entries.Totals[first], entries.Walk[index]->Value, *entries.Walk[first]);
        if (observer != nullptr)
          observer->RecordsJoined(*entries.Walk[first], *entries.Walk[index]);
        entries.Writes[index] = false;
        break;
      }
    }
    run = end;
  }
  return entries;
}

// Writes every entry's total under the first record that lands on it, in walk order.
void WriteTotals(TSectionValueDocument& result, const ResultEntries& entries,
                 const MergeOptions& options) {
  for (std::size_t i = 0; i < entries.Walk.size(); ++i) {
    if (!entries.Writes[i]) continue;
    const TConfig& record = *entries.Walk[i];
    if (options.Observer != nullptr) {
      const std::optional<std::u16string> old = result.ReadValue(record.Section, record.Ident);
      options.Observer->TotalWritten(record.Section, record.Ident, old ? &*old : nullptr,
                                     entries.Totals[i]);
    }
    result.WriteInt64(record.Section, record.Ident, entries.Totals[i]);
  }
}

}  // namespace

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath) {
  MergeFiles(fileList, outputPath, MergeOptions{});
}

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath,
                const MergeOptions& options) {
  auto table = std::make_unique<TAccumulationTable>();
  auto records = std::make_unique<Records>();
  {
    InputCounter counter(*table, *records, options.Observer);
    for (std::size_t index = 0; index < fileList.size(); ++index) {
      counter.CountFile(index, fileList[index]);
    }
  }
  auto entries = std::make_unique<ResultEntries>(EntriesOf(*table, options.Observer));
  TSectionValueDocument result(outputPath);
  WriteTotals(result, *entries, options);
  // The document holds every total now; releasing the rest first keeps the
  // save's peak memory low. The table goes before the records it refers to.
  entries.reset();
  table.reset();
  records.reset();
  if (options.Save) result.UpdateFile();
}

}  // namespace tarnwick
