// What one merge met, kept for the command line's dry run, report and JSON:
// every listed file with its noted lines, the records summed into one entry,
// and every total in write order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_observer.h"

namespace tarnwick {

struct NotedLine {
  LineNoteKind Kind;
  std::uint32_t Line;
  std::u16string Text;
  std::u16string Section;
  std::u16string Ident;
  std::uint32_t FirstHeaderLine;
};

struct ListedFile {
  std::u16string Path;
  ListedFileKind Kind = ListedFileKind::File;
  std::vector<NotedLine> Lines;  // in line order
};

struct EntryName {
  std::u16string Section;
  std::u16string Ident;
};

struct JoinedRecords {
  EntryName Into;
  EntryName Joined;
};

struct WrittenTotal {
  EntryName Entry;                         // the record's names
  EntryName Saved;                         // the names the saved result gives the entry
  std::optional<std::u16string> OldValue;  // none when the result file held no value entry
  std::int64_t Total;
};

// The records a merge joined, and a total it wrote, kept as the observer hears them.
JoinedRecords JoinOf(const TConfig& into, const TConfig& joined);
WrittenTotal WrittenTotalOf(std::u16string_view section, std::u16string_view ident,
                            const StoredNames& saved, const std::u16string* oldValue,
                            std::int64_t total);

struct MergeRecord {
  std::vector<ListedFile> Files;  // in list order
  std::vector<JoinedRecords> Joins;
  std::vector<WrittenTotal> Totals;  // in write order
};

// Every reason a report gives, for the text and the JSON alike.
enum class ReportReason {
  ValueNotInteger,
  ValueDecimalOutOfRange,
  ValueHexadecimalTooLong,
  SeveralEquals,
  BareLine,
  BeforeFirstHeader,
  RepeatedHeader,
  UnderRepeatedHeader,
  FileMissing,
  FileIsFolder,
  FileNotRegular,
  CaseVariantsJoined,
};

ReportReason ReasonOf(const NotedLine& line);
// The reason a listed file adds nothing, or none when it is a file that was read.
std::optional<ReportReason> ReasonOf(ListedFileKind kind);

// True when a file has something to report.
bool HasReport(const ListedFile& file);
// True when the whole record has nothing to report.
bool NothingToReport(const MergeRecord& record);

// Keeps what a merge tells it in a MergeRecord. Copies only the noted lines,
// never the lines that count, and the totals only when asked to.
class MergeRecorder : public MergeObserver {
 public:
  explicit MergeRecorder(bool keepTotals = true) : keepTotals_(keepTotals) {}

  const MergeRecord& Record() const { return record_; }

  void FileStarted(std::size_t index, const std::u16string& path, ListedFileKind kind) override;
  void LineNoted(std::size_t index, const LineNote& note) override;
  void RecordsJoined(const TConfig& into, const TConfig& joined) override;
  void TotalWritten(std::u16string_view section, std::u16string_view ident,
                    const StoredNames& saved, const std::u16string* oldValue,
                    std::int64_t total) override;

 private:
  bool keepTotals_;
  MergeRecord record_;
};

}  // namespace tarnwick
