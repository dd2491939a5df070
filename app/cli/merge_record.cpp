/*
 * Collects what a merge tells its observer into one MergeRecord and sorts the notes into report
 * reasons. FileStarted and LineNoted both find a file by its list index and grow the list on
 * demand, so either may come first for an index. The two ReasonOf overloads turn a noted line or a
 * file kind into a ReportReason, and HasReport and NothingToReport use the file one to decide
 * whether there is anything to show.
 */
#include "app/cli/merge_record.h"

#include <algorithm>

#include "app/cli/value_not_read.h"

namespace tarnwick {

ReportReason ReasonOf(const NotedLine& line) {
  switch (line.Kind) {
    case LineNoteKind::ValueNotRead:
      // The note says only that the value was not read, so the cause is worked out again from its
      // text. When that gives no cause, the line counts as not an integer.
      switch (WhyNotRead(line.Text).value_or(NotReadReason::NotAnInteger)) {
        case NotReadReason::DecimalOutOfRange:
          return ReportReason::ValueDecimalOutOfRange;
        case NotReadReason::HexadecimalTooLong:
          return ReportReason::ValueHexadecimalTooLong;
        case NotReadReason::NotAnInteger:
          break;
      }
      return ReportReason::ValueNotInteger;
    case LineNoteKind::SeveralEquals:
      return ReportReason::SeveralEquals;
    case LineNoteKind::BareLine:
      return ReportReason::BareLine;
    case LineNoteKind::BeforeFirstHeader:
      return ReportReason::BeforeFirstHeader;
    case LineNoteKind::RepeatedHeader:
      return ReportReason::RepeatedHeader;
    // Leaves the switch for the return below it, which gives the function a value on every path.
    case LineNoteKind::UnderRepeatedHeader:
      break;
  }
  return ReportReason::UnderRepeatedHeader;
}

std::optional<ReportReason> ReasonOf(ListedFileKind kind) {
  switch (kind) {
    case ListedFileKind::File:
      return std::nullopt;
    case ListedFileKind::Missing:
      return ReportReason::FileMissing;
    case ListedFileKind::Directory:
      return ReportReason::FileIsFolder;
    case ListedFileKind::Other:
      break;
  }
  return ReportReason::FileNotRegular;
}

bool HasReport(const ListedFile& file) { return ReasonOf(file.Kind) || !file.Lines.empty(); }

// Totals play no part here: a merge that wrote many totals but joined nothing and noted no line
// has nothing to report.
bool NothingToReport(const MergeRecord& record) {
  return record.Joins.empty() && std::none_of(record.Files.begin(), record.Files.end(), HasReport);
}

void MergeRecorder::FileStarted(std::size_t index, const std::u16string& path,
                                ListedFileKind kind) {
  // Index 3 on an empty list makes four entries; 0 to 2 keep an empty path and the kind File, so
  // they report nothing until their own calls come.
  if (record_.Files.size() <= index) record_.Files.resize(index + 1);
  record_.Files[index].Path = path;
  record_.Files[index].Kind = kind;
}

void MergeRecorder::LineNoted(std::size_t index, const LineNote& note) {
  if (record_.Files.size() <= index) record_.Files.resize(index + 1);
  std::vector<NotedLine>& lines = record_.Files[index].Lines;
  NotedLine noted{note.Kind,
                  note.Line,
                  std::u16string(note.Text),
                  std::u16string(note.Section),
                  std::u16string(note.Ident),
                  note.FirstHeaderLine};
  // Notes come in line order; one that does not is put in its place.
  const auto place = std::upper_bound(
      lines.begin(), lines.end(), noted.Line,
      [](std::uint32_t line, const NotedLine& other) { return line < other.Line; });
  // The place is before the first greater line, so notes of one line keep their order of arrival:
  // a second 5 put into 3, 5, 8 lands before the 8.
  lines.insert(place, std::move(noted));
}

JoinedRecords JoinOf(const TConfig& into, const TConfig& joined) {
  return {{std::u16string(into.Section), into.Ident.Text()},
          {std::u16string(joined.Section), joined.Ident.Text()}};
}

WrittenTotal WrittenTotalOf(std::u16string_view section, std::u16string_view ident,
                            const StoredNames& saved, const std::u16string* oldValue,
                            std::int64_t total) {
  // A null oldValue becomes no value, while a pointer to an empty string stays a value that is
  // empty; ChangeText shows the two differently.
  return {{std::u16string(section), std::u16string(ident)},
          {std::u16string(saved.Section), std::u16string(saved.Ident)},
          oldValue != nullptr ? std::optional<std::u16string>(*oldValue) : std::nullopt,
          total};
}

void MergeRecorder::RecordsJoined(const TConfig& into, const TConfig& joined) {
  record_.Joins.push_back(JoinOf(into, joined));
}

void MergeRecorder::TotalWritten(std::u16string_view section, std::u16string_view ident,
                                 const StoredNames& saved, const std::u16string* oldValue,
                                 std::int64_t total) {
  // Without totals, DryRunText would list no change and count 0 unchanged; joins and noted lines
  // are kept either way.
  if (!keepTotals_) return;
  record_.Totals.push_back(WrittenTotalOf(section, ident, saved, oldValue, total));
}

}  // namespace tarnwick
