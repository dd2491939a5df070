/*
 * Writes the record of a finished merge as one JSON document. MergeJson opens the outer object and
 * calls one function for each part, in a fixed order; each of them writes its own key and a
 * complete array, so optional parts can be left out without upsetting the nesting. The list items
 * that hold plain values are laid out inline, one to a line, while the queries and entries of the
 * explanation spread over several lines. The writer is the one state the functions share, so the
 * order of calls is the order of the output.
 */
#include "app/cli/merge_json.h"

#include <cstddef>
#include <optional>

#include "app/cli/json_writer.h"
#include "app/cli/merge_text.h"

namespace tarnwick {

namespace {

using Layout = JsonWriter::Layout;

void Member(JsonWriter& json, std::u16string_view key, std::u16string_view value) {
  json.Key(key);
  json.String(value);
}

// Line numbers come here as well, and their 32 bits widen without loss.
void Member(JsonWriter& json, std::u16string_view key, std::int64_t value) {
  json.Key(key);
  json.Integer(value);
}

// A string member, or null when there is none.
void OptionalMember(JsonWriter& json, std::u16string_view key,
                    const std::optional<std::u16string>& value) {
  // The key is written in both cases, so a reader finds "old" in each change and tells a new entry
  // by its null.
  json.Key(key);
  if (value) {
    json.String(*value);
  } else {
    json.Null();
  }
}

void Entry(JsonWriter& json, const EntryName& entry) {
  Member(json, u"section", entry.Section);
  Member(json, u"key", entry.Ident);
}

void Totals(JsonWriter& json, const MergeRecord& record) {
  json.Key(u"totals");
  json.BeginArray();
  for (const WrittenTotal& written : record.Totals) {
    json.BeginObject(Layout::Inline);
    // Named as the merge's record spells it; Changes uses the saved spelling instead, so the same
    // entry may differ in letter case between the two lists.
    Entry(json, written.Entry);
    Member(json, u"total", written.Total);
    json.EndObject();
  }
  json.EndArray();
}

void Changes(JsonWriter& json, const MergeRecord& record) {
  std::size_t unchanged = 0;
  json.Key(u"changes");
  json.BeginArray();
  for (const WrittenTotal& written : record.Totals) {
    // Entries that stay as they were are just counted: of five totals with two that change,
    // "changes" has two items and "unchanged" is 3.
    if (!ChangesEntry(written)) {
      ++unchanged;
      continue;
    }
    json.BeginObject(Layout::Inline);
    Entry(json, written.Saved);
    OptionalMember(json, u"old", written.OldValue);
    Member(json, u"new", written.Total);
    json.EndObject();
  }
  json.EndArray();
  // Follows the closed array, as it is a member of the outer object and not of the list.
  Member(json, u"unchanged", static_cast<std::int64_t>(unchanged));
}

void LineItem(JsonWriter& json, const ListedFile& file, const NotedLine& line) {
  const ReportReason reason = ReasonOf(line);
  json.BeginObject(Layout::Inline);
  Member(json, u"file", file.Path);
  Member(json, u"line", line.Line);
  Member(json, u"reason", JsonReasonName(reason));
  Member(json, u"text", line.Text);
  // The four members above are common to all lines. A value that could not be read adds the entry
  // it belonged to, and a repeated header, or a line under one, adds where its section first
  // began; other reasons have nothing to add.
  switch (reason) {
    case ReportReason::ValueNotInteger:
    case ReportReason::ValueDecimalOutOfRange:
    case ReportReason::ValueHexadecimalTooLong:
      Member(json, u"section", line.Section);
      Member(json, u"key", line.Ident);
      break;
    case ReportReason::RepeatedHeader:
    case ReportReason::UnderRepeatedHeader:
      Member(json, u"section", line.Section);
      Member(json, u"first_header_line", line.FirstHeaderLine);
      break;
    default:
      break;
  }
  json.EndObject();
}

void Report(JsonWriter& json, const MergeRecord& record) {
  json.Key(u"report");
  json.BeginArray();
  for (const ListedFile& file : record.Files) {
    // A kind without a reason gives no item of its own, though the file's noted lines may still
    // follow.
    if (const auto reason = ReasonOf(file.Kind)) {
      json.BeginObject(Layout::Inline);
      Member(json, u"file", file.Path);
      Member(json, u"reason", JsonReasonName(*reason));
      json.EndObject();
    }
    // The list is flat, which is why each line's item repeats the path of its file.
    for (const NotedLine& line : file.Lines) LineItem(json, file, line);
  }
  // A join concerns two records and not a place in a file, so these items come after those of the
  // files and carry no "file".
  for (const JoinedRecords& join : record.Joins) {
    json.BeginObject(Layout::Inline);
    Member(json, u"reason", JsonReasonName(ReportReason::CaseVariantsJoined));
    Entry(json, join.Joined);
    Member(json, u"into_section", join.Into.Section);
    Member(json, u"into_key", join.Into.Ident);
    json.EndObject();
  }
  json.EndArray();
}

void Explain(JsonWriter& json, const Explanation& explanation) {
  const std::vector<std::u16string>& paths = explanation.Paths;
  json.Key(u"explain");
  json.BeginArray();
  for (const ExplainedQuery& query : explanation.Queries) {
    json.BeginObject();
    Member(json, u"query", query.Text);
    json.Key(u"entries");
    json.BeginArray();
    for (const ExplainedEntry& entry : query.Entries) {
      json.BeginObject();
      Entry(json, entry.Saved);
      json.Key(u"lines");
      json.BeginArray();
      for (const CountedLine& line : entry.Lines) {
        json.BeginObject(Layout::Inline);
        // The index is used unchecked: the lines and the paths must come from the same
        // explanation.
        Member(json, u"file", paths[line.File]);
        Member(json, u"line", line.Line);
        Member(json, u"text", line.Text);
        // A value that is no integer appears as 0 here, like a written zero; "text" shows which it
        // was.
        Member(json, u"value", line.Value);
        json.EndObject();
      }
      json.EndArray();
      json.Key(u"joined");
      json.BeginArray();
      for (const EntryName& joined : entry.Joined) {
        json.BeginObject(Layout::Inline);
        Entry(json, joined);
        json.EndObject();
      }
      json.EndArray();
      OptionalMember(json, u"old", entry.OldValue);
      Member(json, u"total", entry.Total);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

// Scripts compare these names, so changing one changes the document's format; they are never
// translated.
std::u16string_view JsonReasonName(ReportReason reason) {
  switch (reason) {
    case ReportReason::ValueNotInteger:
      return u"value-not-integer";
    case ReportReason::ValueDecimalOutOfRange:
      return u"value-beyond-64-bit";
    case ReportReason::ValueHexadecimalTooLong:
      return u"value-beyond-8-hex-digits";
    case ReportReason::SeveralEquals:
      return u"several-equals";
    case ReportReason::BareLine:
      return u"bare-line";
    case ReportReason::BeforeFirstHeader:
      return u"before-first-header";
    case ReportReason::RepeatedHeader:
      return u"repeated-header";
    case ReportReason::UnderRepeatedHeader:
      return u"under-repeated-header";
    case ReportReason::FileMissing:
      return u"missing";
    case ReportReason::FileIsFolder:
      return u"folder";
    case ReportReason::FileNotRegular:
      return u"not-a-file";
    case ReportReason::CaseVariantsJoined:
      // The switch has no default, so a compiler can warn about a reason added without a name.
      // This last one leaves the switch for the return below, which gives the function a value on
      // each path.
      break;
  }
  return u"case-variants-joined";
}

std::u16string MergeJson(const MergeRecord& record, std::u16string_view outputPath,
                         const JsonParts& parts) {
  JsonWriter json;
  json.BeginObject();
  Member(json, u"result", outputPath);
  json.Key(u"saved");
  // Taken from DryRun alone; nothing here looks at the file, so the caller must have saved the
  // result before it prints this.
  json.Bool(!parts.DryRun);
  Totals(json, record);
  if (parts.DryRun) Changes(json, record);
  if (parts.Report) Report(json, record);
  // The explanation is borrowed for the length of this call, and null leaves the key out
  // altogether.
  if (parts.Explain != nullptr) Explain(json, *parts.Explain);
  json.EndObject();
  return json.Text();
}

}  // namespace tarnwick
