// Runs the built tarnwick-merge in a scratch folder and checks what it prints
// and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::CliFolder;
using test::kStart;
using test::kSuccess;
using test::NewFileMark;
using test::Outcome;

// The shared key is summed, 12 + 3 = 15, while the section found only in b.txt is carried over
// with its negative value. Each section in the result ends with a blank line, the last one
// included.
TEST_F(CliFolder, OverviewWorkedExampleInAnEmptyFolder) {
  Write("a.txt", "[Gold]\r\ncount=12\r\n");
  Write("b.txt", "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n");
  const Outcome outcome = Run({u"a.txt", u"b.txt"});
  EXPECT_EQ(outcome.Status, 0);
  // The log names the inputs in argument order, between the start line and the success line.
  EXPECT_EQ(outcome.Out, kStart + Full("a.txt") + "\n" + Full("b.txt") + "\n" + kSuccess +
                             Full("ok.txt") + "\n");
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(Read("ok.txt"), NewFileMark() + "[Gold]\r\ncount=15\r\n\r\n[Tin]\r\nx=-7\r\n\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "ok.txt"}));
}

// The listing at the end shows the folder "out" but no ok.txt, so the option replaces the default
// result instead of adding a second one.
TEST_F(CliFolder, OptionOWritesTheNamedResultFileInstead) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  fs::create_directory(dir_.Path() / "out");
  // The platform's own separator is used because the same text must match the path in the success
  // line.
  const std::u16string output = u"out" + std::u16string(1, platform::PathSeparator()) + u"r.txt";
  const Outcome outcome = Run({u"-o", output, u"a.txt"});
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_EQ(outcome.Out,
            kStart + Full("a.txt") + "\n" + kSuccess + Full(EncodeUtf8(output)) + "\n");
  EXPECT_EQ(Read(EncodeUtf8(output)), NewFileMark() + "[K]\r\nv=1\r\n\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "out"}));
}

// The file name begins with a dash, so without the "--" before it, it would look like an option.
TEST_F(CliFolder, DoubleDashEndsTheOptions) {
  Write("-v.txt", "[K]\r\nv=2\r\n");
  const Outcome outcome = Run({u"--", u"-v.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(Read("ok.txt"), NewFileMark() + "[K]\r\nv=2\r\n\r\n");
}

// The good file comes first, so the failure strikes after one input has been read. The earlier
// result must survive, and the log stops after the bad file's name with no success line.
TEST_F(CliFolder, IllFormedInputFailsWithExitOneAndLeavesOkTxt) {
  Write("ok.txt", "[K]\r\nv=5\r\n");
  Write("a.txt", "[K]\r\nv=1\r\n");
  // The offset in the message counts from zero and includes the mark: 3 bytes of mark, 3 of "[K]"
  // and 2 of CR LF make 8, "v=" takes 8 and 9, and FF is at 10.
  Write("bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xFF\r\n");
  const Outcome outcome = Run({u"a.txt", u"bad.txt"});
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(outcome.Out, kStart + Full("a.txt") + "\n" + Full("bad.txt") + "\n");
  EXPECT_EQ(outcome.Err,
            "No mapping for the Unicode character exists in the target multi-byte code page.\n"
            "In file \"" +
                Full("bad.txt") + "\", line 2, byte offset 10: ill-formed UTF-8 sequence FF\n");
  EXPECT_EQ(Read("ok.txt"), "[K]\r\nv=5\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "bad.txt", "ok.txt"}));
}

// The failure comes when the result is to be written, after the input was merged. The old bytes
// must stay, and the listing shows that no temporary file is left beside them.
TEST_F(CliFolder, ReadOnlyResultFailsWithExitOneAndLeavesIt) {
  Write("ok.txt", "[K]\r\nv=5\r\n");
  Write("a.txt", "[K]\r\nv=1\r\n");
  // All three write bits are removed, so neither owner, group nor others may write the file.
  fs::permissions(dir_.Path() / "ok.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const Outcome outcome = Run({u"a.txt"});
  EXPECT_EQ(outcome.Status, 1);
  // The reason is taken from the platform layer, because its wording differs between systems.
  EXPECT_EQ(outcome.Err, "Cannot create file \"" + Full("ok.txt") + "\". " +
                             EncodeUtf8(platform::ErrorText(platform::AccessDeniedCode())) + ".\n");
  EXPECT_EQ(Read("ok.txt"), "[K]\r\nv=5\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "ok.txt"}));
}

// One command line with its exit status and the beginnings of both output streams. An empty
// beginning matches whatever the stream holds.
struct OptionCase {
  const char* Name;
  std::vector<std::u16string> Args;
  int Status;
  const char* OutStart;  // what standard output begins with
  const char* ErrStart;  // what standard error begins with
};

// Prints the row's name in failure messages, in place of a dump of the struct.
void PrintTo(const OptionCase& row, std::ostream* out) { *out << row.Name; }

class CliOptions : public CliFolder, public testing::WithParamInterface<OptionCase> {};

TEST_P(CliOptions, PrintAndExitWithoutMerging) {
  const OptionCase& c = GetParam();
  Write("a.txt", "[K]\r\nv=1\r\n");
  const Outcome outcome = Run(c.Args);
  EXPECT_EQ(outcome.Status, c.Status);
  // Only as much output as the expected text is long gets compared, so the rest of the usage text
  // can change without touching the table.
  EXPECT_EQ(outcome.Out.substr(0, std::string(c.OutStart).size()), c.OutStart) << outcome.Out;
  EXPECT_EQ(outcome.Err.substr(0, std::string(c.ErrStart).size()), c.ErrStart) << outcome.Err;
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"}) << "no result file is written";
}

// Usage errors exit with 2, apart from the 1 of a failed merge, while the version and help
// requests exit with 0. The NoFile row shows that a.txt is not picked up from the folder unasked.
// Row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Usage, CliOptions,
    testing::Values(
        OptionCase{"Version", {u"--version"}, 0, "tarnwick-merge 1.0.0\n", ""},
        OptionCase{"Help", {u"--help"}, 0, "usage: tarnwick-merge [-o OUTPUT] FILE...\n", ""},
        OptionCase{"UnknownOption",
                   {u"-x", u"a.txt"},
                   2,
                   "",
                   "tarnwick-merge: unknown option \"-x\"\nusage: tarnwick-merge"},
        OptionCase{"NoFile", {}, 2, "", "tarnwick-merge: no file given\nusage: tarnwick-merge"},
        OptionCase{"OptionOWithoutName",
                   {u"a.txt", u"-o"},
                   2,
                   "",
                   "tarnwick-merge: option -o needs a file name\n"}),
    [](const testing::TestParamInfo<OptionCase>& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace tarnwick
