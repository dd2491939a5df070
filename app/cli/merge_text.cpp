/*
 * Turns a MergeRecord into the text shown after a merge. DryRunText walks the totals and lets
 * ChangesEntry decide which get a line and which are only counted; ReportText walks the files and
 * then the joins, with a helper wording each item. The helpers return text without a line end, and
 * DryRunText and ReportText add it. Message patterns pass through Tr before Format fills them in,
 * so a translation can reorder the numbered placeholders.
 */
#include "app/cli/merge_text.h"

#include <algorithm>
#include <cstddef>

#include "app/cli/messages.h"
#include "app/cli/number_text.h"
#include "document/integer_text.h"

namespace tarnwick {

// Built by appending: GCC 12 warns falsely of overlapping copies in a literal
// plus a temporary string.
std::u16string EntryText(std::u16string_view section, std::u16string_view ident) {
  // The names go in unescaped, so section "a] b" with key "k" gives "[a] b] k", which can be split
  // in two ways.
  std::u16string entry(u"[");
  entry += section;
  entry += u"] ";
  entry += ident;
  return entry;
}

namespace {

// Words one noted line. The number in a placeholder is the argument's place in that call's list,
// not in a list shared by all messages: "%3$s" is the value's text in one message and the section
// in another.
std::u16string LineText(const NotedLine& line) {
  const std::u16string at = Number(line.Line);
  const std::u16string entry = EntryText(line.Section, line.Ident);
  const std::u16string firstHeader = Number(line.FirstHeaderLine);
  std::u16string text(u"  ");
  switch (ReasonOf(line)) {
    case ReportReason::ValueNotInteger:
      return text + Format(Tr("line %1$s: %2$s: value \"%3$s\" is not an integer: counted 0"),
                           {at, entry, line.Text});
    case ReportReason::ValueDecimalOutOfRange:
      return text +
             Format(Tr("line %1$s: %2$s: value \"%3$s\" is beyond the 64-bit range: counted 0"),
                    {at, entry, line.Text});
    case ReportReason::ValueHexadecimalTooLong:
      return text + Format(Tr("line %1$s: %2$s: value \"%3$s\" has more than eight significant "
                              "hexadecimal digits: counted 0"),
                           {at, entry, line.Text});
    case ReportReason::SeveralEquals:
      return text +
             Format(Tr(R"(line %1$s: "%2$s" has more than one "=": skipped)"), {at, line.Text});
    case ReportReason::BareLine:
      return text + Format(Tr(R"(line %1$s: "%2$s" has no "=": skipped)"), {at, line.Text});
    case ReportReason::BeforeFirstHeader:
      return text + Format(Tr("line %1$s: \"%2$s\" comes before the first header: ignored"),
                           {at, line.Text});
    case ReportReason::RepeatedHeader:
      return text + Format(Tr("line %1$s: header \"%2$s\" repeats section \"%3$s\" of line %4$s: "
                              "it and the lines under it are ignored"),
                           {at, line.Text, line.Section, firstHeader});
    // Among the reasons ReasonOf gives for a line, only UnderRepeatedHeader gets here. A new line
    // reason needs its own case above, or it would be shown with the wording below.
    default:
      break;
  }
  return text + Format(Tr("line %1$s: \"%2$s\" is under a header that repeats section \"%3$s\" "
                          "of line %4$s: ignored"),
                       {at, line.Text, line.Section, firstHeader});
}

std::u16string FileText(ReportReason reason) {
  switch (reason) {
    case ReportReason::FileMissing:
      return u"  " + Tr("does not exist: adds nothing");
    case ReportReason::FileIsFolder:
      return u"  " + Tr("is a folder: adds nothing");
    // Takes FileNotRegular, the one other reason that ReasonOf gives for a file kind.
    default:
      break;
  }
  return u"  " + Tr("is not a regular file: adds nothing");
}

// "[S] k: old -> new", "new" for an entry the result file does not hold.
std::u16string ChangeText(const WrittenTotal& written) {
  // An old value that is present but empty is shown as two quotes, so it differs from an entry
  // that had none and from a gap in the line.
  const std::u16string old = !written.OldValue           ? Tr("new")
                             : written.OldValue->empty() ? std::u16string(u"\"\"")
                                                         : *written.OldValue;
  // Uses the saved names, not the record's own, so the line matches what the result file would
  // hold. An old value of 5 and a total of 8 give "[S] k: 5 -> 8".
  return Format(Tr("%1$s: %2$s -> %3$s"), {EntryText(written.Saved.Section, written.Saved.Ident),
                                           old, Int64ToText(written.Total)});
}

// "[S] k into [S] k": a case variant and the entry it was summed into.
std::u16string JoinText(const JoinedRecords& join) {
  // The joined record comes first and the entry that took it second, the reverse of the order in
  // JoinedRecords.
  return Format(Tr("%1$s into %2$s"), {EntryText(join.Joined.Section, join.Joined.Ident),
                                       EntryText(join.Into.Section, join.Into.Ident)});
}

}  // namespace

bool ChangesEntry(const WrittenTotal& written) {
  // Compares text, not numbers: an old value "007" with a total of 7 is a change, since the total
  // would be written as "7".
  return !written.OldValue || *written.OldValue != Int64ToText(written.Total);
}

std::u16string DryRunText(const MergeRecord& record, std::u16string_view outputPath) {
  std::u16string text = Format(Tr("Dry run: nothing written to %s"), {outputPath});
  text += u"\n";
  std::size_t unchanged = 0;
  for (const WrittenTotal& written : record.Totals) {
    if (!ChangesEntry(written)) {
      ++unchanged;
      continue;
    }
    text += u"  " + ChangeText(written) + u"\n";
  }
  // The count goes in twice: as a number to choose the plural form, and as text to fill the
  // placeholder. The line is written even when the count is 0.
  text += Format(TrPlural("%s entry unchanged", "%s entries unchanged", unchanged),
                 {Number(unchanged)});
  text += u"\n";
  return text;
}

std::u16string ReportText(const MergeRecord& record) {
  // Returns before the heading is made, so "Report:" does not appear with nothing under it.
  if (NothingToReport(record)) {
    return Tr("Report: nothing to report, every line counted as its text suggests") + u"\n";
  }
  std::u16string text = Tr("Report:") + u"\n";
  for (const ListedFile& file : record.Files) {
    // Skips files that were read without a noted line, so no path stands alone in the report.
    if (!HasReport(file)) continue;
    text += file.Path + u"\n";
    // A file that was read has no reason of its own, and its noted lines follow the path directly.
    if (const auto reason = ReasonOf(file.Kind)) text += FileText(*reason) + u"\n";
    for (const NotedLine& line : file.Lines) text += LineText(line) + u"\n";
  }
  if (!record.Joins.empty()) {
    text += Tr("Case variants summed into one entry:") + u"\n";
    for (const JoinedRecords& join : record.Joins) {
      text += u"  " + JoinText(join) + u"\n";
    }
  }
  return text;
}

}  // namespace tarnwick
