#include "merge/merge_files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "document/integer_text.h"
#include "document/name_index.h"
#include "document/name_match.h"
#include "document/section_value_document.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"
#include "merge/hash_groups.h"
#include "merge/input_count.h"
#include "platform/large_allocator.h"

namespace tarnwick {

namespace {

// The sections of a result, numbered in the order they are first named, by
// the result's rule that matching names are one section.
class SectionNumbers {
 public:
  std::uint32_t NumberOf(std::u16string_view name, std::uint32_t hash) {
    const auto added = static_cast<std::uint32_t>(names_.size());
    // Records made in one run share their section's text, which tells most
    // of them apart without comparing the names.
    const std::uint32_t found = index_.FindOrAdd(hash, added, [&](std::uint32_t at) {
      return (names_[at].data() == name.data() && names_[at].size() == name.size()) ||
             NamesMatch(names_[at], name);
    });
    if (found != NameIndex::kNone) return found;
    names_.push_back(name);
    units_ += name.size();
    return added;
  }
  std::size_t Count() const { return names_.size(); }
  std::size_t Units() const { return units_; }  // of every name

 private:
  NameIndex index_;
  std::vector<std::u16string_view> names_;
  std::size_t units_ = 0;
};

// One call of the merge: it owns the table, the records, the file counter
// with its scratch lists, and the result entries, so that each step reads
// what the one before left and the whole is freed in one place.
class Merge {
 public:
  explicit Merge(MergeObserver* observer)
      : observer_(observer),
        table_(std::make_unique<TAccumulationTable>()),
        records_(std::make_unique<Records>()),
        counter_(std::make_unique<InputCounter>(*table_, *records_, observer)) {}

  // Sums every listed file into the records, in list order.
  void CountFiles(const std::vector<std::u16string>& fileList) {
    counter_->CountFiles(fileList);
    counter_.reset();
  }

  // Sums the totals of the records that land on one entry of the result under
  // the first of them, failing before anything is written when a sum leaves
  // 64 bits.
  void JoinEntries();

  // Whether the result is saved anew from the records: it holds nothing
  // yet, and no observer asks what each write meets.
  bool SavesAnew(const TSectionValueDocument& result) const;
  // Saves the totals into the result's file as the result would save them,
  // or, without save, asks whether it could.
  void SaveAnew(const TSectionValueDocument& result, bool save);

  // Writes every entry's total under the first record that lands on it, in walk order.
  void WriteTotals(TSectionValueDocument& result) const;

  // The result holds every total once written; releasing the rest before the
  // save keeps its peak memory low. The table goes before the records it
  // refers to.
  void Release() {
    walk_ = {};
    hashes_ = {};
    sectionOf_ = {};
    totals_ = {};
    writes_ = {};
    table_.reset();
    records_.reset();
  }

 private:
  // The order to write the walk's written records in, those of each section
  // of the result together: the sections in the order the walk first
  // reaches them, each one's records in walk order. Places lists them, or
  // is empty where walk order is that order already. With them, how many
  // code units they write.
  struct WrittenOrder {
    LargeVector<std::uint32_t> Places;
    bool WalkOrder = false;
    std::size_t Units = 0;
    std::size_t Entries = 0;
  };
  WrittenOrder WrittenBySection() const;
  // Puts the text of the written records, in that order, as the result would save it.
  void PutSavedText(const WrittenOrder& written, const TextSink& put) const;

