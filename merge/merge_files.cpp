#include "merge/merge_files.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>

#include "docs/failure.h"
#include "docs/integer_text.h"
#include "docs/name_match.h"
#include "docs/section_value_document.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

// The records of one call; a deque keeps each record in place while it grows.
using Records = std::deque<TConfig>;

// The lines of the section being read, as views into its open document.
using SectionLines = std::vector<std::u16string_view>;

// One line that counts: its key name, its own value and its merge key's hash.
struct CountedLine {
  std::u16string_view Ident;
  std::int64_t Value;
  std::uint32_t KeyHash;
};

// How many lines ahead a lookup's slot, then its key text and record, are fetched,
// so that the table's cache misses overlap instead of coming one after the other.
constexpr std::size_t kSlotAhead = 16;
constexpr std::size_t kEntryAhead = 8;

[[noreturn]] void ThrowOverflow(const TConfig& record) {
  throw OverflowError(u"The total of key \"" + record.Ident + u"\" in section \"" + record.Section +
                      u"\" exceeds the 64-bit integer range");
}

// Adds value to a total, failing for the record when the sum leaves 64 bits.
void AddChecked(std::int64_t& total, std::int64_t value, const TConfig& record) {
  if (__builtin_add_overflow(total, value, &total)) ThrowOverflow(record);
}

// The lines of one section that hold exactly one "=", from the last to the
// first, each with the value of its own second piece (0 when that does not convert).
void CountedLines(std::u16string_view section, const SectionLines& lines,
                  std::vector<CountedLine>& counted) {
  counted.clear();
  const std::uint32_t prefix = SectionHashPrefix(section);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const std::u16string_view text(*line);
    const std::size_t equals = text.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (text.find(u'=', equals + 1) != std::u16string_view::npos) continue;
    const std::u16string_view ident = text.substr(0, equals);
    counted.push_back(
        {ident, TextToInt64(text.substr(equals + 1)).value_or(0), MergeKeyHashFrom(prefix, ident)});
  }
}

// Adds a line's value to its record, creating the record at first sight.
void CountLine(const std::u16string& section, const CountedLine& line, TAccumulationTable& table,
               Records& records) {
  TConfig* record = nullptr;
  if (table.TryGetValue(line.KeyHash, section, line.Ident, record)) {
    AddChecked(record->Value, line.Value, *record);
    return;
  }
  records.push_back(TConfig{section, std::u16string(line.Ident), line.Value});
  table.Add(line.KeyHash, section, line.Ident, &records.back());
}

// Adds the values of one listed file, sections and lines from last to first.
void CountFile(const std::u16string& path, TAccumulationTable& table, Records& records,
               TStrings& sections, SectionLines& lines, std::vector<CountedLine>& counted) {
  const TSectionValueDocument input(path);
  input.ReadSections(sections);
  for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
    input.ReadSectionValues(*section, lines);
    CountedLines(*section, lines, counted);
    for (std::size_t i = 0; i < counted.size(); ++i) {
      if (i + kSlotAhead < counted.size()) table.PrefetchSlot(counted[i + kSlotAhead].KeyHash);
      if (i + kEntryAhead < counted.size()) table.PrefetchEntry(counted[i + kEntryAhead].KeyHash);
      CountLine(*section, counted[i], table, records);
    }
  }
}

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
void WriteResult(const std::u16string& outputPath, const ResultEntries& entries,
                 const MergeOptions& options) {
  TSectionValueDocument result(outputPath);
  for (std::size_t i = 0; i < entries.Walk.size(); ++i) {
    if (!entries.Writes[i]) continue;
    const TConfig& record = *entries.Walk[i];
    if (options.Observer != nullptr) {
      // A value entry returns its value whatever the default; only a missing
      // or bare entry gives back each of two different defaults.
      const std::u16string old = result.ReadString(record.Section, record.Ident, u"\x1");
      const bool held =
          old != u"\x1" || result.ReadString(record.Section, record.Ident, u"") != u"";
      options.Observer->TotalWritten(record.Section, record.Ident, held ? &old : nullptr,
                                     entries.Totals[i]);
    }
    result.WriteInt64(record.Section, record.Ident, entries.Totals[i]);
  }
  if (options.Save) result.UpdateFile();
}

ListedFileKind KindOf(const std::u16string& path) {
  switch (platform::Files().Kind(path)) {
    case platform::FileKind::File:
      return ListedFileKind::File;
    case platform::FileKind::Missing:
      return ListedFileKind::Missing;
    case platform::FileKind::Directory:
      return ListedFileKind::Directory;
    case platform::FileKind::Other:
      break;
  }
  return ListedFileKind::Other;
}

}  // namespace

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath) {
  MergeFiles(fileList, outputPath, MergeOptions{});
}

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath,
                const MergeOptions& options) {
  // Declared so that the records go first, then the table, then the lists.
  SectionLines lines;
  TStrings sections;
  std::vector<CountedLine> counted;
  TAccumulationTable table;
  Records records;
  for (std::size_t index = 0; index < fileList.size(); ++index) {
    const std::u16string& path = fileList[index];
    if (options.Observer != nullptr) options.Observer->FileStarted(index, path, KindOf(path));
    CountFile(path, table, records, sections, lines, counted);
    if (options.Observer != nullptr) options.Observer->FileDone(index, 0);
  }
  WriteResult(outputPath, EntriesOf(table, options.Observer), options);
}

}  // namespace tarnwick
