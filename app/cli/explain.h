// --explain '[SECTION] KEY': every line that counted into one entry of the
// result, the case variants joined into it, what the result file held and
// the total written. Only a run that asks pays for it: the listed files are
// read a second time, each right after the merge has counted it, by the
// document's one-pass parser.
//
// A line counts into the record of its exact section and key, and the
// records whose names match without regard to letter case land on one entry
// (pairs that only share their names joined by "_", such as "[a_b] c" and
// "[a] b_c", keep records of their own). So the lines of an entry are those
// of its records' pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/merge_record.h"
#include "merge/merge_observer.h"

namespace tarnwick {

// The entries an --explain text may name: one for each "] " after its
// opening "[" (a name holding "] " makes the split ambiguous), or none when
// the text is no "[SECTION] KEY".
std::vector<EntryName> EntrySplits(std::u16string_view text);

// A line that counted: where it is, its trimmed text, the value it added.
struct CountedLine {
  std::size_t File;  // index in the file list
  std::uint32_t Line;
  std::u16string Text;
  std::int64_t Value;
  bool ValueRead;  // false when the value is no integer and added 0
};

struct ExplainedEntry {
  EntryName Saved;                         // as the saved result names it
  std::vector<CountedLine> Lines;          // in list order
  std::vector<EntryName> Joined;           // the case variants summed into it
  std::optional<std::u16string> OldValue;  // none when the result file held none
  std::int64_t Total;
};

struct ExplainedQuery {
  std::u16string Text;                  // as given
  std::vector<ExplainedEntry> Entries;  // every entry it names; none when no file names it
};

// What --explain tells: the queries in their order, with the paths of the
// listed files by index, which their lines name.
struct Explanation {
  std::vector<ExplainedQuery> Queries;
  std::vector<std::u16string> Paths;
};

// Watches a merge for the entries the queries name.
class ExplainRecorder : public MergeObserver {
 public:
  // Each query a text that EntrySplits splits.
  explicit ExplainRecorder(std::vector<std::u16string> queries);

  void FileStarted(std::size_t index, const std::u16string& path, ListedFileKind kind) override;
  void FileDone(std::size_t index, std::uint64_t bytes) override;
  void RecordsJoined(const TConfig& into, const TConfig& joined) override;
  void TotalWritten(std::u16string_view section, std::u16string_view ident,
                    const StoredNames& saved, const std::u16string* oldValue,
                    std::int64_t total) override;

  // The explanation, once the merge has written its totals.
  Explanation Explained() const;

  // The lines that may count into a named entry: exactly one "=", in a
  // section of their file that repeats none, their section and key matching
  // a query's without regard to letter case.
  struct Candidate {
    CountedLine Counted;
    EntryName Pair;  // the line's section, as its first header names it, and key
  };

 private:
  // A written entry with its lines and joined records.
  ExplainedEntry EntryOf(const WrittenTotal& written) const;

  std::vector<std::u16string> queries_;
  std::vector<EntryName> splits_;  // of every query
  std::vector<std::u16string> paths_;
  std::vector<Candidate> candidates_;
  std::vector<JoinedRecords> joins_;
  std::vector<WrittenTotal> written_;
};

// The explanation as text lines, each ended by "\n"; dryRun says "would".
std::u16string ExplainText(const Explanation& explanation, bool dryRun);

}  // namespace tarnwick
