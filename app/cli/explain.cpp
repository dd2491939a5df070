/*
 * Collects, while a merge runs, what is needed to show how the totals named by the queries came
 * about, and turns it into text. As each file is done, it is parsed again and the lines whose
 * names match a query are kept as candidates; joins and written totals are noted as the merge
 * reports them. Nothing is tied together until Explained, which must come after the totals: it
 * finds the written entries of each query, then their joined records, then the candidates of those
 * records. Filtering ignores letter case, but tying lines to records compares the exact spelling.
 */
#include "app/cli/explain.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/cli/merge_text.h"
#include "app/cli/messages.h"
#include "app/cli/number_text.h"
#include "base/failure.h"
#include "document/integer_text.h"
#include "document/line_parser.h"
#include "document/name_match.h"
#include "document/text_file.h"

namespace tarnwick {

namespace {

using View = std::u16string_view;

bool Matches(const EntryName& a, View section, View ident) {
  return NamesMatch(a.Section, section) && NamesMatch(a.Ident, ident);
}

// A parser sink that keeps the lines a query may name.
class CandidateSink {
 public:
  CandidateSink(std::size_t file, const std::vector<EntryName>& splits,
                std::vector<ExplainRecorder::Candidate>& candidates)
      : file_(file), splits_(splits), candidates_(candidates) {}

  bool Header(View name, View /*line*/, std::uint32_t /*number*/) {
    // A header repeats an earlier section when their names match; the
    // section keeps the name of its first header.
    std::vector<std::u16string>& sameHash = seen_[NameHash(name)];
    // The hash only narrows the search and NamesMatch decides, so different names that share a
    // hash are stored side by side.
    const bool repeated =
        std::any_of(sameHash.begin(), sameHash.end(),
                    [&](const std::u16string& seen) { return NamesMatch(seen, name); });
    // On a repeat section_ is left alone, so it holds the name of the latest header that repeated
    // none.
    if (!repeated) {
      sameHash.emplace_back(name);
      section_ = name;
    }
    return repeated;
  }

  void Value(View name, View value, bool severalEquals, std::uint32_t number) {
    if (severalEquals) return;
    if (std::none_of(splits_.begin(), splits_.end(),
                     [&](const EntryName& split) { return Matches(split, section_, name); })) {
      return;
    }
    const View line = TrimmedLine(name, value);
    // A value that is no integer still gives a candidate, with 0 and ValueRead false, so the
    // explanation can show the line and say why it added nothing.
    const std::optional<std::int64_t> read = TextToInt64(value);
    // The pair keeps the file's own spelling, not the query's, because EntryOf compares exactly:
    // the query "[a] k" lets both "[A] k" and "[a] K" in here, and the joins decide later which
    // entry each belongs to. The strings are copies, as the text being parsed is gone once
    // FileDone returns.
    candidates_.push_back(
        {{file_, number, std::u16string(line), read.value_or(0), read.has_value()},
         {section_, std::u16string(name)}});
  }

  void Bare(View /*line*/, std::uint32_t /*number*/) {}
  void Ignored(View /*line*/, std::uint32_t /*number*/, IgnoredLine /*why*/) {}

