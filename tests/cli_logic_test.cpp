// The command line's plain logic, without the executable: why a value did
// not read, file lists, the progress line, and the dry-run, report and JSON
// texts made from what a merge tells its observer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/merge_json.h"
#include "app/cli/merge_record.h"
#include "app/cli/merge_text.h"
#include "app/cli/path_list.h"
#include "app/cli/progress_line.h"
#include "app/cli/value_not_read.h"
#include "base/failure.h"
#include "base/unicode.h"
#include "document/integer_text.h"
#include "platform/platform.h"
#include "tests/json_parse.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using test::U;

#ifdef _WIN32
// Checks the functions behind the command line directly, without starting the program. Value and
// file list tests feed in raw text or bytes and compare the reason, the paths or the failure
// message. The progress tests drive a ProgressLine through a clock and a string that the test
// owns. The rest replays a merge into a MergeRecorder and passes the resulting record to the
// dry-run, report and JSON writers, so those three are compared against one shared set of events.
// Changing an event in ExampleRecord therefore changes the expected output of several tests.
constexpr platform::ErrorCode kNotFound = 2;  // ERROR_FILE_NOT_FOUND
#else
constexpr platform::ErrorCode kNotFound = ENOENT;
#endif

// --- Why a value did not read ----------------------------------------------

struct NotReadCase {
  const char* Value;
  // Empty when the value reads as an integer, so that there is no refusal to explain.
  std::optional<NotReadReason> Reason;
};

// Form is judged before size: "$123456789G" is both too long and malformed, and the answer is that
// it is no integer.
TEST(WhyNotRead, NamesWhatTheSixtyFourBitReadRefused) {
  constexpr auto kNotInteger = NotReadReason::NotAnInteger;
  constexpr auto kDecimal = NotReadReason::DecimalOutOfRange;
  constexpr auto kHex = NotReadReason::HexadecimalTooLong;
  // The decimal limits are those of a signed 64-bit integer, so 9223372036854775808 is one too
  // many while its negative still fits. Hexadecimal is limited by significant digits: "$FFFFFFFF"
  // has eight and reads, "$100000000" has nine and does not, and "$000000001" has nine digits but
  // one significant. Leading zeros do not rescue a decimal that is too large, as
  // "0009223372036854775808" shows.
  const std::vector<NotReadCase> cases = {
      {"12", std::nullopt},
      {"-9223372036854775808", std::nullopt},
      {"2147483648", std::nullopt},  // beyond 32 bits, read in 64
      {"$FFFFFFFF", std::nullopt},
      {"$000000001", std::nullopt},  // leading zeros are free
      {"-0x10", std::nullopt},
      {"1,000", kNotInteger},
      {"1.5", kNotInteger},
      {"12 ;note", kNotInteger},
      {"", kNotInteger},
      {"-", kNotInteger},
      {"0x", kNotInteger},
      {"$", kNotInteger},
      {"+-1", kNotInteger},
      {"12abc", kNotInteger},
      {"0x1G", kNotInteger},
      {"$123456789G", kNotInteger},
      {"9223372036854775808", kDecimal},
      {"-9223372036854775809", kDecimal},
      {"+99999999999999999999", kDecimal},
      {"0009223372036854775808", kDecimal},
      {"$100000000", kHex},
      {"-0x123456789", kHex},
      {"X1234567890abcdef", kHex},
  };
  for (const NotReadCase& c : cases) {
    EXPECT_EQ(WhyNotRead(U(c.Value)), c.Reason) << c.Value;
  }
  // U+0000 ends the text for the read, so what follows it is not looked at.
  EXPECT_EQ(WhyNotRead(std::u16string(u"7\0x", 3)), std::nullopt);
  // Twenty digits and the U+0000 make 21 code units. The length is passed because the constructor
  // would otherwise stop at the zero. The digits before it are still judged, so the reason is
  // range and not form.
  EXPECT_EQ(WhyNotRead(std::u16string(u"99999999999999999999\0", 21)), kDecimal);
}

// --- File lists ----------------------------------------------------------------

struct ListCase {
  std::string Name;
  // Kept as std::string because the UTF-16 rows contain zero bytes.
  std::string Bytes;
  std::vector<std::u16string> Paths;
};

// Prints the row by name, as its bytes may be neither printable nor UTF-8.
void PrintTo(const ListCase& row, std::ostream* out) { *out << row.Name; }

