#include "app/cli/merge_text.h"

#include <algorithm>
#include <cstddef>

#include "app/cli/number_text.h"
#include "document/integer_text.h"

namespace tarnwick {

namespace {

// Built by appending: GCC 12 warns falsely of overlapping copies in a literal
// plus a temporary string.
std::u16string Quoted(std::u16string_view text) {
  std::u16string quoted(u"\"");
  quoted += text;
  quoted += u'"';
  return quoted;
}

std::u16string EntryText(std::u16string_view section, std::u16string_view ident) {
  std::u16string entry(u"[");
  entry += section;
  entry += u"] ";
  entry += ident;
  return entry;
}

std::u16string LineText(const NotedLine& line) {
  std::u16string at(u"  line ");
  at += Number(line.Line);
  at += u": ";
  const std::u16string value =
      at + EntryText(line.Section, line.Ident) + u": value " + Quoted(line.Text);
  std::u16string firstHeader(u" of line ");
  firstHeader += Number(line.FirstHeaderLine);
  switch (ReasonOf(line)) {
    case ReportReason::ValueNotInteger:
      return value + u" is not an integer: counted 0";
    case ReportReason::ValueDecimalOutOfRange:
      return value + u" is beyond the 64-bit range: counted 0";
    case ReportReason::ValueHexadecimalTooLong:
      return value + u" has more than eight significant hexadecimal digits: counted 0";
    case ReportReason::SeveralEquals:
      return at + Quoted(line.Text) + u" has more than one \"=\": skipped";
    case ReportReason::BareLine:
      return at + Quoted(line.Text) + u" has no \"=\": skipped";
    case ReportReason::BeforeFirstHeader:
      return at + Quoted(line.Text) + u" comes before the first header: ignored";
    case ReportReason::RepeatedHeader:
      return at + u"header " + Quoted(line.Text) + u" repeats section " + Quoted(line.Section) +
             firstHeader + u": it and the lines under it are ignored";
    default:
      break;
  }
  return at + Quoted(line.Text) + u" is under a header that repeats section " +
         Quoted(line.Section) + firstHeader + u": ignored";
}

std::u16string FileText(ReportReason reason) {
  switch (reason) {
    case ReportReason::FileMissing:
      return u"  does not exist: adds nothing";
    case ReportReason::FileIsFolder:
      return u"  is a folder: adds nothing";
    default:
      break;
  }
  return u"  is not a regular file: adds nothing";
}

}  // namespace

bool ChangesEntry(const WrittenTotal& written) {
  return !written.OldValue || *written.OldValue != Int64ToText(written.Total);
}

std::u16string DryRunText(const MergeRecord& record, std::u16string_view outputPath) {
  std::u16string text(u"Dry run: nothing written to ");
  text += outputPath;
  text += u"\n";
  std::size_t unchanged = 0;
  for (const WrittenTotal& written : record.Totals) {
    if (!ChangesEntry(written)) {
      ++unchanged;
      continue;
    }
    const std::u16string old = !written.OldValue           ? u"new"
                               : written.OldValue->empty() ? u"\"\""
                                                           : *written.OldValue;
    text += u"  " + EntryText(written.Saved.Section, written.Saved.Ident) + u": " + old + u" -> " +
            Int64ToText(written.Total) + u"\n";
  }
  text += Number(unchanged) + (unchanged == 1 ? u" entry unchanged\n" : u" entries unchanged\n");
  return text;
}

std::u16string ReportText(const MergeRecord& record) {
  if (NothingToReport(record)) {
    return u"Report: nothing to report, every line counted as its text suggests\n";
  }
  std::u16string text = u"Report:\n";
  for (const ListedFile& file : record.Files) {
    if (!HasReport(file)) continue;
    text += file.Path + u"\n";
    if (const auto reason = ReasonOf(file.Kind)) text += FileText(*reason) + u"\n";
    for (const NotedLine& line : file.Lines) text += LineText(line) + u"\n";
  }
  if (!record.Joins.empty()) {
    text += u"Case variants summed into one entry:\n";
    for (const JoinedRecords& join : record.Joins) {
      text += u"  " + EntryText(join.Joined.Section, join.Joined.Ident) + u" into " +
              EntryText(join.Into.Section, join.Into.Ident) + u"\n";
    }
  }
  return text;
}

}  // namespace tarnwick