 private:
  std::size_t file_;
  const std::vector<EntryName>& splits_;
  std::vector<ExplainRecorder::Candidate>& candidates_;
  // Starts empty for each file, since FileDone makes a new sink: a section that an earlier file
  // also had is no repeat.
  std::unordered_map<std::uint32_t, std::vector<std::u16string>> seen_;
  std::u16string section_;
};

bool SameText(const EntryName& a, View section, View ident) {
  return a.Section == section && a.Ident == ident;
}

}  // namespace

std::vector<EntryName> EntrySplits(std::u16string_view text) {
  std::vector<EntryName> splits;
  if (!text.starts_with(u'[')) return splits;
  // "[a] b] c" gives two splits: the "] " at 2 makes section "a" with key "b] c", and the one at 5
  // makes section "a] b" with key "c". Searching from 1 lets "[] k" give an empty section.
  for (std::size_t at = text.find(u"] ", 1); at != View::npos; at = text.find(u"] ", at + 1)) {
    splits.push_back({std::u16string(text.substr(1, at - 1)), std::u16string(text.substr(at + 2))});
  }
  return splits;
}

ExplainRecorder::ExplainRecorder(std::vector<std::u16string> queries)
    : queries_(std::move(queries)) {
  // The splits of all queries go into one list, which is enough to filter lines and totals;
  // Explained splits each query again to learn which entries are its own.
  for (const std::u16string& query : queries_) {
    for (EntryName& split : EntrySplits(query)) splits_.push_back(std::move(split));
  }
}

void ExplainRecorder::FileStarted(std::size_t index, const std::u16string& path,
                                  ListedFileKind /*kind*/) {
  // The slot is the file's list index, which the candidates store too, so paths and lines stay
  // matched even if an index is skipped; a skipped slot holds an empty path.
  if (paths_.size() <= index) paths_.resize(index + 1);
  paths_[index] = path;
}

void ExplainRecorder::FileDone(std::size_t index, std::uint64_t /*bytes*/) {
  // The merge has just read this file whole, so it reads again; should it
  // fail now, the file changed meanwhile and its lines go unexplained.
  std::u16string text;
  // Needs the path that FileStarted stored under the same index. The load comes before any
  // parsing, so a failure leaves no candidates of this file behind.
  try {
    text = LoadTextFromFile(paths_[index], std::nullopt, nullptr);
  } catch (const Failure&) {
    return;
  }
  CandidateSink sink(index, splits_, candidates_);
  ParseSectionValueText(std::u16string_view(text), sink);
}

void ExplainRecorder::RecordsJoined(const TConfig& into, const TConfig& joined) {
  // Joins are kept without a look at the queries; EntryOf picks out those of its entry.
  joins_.push_back(JoinOf(into, joined));
}

void ExplainRecorder::TotalWritten(std::u16string_view section, std::u16string_view ident,
                                   const StoredNames& saved, const std::u16string* oldValue,
                                   std::int64_t total) {
  // Only the entries a query names are kept.
  if (std::none_of(splits_.begin(), splits_.end(),
                   [&](const EntryName& split) { return Matches(split, section, ident); })) {
    return;
  }
  // The filter above looks at the record's own names, while Explained looks at the saved ones, so
  // an entry is shown when both match a query.
  written_.push_back(WrittenTotalOf(section, ident, saved, oldValue, total));
}

ExplainedEntry ExplainRecorder::EntryOf(const WrittenTotal& written) const {
  ExplainedEntry entry{written.Saved, {}, {}, written.OldValue, written.Total};
  // The entry's records: the one written and those joined into it.
  std::vector<EntryName> pairs{written.Entry};
  for (const JoinedRecords& join : joins_) {
    // The comparison is exact because a join names one record by its spelling, and case variants
    // are just what has to be told apart here.
    if (!SameText(join.Into, written.Entry.Section, written.Entry.Ident)) continue;
    entry.Joined.push_back(join.Joined);
    pairs.push_back(join.Joined);
  }
  // Walking the candidates rather than the pairs keeps the lines in the order they were read, with
  // those of case variants mixed in at their places.
  for (const Candidate& candidate : candidates_) {
    if (std::any_of(pairs.begin(), pairs.end(), [&](const EntryName& pair) {
          return SameText(pair, candidate.Pair.Section, candidate.Pair.Ident);
        })) {
      entry.Lines.push_back(candidate.Counted);
    }
  }
  return entry;
}

Explanation ExplainRecorder::Explained() const {
  Explanation explained{{}, paths_};
  for (const std::u16string& query : queries_) {
    // Each query gets a result even when nothing matches; its empty entry list is what ExplainText
    // reports as an entry no file names. Two queries that name the same entry each get a copy of
    // it.
    ExplainedQuery& result = explained.Queries.emplace_back();
    result.Text = query;
    for (const EntryName& split : EntrySplits(query)) {
      for (const WrittenTotal& written : written_) {
        if (Matches(split, written.Saved.Section, written.Saved.Ident)) {
          result.Entries.push_back(EntryOf(written));
        }
      }
    }
  }
  return explained;
}

std::u16string ExplainText(const Explanation& explanation, bool dryRun) {
  const std::vector<std::u16string>& paths = explanation.Paths;
  std::u16string text;
  for (const ExplainedQuery& query : explanation.Queries) {
    if (query.Entries.empty()) {
      text += Format(Tr("Explain %s: no listed file names this entry, which the run leaves as "
                        "it was"),
                     {query.Text});
      text += u"\n";
      continue;
    }
    for (const ExplainedEntry& entry : query.Entries) {
      text += Format(Tr("Explain %s:"), {EntryText(entry.Saved.Section, entry.Saved.Ident)});
      text += u"\n";
      // One past the last index matches no line, so the first line always prints its path. After
      // that a path is printed when the file changes: lines from files 0, 0 and 2 give two path
      // lines.
      std::size_t file = paths.size();
      for (const CountedLine& line : entry.Lines) {
        if (line.File != file) {
          file = line.File;
          text += u"  " + paths[file] + u"\n";
        }
        const std::u16string at = Number(line.Line);
        text += u"    ";
        text += line.ValueRead
                    ? Format(Tr("line %1$s: \"%2$s\" adds %3$s"),
                             {at, line.Text, Int64ToText(line.Value)})
                    : Format(Tr("line %1$s: \"%2$s\" adds 0, as its value is no integer"),
                             {at, line.Text});
        text += u"\n";
      }
      for (const EntryName& joined : entry.Joined) {
        text += u"  " +
                Format(Tr("case variant joined into it: %s"),
                       {EntryText(joined.Section, joined.Ident)}) +
                u"\n";
      }
      // The test is whether there was a value, not whether it has text: an empty old value is
      // shown as empty, not as new.
      const std::u16string old = entry.OldValue ? *entry.OldValue : Tr("new");
      text += u"  " + Format(Tr("the result file held: %s"), {old}) + u"\n";
      text += u"  " +
              Format(dryRun ? Tr("total the run would write: %s") : Tr("total written: %s"),
                     {Int64ToText(entry.Total)}) +
              u"\n";
    }
  }
  return text;
}

}  // namespace tarnwick
