// A failed run of tarnwick-merge names the file it failed on and, for bytes
// that do not decode, their line and byte offset: after the message in text,
// in one JSON document with --format json.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/cli_support.h"
#include "tests/json_parse.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::CliFolder;
using test::kStart;
using test::Outcome;

// Runs the merge program on inputs it must refuse and checks the exit status, standard output,
// standard error and the files left behind. The parameterised fixture lays out two good files
// around one failing file and hands the argument list to two tests, one for the text form of the
// error and one for the JSON form. Both read the same row, so the two forms are held to the same
// line, offset and bytes. Two further tests cover failures that have no position in a file: an
// input that cannot be opened and a result that cannot be created.
constexpr std::string_view kNoMapping =
    "No mapping for the Unicode character exists in the target multi-byte code page.";

// Line counts from 1 and Byte from 0, with the mark at the start of the file included in the
// offset.
struct LoadCase {
  const char* Name;
  const char* File;  // the file that fails: "bad.txt", or the result "ok.txt"
  std::string Bytes;
  std::int64_t Line;
  std::int64_t Byte;
  const char* Hex;
  const char* What;  // the text before the bytes
};

// The test library finds this by argument lookup, so it has to stay in the namespace of LoadCase.
// It keeps raw, undecodable bytes out of the test listing.
void PrintTo(const LoadCase& row, std::ostream* out) { *out << row.Name; }

constexpr const char* kIllFormed = "ill-formed UTF-8 sequence ";

class CliFailedLoad : public CliFolder, public testing::WithParamInterface<LoadCase> {
 protected:
  // Runs before each test. In the row for ok.txt the result file already exists when the program
  // starts, so the failure comes from reading the old result.
  void SetUp() override {
    Write("a.txt", "[K]\r\nv=1\r\n");
    Write("z.txt", "[K]\r\nv=2\r\n");
    Write(GetParam().File, GetParam().Bytes);
  }
  // The good file before the failing one and after it, which is never read.
  std::vector<std::u16string> Args() const {
    const std::u16string file = DecodeUtf8Lenient(GetParam().File);
    // The result file is not passed as an input. The program opens it by itself, because ok.txt is
    // where it writes when no output is named.
    if (file == u"ok.txt") return {u"a.txt", u"z.txt"};
    return {u"a.txt", file, u"z.txt"};
  }
};

TEST_P(CliFailedLoad, NamesTheFileLineAndByteAfterTheMessage) {
  const LoadCase& c = GetParam();
  const Outcome outcome = Run(Args());
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(outcome.Err, std::string(kNoMapping) + "\nIn file \"" + Full(c.File) + "\", line " +
                             std::to_string(c.Line) + ", byte offset " + std::to_string(c.Byte) +
                             ": " + c.What + c.Hex + "\n");
  // Standard output may hold log lines written before the failure, so the check looks for this
  // byte run instead of asking for empty output.
  EXPECT_EQ(outcome.Out.find("\xE5\x90\x88\xE5\xB9\xB6\xE6\x88\x90"), std::string::npos)
      << "no success line";
  // A failed run must not rewrite the file it could not decode, which matters most when that file
  // is the old result.
  EXPECT_EQ(Read(c.File), c.Bytes);
  // With a bad input no ok.txt may appear. The row for ok.txt is left out because there the file
  // was put in place by SetUp.
  if (std::string(c.File) != "ok.txt") {
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "bad.txt", "z.txt"}));
  }
}

TEST_P(CliFailedLoad, InJsonIsOneDocumentOnStandardError) {
  const LoadCase& c = GetParam();
  std::vector<std::u16string> args{u"--format=json"};
  for (const std::u16string& arg : Args()) args.push_back(arg);
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.Status, 1);
  // In JSON form the log lines are gone too, so a script finds the whole outcome in the one
  // document on standard error.
  EXPECT_EQ(outcome.Out, "");
  const auto json = test::ParseJson(outcome.Err);
  ASSERT_TRUE(json) << outcome.Err;
  EXPECT_EQ((*json)[u"error"].String, DecodeUtf8Lenient(kNoMapping));
  EXPECT_EQ((*json)[u"file"].String, DecodeUtf8Lenient(Full(c.File)));
  EXPECT_EQ((*json)[u"line"].Integer, c.Line);
  EXPECT_EQ((*json)[u"byte"].Integer, c.Byte);
  // The field holds the hexadecimal bytes alone; the descriptive words of the text form are not
  // part of it.
  EXPECT_EQ((*json)[u"bytes"].String, DecodeUtf8Lenient(c.Hex));
  EXPECT_EQ(Read(c.File), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailedLoad,
    testing::Values(LoadCase{"InTheFirstLine", "bad.txt", "\xEF\xBB\xBF[K\xFF]\r\nv=1\r\n", 1, 5,
                             "FF", kIllFormed},
                    LoadCase{"InTheLastLine", "bad.txt", "\xEF\xBB\xBF[K]\r\nv=1\r\nw=\xE6\x96", 3,
                             15, "E6 96", kIllFormed},
                    LoadCase{"AfterACr", "bad.txt", "\xEF\xBB\xBF[K]\rv=1\r\rw=\xC3\r\n", 4, 14,
                             "C3", kIllFormed},
                    LoadCase{"OverlongSequence", "bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xE0\x80\xAF\r\n",
                             2, 10, "E0", kIllFormed},
                    LoadCase{"LoneContinuationByte", "bad.txt", "\xEF\xBB\xBF[K]\nv=1\n\x80=2\n", 3,
                             11, "80", kIllFormed},
                    LoadCase{"SurrogateInUtf8", "bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xED\xA0\x80\r\n",
                             2, 10, "ED", kIllFormed},
                    LoadCase{"OneByteAfterTheUtf16Mark", "bad.txt",
                             "\xFF\xFE"
                             "A",
                             1, 2, "41", "lone byte after the UTF-16 mark "},
                    LoadCase{"InTheResultFile", "ok.txt", "\xEF\xBB\xBF[K]\r\nv=\xFF\r\n", 2, 10,
                             "FF", kIllFormed}),
    test::RowName());