// The plain tests below also use the suite name FileList. They do not clash, since the
// parameterised suite is registered with the prefix "Cases/".
class FileList : public testing::TestWithParam<ListCase> {};

TEST_P(FileList, DecodesByTheMarkAndSplitsAtLineEnds) {
  // No file named x.lst is opened here; the bytes come from the row, and the name serves for
  // failure messages.
  EXPECT_EQ(PathsFromList(GetParam().Bytes, u"x.lst"), GetParam().Paths);
}

// The UTF-8 rows spell the same two characters as E6 96 87 E6 9C AC, so every encoding is expected
// to arrive at this one value.
const std::u16string kChinese = u"\u6587\u672C.txt";

// The last path counts even without a line end, as "b.txt" in Utf8WithMark shows. LF and CR LF end
// a line, but a lone CR stays inside the name, and blanks around a name are part of it. The mark
// in Utf8WithMark is a separate literal because the "a" of "a.txt" is a hex digit and would be
// drawn into the escape. The last argument of Utf16Bytes picks the byte order: false for
// little-endian, true for big-endian.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileList,
    testing::Values(
        ListCase{"Empty", "", {}},
        ListCase{"Utf8WithoutMark", "a.txt\n\xE6\x96\x87\xE6\x9C\xAC.txt\n", {u"a.txt", kChinese}},
        ListCase{"Utf8WithMark",
                 "\xEF\xBB\xBF"
                 "a.txt\r\nb.txt",
                 {u"a.txt", u"b.txt"}},
        ListCase{"EmptyLinesSkipped", "\n\r\na.txt\n\n\r\n\nb.txt\r\n\n", {u"a.txt", u"b.txt"}},
        ListCase{"BlanksAndLoneCrKept", " a.txt \nb\rc.txt\n", {u" a.txt ", u"b\rc.txt"}},
        ListCase{
            "Utf16LE",
            "\xFF\xFE" + test::Utf16Bytes(u"a.txt\r\n" + kChinese + u"\n\U0001F600.txt", false),
            {u"a.txt", kChinese, u"\U0001F600.txt"}},
        ListCase{"Utf16BE",
                 "\xFE\xFF" + test::Utf16Bytes(u"a.txt\r\n\r\n" + kChinese + u"\r\n", true),
                 {u"a.txt", kChinese}},
        // A Windows name may hold an unpaired surrogate; UTF-16 carries it through.
        ListCase{"Utf16LoneSurrogate",
                 "\xFF\xFE" + test::Utf16Bytes(u"a\xD800.txt", false),
                 {u"a\xD800.txt"}}),
    test::RowName());

// The byte E9 followed by "." is not valid UTF-8, so the list falls back to the platform's own
// conversion. The expected value comes from that same conversion because its result depends on the
// system.
TEST(FileList, TakesBytesWithoutMarkAsTheSystemTakesACommandLine) {
  const std::string name = "caf\xE9.txt";  // Latin-1, not UTF-8
  EXPECT_EQ(PathsFromList(name + "\n", u"x.lst"),
            std::vector<std::u16string>{platform::PathFromNativeBytes(name)});
}

TEST(FileList, RefusesUtf16EndingInHalfACodeUnit) {
  // Both byte orders must refuse. The three bytes after the mark are one whole code unit and half
  // of another.
  for (const char* mark : {"\xFF\xFE", "\xFE\xFF"}) {
    try {
      // The explicit length keeps the zero byte, which would otherwise end the string after "a"
      // and leave a different odd-sized input.
      PathsFromList(mark + std::string("a\0b", 3), u"x.lst");
      // Reached if nothing was thrown; without it a call that succeeds would let the test pass.
      FAIL() << "no failure";
    } catch (const Failure& failure) {
      // The message has no full stop at its end. The command line adds one when it prints it.
      EXPECT_EQ(failure.Message(),
                u"The file list \"x.lst\" is UTF-16 by its mark but has an odd number of bytes");
    }
  }
}

// Covers both outcomes of ReadListFile: a failure that carries the full path and the system's
// reason, and a success that returns the bytes as stored.
TEST(FileList, ReadingAMissingListFailsWithTheSystemsText) {
  test::ScratchDir dir;
  const std::u16string missing = dir.File(u"none.lst");
  try {
    ReadListFile(missing);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Message(),
              u"Cannot read the file list \"" + missing + u"\". " + platform::ErrorText(kNotFound));
  }
  // The eight bytes include a line end and a zero, so a read that translated line ends or stopped
  // at the zero would return something else.
  test::WriteBytes(dir.File(u"a.lst"), std::string("a.txt\n\0b", 8));
  EXPECT_EQ(ReadListFile(dir.File(u"a.lst")), std::string("a.txt\n\0b", 8));
}