  MergeObserver* observer_;
  std::unique_ptr<TAccumulationTable> table_;
  std::unique_ptr<Records> records_;
  std::unique_ptr<InputCounter> counter_;
  // In walk order: each record, the total of its entry, and whether it writes
  // it (false when an earlier record lands on the same entry).
  LargeVector<const TConfig*> walk_;
  // The walk's slot order is not the order the records were made in, so each
  // record is a cache miss of its own: fetched some records ahead, the misses overlap.
  // (Inline by force, as GCC would drop the calls of a function that only fetches ahead.)
  static constexpr std::size_t kRecordsAhead = 8;
  [[gnu::always_inline]] void PrefetchAhead(std::size_t i) const {
    if (i + kRecordsAhead < walk_.size()) __builtin_prefetch(walk_[i + kRecordsAhead]);
  }
  LargeVector<std::uint64_t> hashes_;  // each record's EntryHash, taken once
  LargeVector<std::int64_t> totals_;
  std::vector<bool> writes_;
  // Each record's section, numbered in the order the walk first reaches it.
  LargeVector<std::uint32_t> sectionOf_;
  std::size_t sectionCount_ = 0;
  std::size_t nameUnits_ = 0;  // of every record's key name and every section's name
};

void Merge::JoinEntries() {
  walk_.reserve(static_cast<std::size_t>(table_->Count()));
  auto cursor = table_->Values();
  while (cursor.MoveNext()) walk_.push_back(cursor.Current());
  // The walk holds every record in the table's order now: the table goes
  // before the result's text grows beside the records.
  table_.reset();
  const std::size_t count = walk_.size();
  totals_.resize(count);
  writes_.assign(count, true);
  hashes_.resize(count);
  sectionOf_.resize(count);
  // Records of one section mostly follow each other: its name is hashed and
  // numbered once a run. Each record is read here once, so what the writes
  // need of it is taken here too.
  SectionNumbers sections;
  std::u16string_view section;
  std::uint32_t sectionHash = 0;
  std::uint32_t sectionNumber = 0;
  for (std::size_t i = 0; i < count; ++i) {
    PrefetchAhead(i);
    const TConfig& record = *walk_[i];
    totals_[i] = record.Value;
    nameUnits_ += record.Ident.Size();
    if (i == 0 || record.Section != section) {
      section = record.Section;
      sectionHash = NameHash(section);
      sectionNumber = sections.NumberOf(section, sectionHash);
    }
    hashes_[i] = EntryHashFrom(sectionHash, NameHash(record.Ident));
    sectionOf_[i] = sectionNumber;
  }
  sectionCount_ = sections.Count();
  nameUnits_ += sections.Units();
  // Candidates for one entry share its hash: entry by entry in the order of
  // the hashes, each record joins the first one before it in walk order.
  const HashGroups groups = GroupByHash(hashes_);
  std::size_t run = 0;
  for (const std::size_t end : groups.Ends) {
    for (std::size_t later = run + 1; later < end; ++later) {
      const std::size_t joined = groups.Places[later];
      const TConfig& record = *walk_[joined];
      for (std::size_t earlier = run; earlier < later; ++earlier) {
        const std::size_t first = groups.Places[earlier];
        const TConfig& firstRecord = *walk_[first];
        if (!writes_[first] ||
            !SameEntry(firstRecord.Section, firstRecord.Ident, record.Section, record.Ident)) {
          continue;
        }
        AddChecked(totals_[first], record.Value, firstRecord);
        if (observer_ != nullptr) observer_->RecordsJoined(firstRecord, record);
        writes_[joined] = false;
        break;
      }
    }
    run = end;
  }
}

bool Merge::SavesAnew(const TSectionValueDocument& result) const {
  return result.Empty() && (observer_ == nullptr || !observer_->WantsTotals());
}

void Merge::WriteTotals(TSectionValueDocument& result) const {
  const bool wantsTotals = observer_ != nullptr && observer_->WantsTotals();
  for (std::size_t i = 0; i < walk_.size(); ++i) {
    PrefetchAhead(i);
    if (constexpr std::size_t kAhead = 4; i + kAhead < walk_.size() && writes_[i + kAhead]) {
      result.PrefetchWrite(walk_[i + kAhead]->Section, hashes_[i + kAhead]);
    }
    if (!writes_[i]) continue;
    const TConfig& record = *walk_[i];
    if (!wantsTotals) {
      result.WriteInt64(record.Section, record.Ident, totals_[i], hashes_[i]);
      continue;
    }
    const std::optional<std::u16string> old = result.ReadValue(record.Section, record.Ident);
    result.WriteInt64(record.Section, record.Ident, totals_[i], hashes_[i]);
    // The observer hears the key name as text, made for it alone.
    const std::u16string ident = record.Ident.Text();
    // Once written, the entry carries the names the saved file will hold.
    const StoredNames saved =
        result.NamesOf(record.Section, record.Ident).value_or(StoredNames{record.Section, ident});
    observer_->TotalWritten(record.Section, ident, saved, old ? &*old : nullptr, totals_[i]);
  }
}

void Merge::SaveAnew(const TSectionValueDocument& result, bool save) {
  if (!save) {
    result.CheckUpdateFile();
    return;
  }
  // Every entry is new and written once, section by section: the text is
  // the one the result would save with them, made without it.
  hashes_ = {};
  const WrittenOrder written = WrittenBySection();
  const auto source = [&](const TextSink& put) { PutSavedText(written, put); };
  SaveTextToFile(source, result.FileName(), result.Encoding(),
                 SavedText::Units(written.Units, sectionCount_, written.Entries));
}

void Merge::PutSavedText(const WrittenOrder& written, const TextSink& put) const {
  TextRuns runs(put);
  SavedText text(runs);
  std::uint32_t section = UINT32_MAX;
  const auto write = [&](std::size_t i) {
    if (sectionOf_[i] != section) {
      if (section != UINT32_MAX) text.EndSection();
      section = sectionOf_[i];
      text.Header(walk_[i]->Section);
    }
    text.Entry(walk_[i]->Ident, DecimalText(totals_[i]).View());
  };
  if (written.WalkOrder) {
    for (std::size_t i = 0; i < walk_.size(); ++i) {
      PrefetchAhead(i);
      if (writes_[i]) write(i);
    }
  } else {
    const LargeVector<std::uint32_t>& order = written.Places;
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (k + kRecordsAhead < order.size()) __builtin_prefetch(walk_[order[k + kRecordsAhead]]);
      write(order[k]);
    }
  }
  if (section != UINT32_MAX) text.EndSection();
  runs.Finish();
}

Merge::WrittenOrder Merge::WrittenBySection() const {
  WrittenOrder written;
  written.Units = nameUnits_;
  // A section's records follow each other in walk order when their numbers never fall.
  written.WalkOrder = true;
  std::uint32_t last = 0;
  std::vector<std::uint32_t> starts(sectionCount_ + 1, 0);
  for (std::size_t i = 0; i < walk_.size(); ++i) {
    if (!writes_[i]) continue;
    // Its line: the name, "=" and the total.
    written.Units += 1 + DecimalText::LengthOf(totals_[i]);
    ++written.Entries;
    written.WalkOrder = written.WalkOrder && sectionOf_[i] >= last;
    last = sectionOf_[i];
    ++starts[sectionOf_[i] + 1];
  }
  if (written.WalkOrder) return written;
  // A counting sort, which keeps walk order within each section.
  for (std::size_t at = 1; at < starts.size(); ++at) starts[at] += starts[at - 1];
  written.Places.resize(starts.back());
  for (std::size_t i = 0; i < walk_.size(); ++i) {
    if (writes_[i]) written.Places[starts[sectionOf_[i]]++] = static_cast<std::uint32_t>(i);
  }
  return written;
}

}  // namespace

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath) {
  MergeFiles(fileList, outputPath, MergeOptions{});
}

void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath,
                const MergeOptions& options) {
  Merge merge(options.Observer);
  merge.CountFiles(fileList);
  merge.JoinEntries();
  TSectionValueDocument result(outputPath);
  if (merge.SavesAnew(result)) {
    merge.SaveAnew(result, options.Save);
    return;
  }
  merge.WriteTotals(result);
  merge.Release();
  if (options.Save) {
    result.UpdateFile();
  } else {
    result.CheckUpdateFile();
  }
}

}  // namespace tarnwick