// A listed file that exists but cannot be opened: the system's text is in the
// message, and the extra line names the file alone.
TEST_F(CliFolder, AFileThatCannotBeOpenedIsNamedAlone) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  Write("locked.txt", "[K]\r\nv=2\r\n");
  const std::u16string locked = dir_.File(u"locked.txt");
#ifdef _WIN32
  // Held open without sharing, which no other opener gets past.
  HANDLE holder = CreateFileW(test::PathOf(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without the handle the file would open normally and the failures further down would be
  // misleading.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const platform::ErrorCode refusal = ERROR_SHARING_VIOLATION;
  // Both platforms define run with the same signature, so the checks after the conditional block
  // are shared.
  const auto run = [&](const std::vector<std::u16string>& args) { return Run(args); };
#else
  // Root opens any file: the program runs as nobody, and the file grants no one anything.
  fs::permissions(test::PathOf(locked), fs::perms::none);
  const platform::ErrorCode refusal = platform::AccessDeniedCode();
  // The output files go to the capture folder, so they stay out of the folder listing compared at
  // the end.
  test::ProgramSetup setup{.WorkDir = dir_.Path(),
                           .Out = capture_.Path() / "out.txt",
                           .Err = capture_.Path() / "err.txt"};
  // This has to come before the runs: a root process would open the file in spite of its
  // permissions.
  if (!test::RunsUnprivileged(setup)) GTEST_SKIP() << "this system has no user nobody";
  const auto run = [&](const std::vector<std::u16string>& args) {
    Outcome outcome;
    outcome.Status = test::RunMergeProgram(args, setup);
    outcome.Out = test::WithoutCr(test::ReadBytes(setup.Out));
    outcome.Err = test::WithoutCr(test::ReadBytes(setup.Err));
    return outcome;
  };
#endif
  // The message carries no line end, since the JSON field must equal it exactly while the text
  // form adds its own.
  const std::string message = "Cannot open file \"" + Full("locked.txt") + "\". " +
                              EncodeUtf8(platform::ErrorText(refusal)) + ".";
  // Both runs must happen while the file is still locked, so their outcomes are stored and
  // examined later.
  const Outcome text = run({u"a.txt", u"locked.txt"});
  const Outcome json = run({u"--format", u"json", u"a.txt", u"locked.txt"});
#ifdef _WIN32
  // Released before the assertions, because a failing ASSERT leaves the function at once and would
  // skip it.
  CloseHandle(holder);
#endif
  EXPECT_EQ(text.Status, 1);
  // The locked file is listed as well: its log line comes before the attempt to open it. No
  // success line follows.
  EXPECT_EQ(text.Out, kStart + Full("a.txt") + "\n" + Full("locked.txt") + "\n");
  EXPECT_EQ(text.Err, message + "\nIn file \"" + Full("locked.txt") + "\"\n");
  EXPECT_EQ(json.Status, 1);
  const auto document = test::ParseJson(json.Err);
  ASSERT_TRUE(document) << json.Err;
  EXPECT_EQ((*document)[u"error"].String, DecodeUtf8Lenient(message));
  EXPECT_EQ((*document)[u"file"].String, locked);
  // Nothing was decoded, so there is no position, and the fields are absent instead of zero.
  EXPECT_FALSE(document->Has(u"line"));
  EXPECT_FALSE(document->Has(u"byte"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "locked.txt"}));
}

// A failure that is no load names no file: the message alone, in text and JSON.
TEST_F(CliFolder, AFailedSaveNamesNoLoad) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  // The folder "missing" was not created, so the input loads and the run fails when it comes to
  // the output.
  const Outcome text = Run({u"-o", u"missing/ok.txt", u"a.txt"});
  const Outcome json = Run({u"--format", u"json", u"-o", u"missing/ok.txt", u"a.txt"});
  EXPECT_EQ(text.Status, 1);
  ASSERT_NE(text.Err.find("Cannot create file"), std::string::npos) << text.Err;
  // The first line end is also the last character. Empty text would pass this comparison, as both
  // sides wrap to the same value, but the assertion above has ruled that out.
  EXPECT_EQ(text.Err.find('\n'), text.Err.size() - 1) << "one line";
  EXPECT_EQ(json.Status, 1);
  const auto document = test::ParseJson(json.Err);
  ASSERT_TRUE(document) << json.Err;
  EXPECT_EQ(EncodeUtf8((*document)[u"error"].String) + "\n", text.Err);
  // Naming a.txt here would send the user to a file that was read without trouble.
  EXPECT_FALSE(document->Has(u"file"));
}

}  // namespace
}  // namespace tarnwick