// --- The progress line ----------------------------------------------------------

TEST(ProgressText, CountsFilesMegabytesAndTheRate) {
  // With zero seconds elapsed the rate is shown as 0.0 instead of being divided out.
  EXPECT_EQ(ProgressText(0, 3, 0, 0.0), u"0 of 3 files, 0.0 MB, 0.0 MB/s");
  // A megabyte is 1,000,000 bytes and figures are cut off, not rounded: 12.345678 MB over 2
  // seconds is 6.17 MB/s and shows as 6.1.
  EXPECT_EQ(ProgressText(2, 5000, 12'345'678, 2.0), u"2 of 5000 files, 12.3 MB, 6.1 MB/s");
  // Large amounts stay in megabytes; there is no switch to a bigger unit.
  EXPECT_EQ(ProgressText(7, 7, 1'000'000'000'000, 10.0),
            u"7 of 7 files, 1000000.0 MB, 100000.0 MB/s");
}

// A progress line on a clock the test moves, writing into a string.
struct ProgressScreen {
  // In seconds. It starts away from zero so that code which measured from zero instead of from the
  // start would show wrong rates.
  double Now = 100.0;
  std::u16string Written;
  // Both callbacks capture this, so a ProgressScreen must not be copied or moved. Line is declared
  // last so that the clock and the string exist before it is constructed and are still there when
  // it is destroyed.
  ProgressLine Line{4, [this] { return Now; },
                    [this](std::u16string_view text) { Written += text; }};

  // What the events since the last call wrote.
  std::u16string Take() { return std::exchange(Written, u""); }
};

// Drawing depends on two intervals: more than half a second since the start for the first line,
// and about a tenth of a second between drawings. Both are checked when an event arrives, so
// moving the clock alone writes nothing.
TEST(ProgressLine, ShowsAfterHalfASecondRedrawsInPlaceAndClearsOnce) {
  ProgressScreen screen;
  const std::u16string path = u"a.txt";
  screen.Line.FileStarted(0, path, ListedFileKind::File);
  screen.Now += 0.5;  // not yet more than half a second
  screen.Line.FileDone(0, 20'000'000);
  EXPECT_EQ(screen.Take(), u"");
  // Clearing must write nothing when no line is on the screen, or it would disturb other output.
  screen.Line.Clear();
  EXPECT_EQ(screen.Take(), u"") << "nothing shown, nothing to clear";

  screen.Now += 0.5;
  // The clock is now 1.0 second past the start, so 20 MB gives 20.0 MB/s. The file just started is
  // not counted as done.
  screen.Line.FileStarted(1, path, ListedFileKind::File);
  EXPECT_EQ(screen.Take(), u"\r1 of 4 files, 20.0 MB, 20.0 MB/s");
  screen.Now += 0.06;  // within a tenth of a second of the last drawing: none
  screen.Line.FileDone(1, 0);
  EXPECT_EQ(screen.Take(), u"");
  // Together with the step before, 0.12 seconds have passed since the last drawing, enough for a
  // new one.
  screen.Now += 0.06;
  // This event draws the line, with 20 MB over 1.12 seconds cut to 17.8. The FileDone after it
  // comes at the same instant and draws nothing, which is why the count reads 2 and not 3.
  screen.Line.FileStarted(2, path, ListedFileKind::Missing);
  screen.Line.FileDone(2, 0);
  EXPECT_EQ(screen.Take(), u"\r2 of 4 files, 20.0 MB, 17.8 MB/s");
  screen.Now += 998.9;  // a shorter line gets blanks over the rest of the longer one
  // The earlier line was 32 characters long and this one is 31, so one blank covers the leftover
  // character.
  screen.Line.FileDone(3, 0);
  EXPECT_EQ(screen.Take(), u"\r4 of 4 files, 20.0 MB, 0.0 MB/s ");
  // Overwrites the line with blanks and returns to the first column. The second Clear finds
  // nothing shown and writes nothing.
  screen.Line.Clear();
  EXPECT_EQ(screen.Take(), u"\r                                \r");
  screen.Line.Clear();
  EXPECT_EQ(screen.Take(), u"");
}

// --- Dry run, report and JSON from what the merge told ------------------------------

