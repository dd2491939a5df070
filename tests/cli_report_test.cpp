// Runs the built tarnwick-merge with --report: what it says about listed
// files that add nothing, case variants summed into one entry and every input
// line that did not count the way its text suggests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "tests/cli_support.h"
#include "tests/json_parse.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::CliFolder;
using test::kStart;
using test::kSuccess;
using test::Outcome;

// The merge tells its observer of noted lines only from the one-pass parser
// on; until that lands, the tests of line reasons are skipped. Set to true
// with it.
constexpr bool kMergeNotesLines = true;
// Works only straight inside a test body, because GTEST_SKIP returns from the function it stands
// in. The caller's semicolon ends the statement. It goes first in a test, so that a skipped test
// neither writes files nor runs the program.
#define SKIP_UNTIL_THE_MERGE_NOTES_LINES()                  \
  if (!kMergeNotesLines)                                    \
  GTEST_SKIP() << "the merge does not note lines yet (the " \
                  "one-pass parser brings LineNoted)"

// What a run prints after its log lines.
std::string AfterLog(const std::string& out, const std::string& okPath) {
  // The full result path is part of the text searched for, so the match ends exactly where the
  // report begins.
  const std::string success = kSuccess + okPath + "\n";
  const std::size_t end = out.find(success);
  // Without a success line the whole output comes back behind a marker. The caller's comparison
  // then fails and shows what the program printed instead.
  return end == std::string::npos ? "(no success line) " + out : out.substr(end + success.size());
}