LineNote Note(LineNoteKind kind, std::uint32_t line, std::u16string_view text,
              std::u16string_view section = u"", std::u16string_view ident = u"",
              std::uint32_t firstHeader = 0) {
  // Arguments left out stay empty or 0, as fits notes that have no section, key or earlier header
  // to point to.
  return LineNote{kind, line, text, section, ident, firstHeader};
}

// A merge of four listed files as the observer hears of it, one of each reason.
MergeRecord ExampleRecord() {
  // Events arrive in the order a merge sends them: a file starts, its notes follow under the same
  // index, and the file is done before the next one starts. Joined records and totals come after
  // the files.
  MergeRecorder recorder;
  recorder.FileStarted(0, u"/in/a.txt", ListedFileKind::File);
  recorder.LineNoted(0, Note(LineNoteKind::BeforeFirstHeader, 1, u"x=1"));
  recorder.LineNoted(0, Note(LineNoteKind::ValueNotRead, 3, u"1,000", u"Gold", u"count"));
  // Three notes share the kind ValueNotRead. The writers work out the exact reason from the text,
  // which is how "1,000", the twenty nines and "$123456789" end up with three different
  // explanations.
  recorder.LineNoted(0,
                     Note(LineNoteKind::ValueNotRead, 4, u"99999999999999999999", u"Gold", u"big"));
  recorder.LineNoted(0, Note(LineNoteKind::ValueNotRead, 5, u"$123456789", u"Gold", u"hex"));
  recorder.LineNoted(0, Note(LineNoteKind::SeveralEquals, 6, u"x=1=2", u"Gold"));
  recorder.LineNoted(0, Note(LineNoteKind::BareLine, 7, u"word", u"Gold"));
  // The final 2 is the line of the first header for this section. "[gold]" repeats "Gold" because
  // case does not separate sections.
  recorder.LineNoted(0, Note(LineNoteKind::RepeatedHeader, 8, u"[gold]", u"Gold", u"", 2));
  recorder.LineNoted(0, Note(LineNoteKind::UnderRepeatedHeader, 9, u"y=3", u"Gold", u"", 2));
  recorder.FileDone(0, 120);
  // This file has no notes, so it must not show up in the report.
  recorder.FileStarted(1, u"/in/b.txt", ListedFileKind::File);
  recorder.FileDone(1, 30);
  recorder.FileStarted(2, u"/in/none.txt", ListedFileKind::Missing);
  recorder.FileDone(2, 0);
  recorder.FileStarted(3, u"/in/dir.txt", ListedFileKind::Directory);
  recorder.FileDone(3, 0);
  // The first record is the one that stays and the second is summed into it: 12 + 3 gives the 15
  // written below.
  recorder.RecordsJoined(TConfig{u"Gold", KeyText(u"count"), 12},
                         TConfig{u"gold", KeyText(u"Count"), 3});
  // Old values are passed by address, so they need names and must live at least until the calls
  // are over.
  const std::u16string twelve = u"12";
  const std::u16string seven = u"7";
  const std::u16string empty;
  // The first two names are the record's own, the pair is how the result file spells the entry,
  // and the last two arguments are the old text and the new total.
  recorder.TotalWritten(u"Gold", u"count", {u"Gold", u"count"}, &twelve, 15);
  recorder.TotalWritten(u"Gold", u"same", {u"Gold", u"same"}, &seven, 7);
  // A null old value means the result has no such entry yet. The next call passes an empty string,
  // which means the entry is there with nothing after the "=".
  recorder.TotalWritten(u"Tin", u"x", {u"Tin", u"x"}, nullptr, -7);
  recorder.TotalWritten(u"Tin", u"was empty", {u"Tin", u"was empty"}, &empty, 0);
  return recorder.Record();
}

// "Gold same" goes from 7 to 7 and is counted as unchanged instead of being listed. An empty old
// value is shown as two quotes to keep it apart from "new".
TEST(DryRunText, ListsEachChangeInWriteOrderThenTheUnchangedCount) {
  EXPECT_EQ(EncodeUtf8(DryRunText(ExampleRecord(), u"/out/ok.txt")),
            "Dry run: nothing written to /out/ok.txt\n"
            "  [Gold] count: 12 -> 15\n"
            "  [Tin] x: new -> -7\n"
            "  [Tin] was empty: \"\" -> 0\n"
            "1 entry unchanged\n");
  // An empty record still gives both the opening line and the count, and zero takes the plural.
  EXPECT_EQ(EncodeUtf8(DryRunText(MergeRecord{}, u"ok.txt")),
            "Dry run: nothing written to ok.txt\n0 entries unchanged\n");
}