// The two problem paths stand between and after the good files, and the report names them in
// argument order. Both good files still count: "[gold] Count" of b.txt joins "[Gold] count" of
// a.txt, whose spelling came first and is the one kept. A folder is told from a file by what it
// is, since dir.txt has a file's name.
TEST_F(CliFolder, ReportNamesFilesThatAddNothingAndCaseVariants) {
  Write("a.txt", "[Gold]\r\ncount=12\r\n");
  Write("b.txt", "[gold]\r\nCount=3\r\n");
  fs::create_directory(dir_.Path() / "dir.txt");
  const Outcome outcome = Run({u"a.txt", u"none.txt", u"b.txt", u"dir.txt", u"--report"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out.substr(0, kStart.size()), kStart) << "the log lines come first";
  EXPECT_EQ(AfterLog(outcome.Out, Full("ok.txt")),
            "Report:\n" + Full("none.txt") + "\n  does not exist: adds nothing\n" +
                Full("dir.txt") + "\n  is a folder: adds nothing\n" +
                "Case variants summed into one entry:\n  [gold] Count into [Gold] count\n");
}

// With nothing to tell, the heading and the message share one line, so a reader can tell a clean
// result from a report that was not asked for.
TEST_F(CliFolder, ReportOfNothingIsOneLine) {
  Write("a.txt", "[Gold]\r\ncount=12\r\n");
  const Outcome outcome = Run({u"--report", u"a.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(AfterLog(outcome.Out, Full("ok.txt")),
            "Report: nothing to report, every line counted as its text suggests\n");
}

// AfterLog needs the success line here too, so a dry run prints it although it writes nothing. The
// list of changes comes next and the report last.
TEST_F(CliFolder, ReportAfterTheDryRun) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  const Outcome outcome = Run({u"--report", u"--dry-run", u"a.txt", u"none.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(AfterLog(outcome.Out, Full("ok.txt")),
            "Dry run: nothing written to " + Full("ok.txt") +
                "\n  [K] v: new -> 1\n0 entries unchanged\nReport:\n" + Full("none.txt") +
                "\n  does not exist: adds nothing\n");
  // The folder still holds just the input, which proves that ok.txt was not made.
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

// Every reason in one input; the report must not move a byte of the result.
const char kEveryReason[] =
    "x=0\r\n"
    "[Gold]\r\n"
    "count=1,000\r\n"
    "big=99999999999999999999\r\n"
    "hex=$123456789\r\n"
    "x=1=2\r\n"
    "word\r\n"
    "ok=5\r\n"
    "[gold]\r\n"
    "ok=6\r\n";

// Runs the same two inputs without and with the report, then compares the result files byte for
// byte. The second input adds a differently cased section and key, so summed case variants are
// covered along with the line reasons.
TEST_F(CliFolder, ReportNeverChangesATotal) {
  Write("a.txt", kEveryReason);
  Write("b.txt", "[gold]\r\nOK=2\r\n");
  const Outcome plain = Run({u"a.txt", u"b.txt"});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  const std::string written = Read("ok.txt");
  // Both runs must start from the same folder. With the first result gone, the second read can
  // only see what the reporting run wrote.
  fs::remove(dir_.Path() / "ok.txt");
  const Outcome reported = Run({u"--report", u"a.txt", u"b.txt"});
  ASSERT_EQ(reported.Status, 0) << reported.Err;
  EXPECT_EQ(Read("ok.txt"), written);
  // The plain output must be a prefix of the reported one: the report is added at the end and
  // alters no log line.
  EXPECT_EQ(reported.Out.substr(0, plain.Out.size()), plain.Out);
}

// One row of the table below: a small input and the exact report text expected under its file
// name.
struct ReasonCase {
  std::string Name;
  std::string Input;  // the bytes of in.txt
  std::string Lines;  // the report's lines for it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReasonCase. A failure then shows the row's name instead of its raw bytes.
void PrintTo(const ReasonCase& row, std::ostream* out) { *out << row.Name; }

// CliFolder already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class CliReportReason : public CliFolder, public testing::WithParamInterface<ReasonCase> {};

// The comparison covers everything after the success line, so an extra reason fails the test just
// as a missing one does.
TEST_P(CliReportReason, GivesTheLineNumberAndReason) {
  SKIP_UNTIL_THE_MERGE_NOTES_LINES();
  Write("in.txt", GetParam().Input);
  const Outcome outcome = Run({u"--report", u"in.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(AfterLog(outcome.Out, Full("ok.txt")),
            "Report:\n" + Full("in.txt") + "\n" + GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliReportReason,
    testing::Values(
        ReasonCase{"ValueNotAnInteger", "[K]\r\nv=12 ;note\r\n",
                   "  line 2: [K] v: value \"12 ;note\" is not an integer: counted 0\n"},
        ReasonCase{"DecimalBeyond64Bits", "[K]\nv=9223372036854775808\n",
                   "  line 2: [K] v: value \"9223372036854775808\" is beyond the 64-bit range: "
                   "counted 0\n"},
        ReasonCase{"HexadecimalBeyondEightDigits", "[K]\rv=$100000000\r",
                   "  line 2: [K] v: value \"$100000000\" has more than eight significant "
                   "hexadecimal digits: counted 0\n"},
        ReasonCase{"SeveralEquals", "[K]\r\n\r\nx=1=2\r\n",
                   "  line 3: \"x=1=2\" has more than one \"=\": skipped\n"},
        ReasonCase{"BareLine", "[K]\n;note\nword\n", "  line 3: \"word\" has no \"=\": skipped\n"},
        ReasonCase{"BeforeFirstHeader", "x=1\r\n[K]\r\nv=1\r\n",
                   "  line 1: \"x=1\" comes before the first header: ignored\n"},
        ReasonCase{"RepeatedHeaderAndTheLinesUnderIt", "[K]\r\nv=1\r\n[k]\r\nv=2\r\n",
                   "  line 3: header \"[k]\" repeats section \"K\" of line 1: it and the lines "
                   "under it are ignored\n"
                   "  line 4: \"v=2\" is under a header that repeats section \"K\" of line 1: "
                   "ignored\n"},
        // CR LF, a lone CR and a lone LF each end one line.
        ReasonCase{"MixedLineEnds", "\r\n\r\r\n\n[K]\rv=x\n",
                   "  line 6: [K] v: value \"x\" is not an integer: counted 0\n"}),
    test::RowName());

TEST_F(CliFolder, JsonReportCarriesEveryItem) {
  SKIP_UNTIL_THE_MERGE_NOTES_LINES();
  Write("a.txt", kEveryReason);
  const Outcome outcome = Run({u"--report", u"--format", u"json", u"a.txt", u"none.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  // The whole of standard output must parse as one JSON value, so no log lines may stand around it
  // in this format.
  const auto json = test::ParseJson(outcome.Out);
  ASSERT_TRUE(json) << outcome.Out;
  // This refers into the parsed value, so json must outlive it.
  const test::JsonValue& report = (*json)[u"report"];
  std::vector<std::u16string> reasons;
  std::vector<std::int64_t> lines;
  for (const test::JsonValue& item : report.Items) {
    reasons.push_back(item[u"reason"].String);
    // The item for the missing file has no line, which is why nine reasons go with eight line
    // numbers.
    if (item.Has(u"line")) lines.push_back(item[u"line"].Integer);
  }
  EXPECT_EQ(reasons, (std::vector<std::u16string>{
                         u"before-first-header", u"value-not-integer", u"value-beyond-64-bit",
                         u"value-beyond-8-hex-digits", u"several-equals", u"bare-line",
                         u"repeated-header", u"under-repeated-header", u"missing"}));
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 3, 4, 5, 6, 7, 9, 10}));
  EXPECT_EQ(report[1][u"file"].String, DecodeUtf8Lenient(Full("a.txt")));
  EXPECT_EQ(report[1][u"section"].String, u"Gold");
  EXPECT_EQ(report[1][u"key"].String, u"count");
  EXPECT_EQ(report[1][u"text"].String, u"1,000");
  EXPECT_EQ(report[6][u"first_header_line"].Integer, 2);
  EXPECT_EQ(report[8][u"file"].String, DecodeUtf8Lenient(Full("none.txt")));
}

}  // namespace
}  // namespace tarnwick