// Old and new are compared as text. 007 and 7 are the same number, but the saved file would
// differ, so the entry is listed.
TEST(DryRunText, AValueWrittenDifferentlyIsAChange) {
  const std::u16string padded = u"007";
  MergeRecorder recorder;
  recorder.TotalWritten(u"K", u"v", {u"K", u"v"}, &padded, 7);
  EXPECT_EQ(EncodeUtf8(DryRunText(recorder.Record(), u"ok.txt")),
            "Dry run: nothing written to ok.txt\n  [K] v: 007 -> 7\n0 entries unchanged\n");
}

// The two spellings differ in case on purpose: the output has to use the pair from the result
// file, so that a user can find the entry there.
TEST(DryRunText, NamesTheEntryAsTheSavedResultDoesNotAsTheRecordDoes) {
  const std::u16string one = u"1";
  MergeRecorder recorder;
  recorder.TotalWritten(u"GOLD", u"COUNT", {u"Gold", u"count"}, &one, 15);
  EXPECT_EQ(EncodeUtf8(DryRunText(recorder.Record(), u"ok.txt")),
            "Dry run: nothing written to ok.txt\n  [Gold] count: 1 -> 15\n0 entries unchanged\n");
}

// Within a file the notes run by line number, and the joined case variants form a closing section
// because they belong to no single file.
TEST(ReportText, GroupsByFileInListOrderWithLineAndReason) {
  EXPECT_EQ(EncodeUtf8(ReportText(ExampleRecord())),
            "Report:\n"
            "/in/a.txt\n"
            "  line 1: \"x=1\" comes before the first header: ignored\n"
            "  line 3: [Gold] count: value \"1,000\" is not an integer: counted 0\n"
            "  line 4: [Gold] big: value \"99999999999999999999\" is beyond the 64-bit range: "
            "counted 0\n"
            "  line 5: [Gold] hex: value \"$123456789\" has more than eight significant "
            "hexadecimal digits: counted 0\n"
            "  line 6: \"x=1=2\" has more than one \"=\": skipped\n"
            "  line 7: \"word\" has no \"=\": skipped\n"
            "  line 8: header \"[gold]\" repeats section \"Gold\" of line 2: it and the lines "
            "under it are ignored\n"
            "  line 9: \"y=3\" is under a header that repeats section \"Gold\" of line 2: "
            "ignored\n"
            "/in/none.txt\n"
            "  does not exist: adds nothing\n"
            "/in/dir.txt\n"
            "  is a folder: adds nothing\n"
            "Case variants summed into one entry:\n"
            "  [gold] Count into [Gold] count\n");
}

// The file is recorded but has no notes, which must give the one-line answer instead of an empty
// list under a heading.
TEST(ReportText, SaysSoInOneLineWhenThereIsNothing) {
  MergeRecorder recorder;
  recorder.FileStarted(0, u"/in/a.txt", ListedFileKind::File);
  recorder.FileDone(0, 10);
  const std::u16string text = ReportText(recorder.Record());
  EXPECT_EQ(EncodeUtf8(text),
            "Report: nothing to report, every line counted as its text suggests\n");
}

// Totals can be dropped to save memory when no output needs them. The other tests use the default
// constructor and depend on it keeping them.
TEST(MergeRecorder, KeepsTotalsOnlyWhenAsked) {
  const std::u16string old = u"1";
  for (const bool keep : {true, false}) {
    MergeRecorder recorder(keep);
    recorder.TotalWritten(u"K", u"v", {u"K", u"v"}, &old, 2);
    EXPECT_EQ(recorder.Record().Totals.size(), keep ? 1u : 0u);
  }
}

TEST(MergeRecorder, PutsALateNoteInItsLinesPlace) {
  MergeRecorder recorder;
  recorder.FileStarted(0, u"a.txt", ListedFileKind::File);
  // The lines arrive as 5, 2, 9, 2 and must be stored as 2, 2, 5, 9. The repeated 2 is kept, since
  // one line may earn more than one note.
  for (const std::uint32_t line : {5u, 2u, 9u, 2u}) {
    // The temporary text lives until the end of this statement, so it is valid for the whole call.
    recorder.LineNoted(0, Note(LineNoteKind::BareLine, line, Int64ToText(line)));
  }
  std::vector<std::uint32_t> lines;
  for (const NotedLine& noted : recorder.Record().Files[0].Lines) lines.push_back(noted.Line);
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{2, 2, 5, 9}));
}

// Builds JSON twice from one record, first with no options set and then with both, to show which
// fields depend on them.
TEST(MergeJson, CarriesTheTotalsAndWhatWasAskedFor) {
  const MergeRecord record = ExampleRecord();
  const auto plain = test::ParseJson(EncodeUtf8(MergeJson(record, u"/out/ok.txt", {})));
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)[u"result"].String, u"/out/ok.txt");
  EXPECT_TRUE((*plain)[u"saved"].Bool);
  // Fields that were not asked for are absent, not empty, so a reader can tell "not requested"
  // from "nothing found".
  EXPECT_FALSE(plain->Has(u"changes"));
  EXPECT_FALSE(plain->Has(u"unchanged"));
  EXPECT_FALSE(plain->Has(u"report"));
  const test::JsonValue& totals = (*plain)[u"totals"];
  // Stops the test here if the count is wrong, before the indexing below goes past the end. Four
  // totals are expected because the unchanged one is included.
  ASSERT_EQ(totals.Items.size(), 4u);
  EXPECT_EQ(totals[0][u"section"].String, u"Gold");
  EXPECT_EQ(totals[0][u"key"].String, u"count");
  EXPECT_EQ(totals[0][u"total"].Integer, 15);
  EXPECT_EQ(totals[2][u"section"].String, u"Tin");
  EXPECT_EQ(totals[2][u"total"].Integer, -7);

  const auto full = test::ParseJson(EncodeUtf8(MergeJson(record, u"/out/ok.txt", {true, true})));
  ASSERT_TRUE(full);
  EXPECT_FALSE((*full)[u"saved"].Bool);
  const test::JsonValue& changes = (*full)[u"changes"];
  // One fewer than the totals: the unchanged entry is left to the "unchanged" count.
  ASSERT_EQ(changes.Items.size(), 3u);
  // The old value is a string because a result file may hold text that is no integer, while the
  // new one is a computed number.
  EXPECT_EQ(changes[0][u"old"].String, u"12");
  EXPECT_EQ(changes[0][u"new"].Integer, 15);
  EXPECT_EQ(changes[1][u"key"].String, u"x");
  // Null marks a new entry, and the empty string checked next marks an entry that had no value.
  EXPECT_EQ(changes[1][u"old"].Kind, test::JsonValue::Type::Null);
  EXPECT_EQ(changes[2][u"old"].String, u"");
  EXPECT_EQ((*full)[u"unchanged"].Integer, 1);

  const test::JsonValue& report = (*full)[u"report"];
  // The eight notes of a.txt come first, then the missing file and the folder, then the joined
  // records. The indexes used below, up to 10, rest on this order.
  std::vector<std::u16string> reasons;
  for (const test::JsonValue& item : report.Items) reasons.push_back(item[u"reason"].String);
  EXPECT_EQ(reasons,
            (std::vector<std::u16string>{
                u"before-first-header", u"value-not-integer", u"value-beyond-64-bit",
                u"value-beyond-8-hex-digits", u"several-equals", u"bare-line", u"repeated-header",
                u"under-repeated-header", u"missing", u"folder", u"case-variants-joined"}));
  EXPECT_EQ(report[0][u"file"].String, u"/in/a.txt");
  EXPECT_EQ(report[0][u"line"].Integer, 1);
  EXPECT_EQ(report[0][u"text"].String, u"x=1");
  EXPECT_EQ(report[1][u"text"].String, u"1,000");
  EXPECT_EQ(report[1][u"section"].String, u"Gold");
  EXPECT_EQ(report[1][u"key"].String, u"count");
  EXPECT_EQ(report[6][u"first_header_line"].Integer, 2);
  EXPECT_EQ(report[7][u"section"].String, u"Gold");
  EXPECT_EQ(report[8][u"file"].String, u"/in/none.txt");
  // A missing file has no line to point to, so the field is left out.
  EXPECT_FALSE(report[8].Has(u"line"));
  // The plain fields name the record that was absorbed and the "into" fields the one that received
  // it.
  EXPECT_EQ(report[10][u"section"].String, u"gold");
  EXPECT_EQ(report[10][u"key"].String, u"Count");
  EXPECT_EQ(report[10][u"into_section"].String, u"Gold");
  EXPECT_EQ(report[10][u"into_key"].String, u"count");
}

}  // namespace
}  // namespace tarnwick
