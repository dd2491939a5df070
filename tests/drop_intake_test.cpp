/*
 * Checks the way from dropped paths to a written result, first the text rules, then whole drops.
 * The extension, comparison, list and output path rules work on path text alone and take their
 * path rules as an argument, so Windows and POSIX paths are both checked on any platform. The
 * DropFolder tests then merge real files in a scratch folder and compare the log lines and the
 * result's bytes. The log grows over the drops of one test, so a test with two drops sees the
 * lines of both.
 */
#include "app/drop_intake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Written as code points so that the check does not lean on the source's own literal.
const std::u16string kStartLine = u"\u5F00\u59CB\u5408\u5E76\u6587\u672C\u6570\u636E...";
// Only the start of the line; the tests append the result's path to it.
const std::u16string kSuccessLine = u"\u5408\u5E76\u6210\u529F\uFF1A";

// Extension is the exact text expected, letter case kept, so ".TXT" is both returned unchanged and
// accepted.
struct ExtensionCase {
  const char* Path;  // UTF-8
  const char* Extension;
  bool Accepted;
};

void CheckExtensions(const std::vector<ExtensionCase>& cases, const PathRules& rules) {
  for (const ExtensionCase& c : cases) {
    const std::u16string path = DecodeUtf8Lenient(c.Path);
    EXPECT_EQ(EncodeUtf8(ExtensionOf(path, rules)), c.Extension) << c.Path;
    EXPECT_EQ(SameTextAsciiCase(ExtensionOf(path, rules), u".txt"), c.Accepted) << c.Path;
  }
}

// All rows fit one rule: the extension runs from the last dot to the end, unless a backslash or a
// colon comes after that dot. So "a.txt:s" has none, while "C:\in.d/readme" gives ".d/readme",
// because the slash does not count here. Full-width letters are kept but do not match ".txt".
TEST(ExtensionRule, WindowsExamples) {
  CheckExtensions(
      {
          {"C:\\in\\a.txt", ".txt", true},
          {"C:\\in\\B.TXT", ".TXT", true},
          {"C:\\in\\c.Txt", ".Txt", true},
          {"C:\\in\\a.txt.bak", ".bak", false},
          {"C:\\in\\readme", "", false},
          {"C:\\dir.txt\\readme", "", false},
          {"C:\\in\\a.txt:s", "", false},
          {"C:\\in\\a.", ".", false},
          {"C:\\in\\.txt", ".txt", true},
          {"C:\\in\\a.\xEF\xBD\x94\xEF\xBD\x98\xEF\xBD\x94",
           ".\xEF\xBD\x94\xEF\xBD\x98\xEF\xBD\x94", false},
          {"C:\\in\\data.txt", ".txt", true},
          {"C:\\in.d/readme", ".d/readme", false},
          {"a.txt", ".txt", true},
          {"", "", false},
      },
      WindowsPathRules());
}

// Here only the slash ends the search for a dot. The colon and the backslash are ordinary
// characters, so "/in/a.txt:s" has the extension ".txt:s" and is refused, and "/in/dir\a.txt" is
// accepted.
TEST(ExtensionRule, PosixExamples) {
  CheckExtensions(
      {
          {"/in/a.txt", ".txt", true},
          {"/in/B.TXT", ".TXT", true},
          {"/in/c.Txt", ".Txt", true},
          {"/in/a.txt.bak", ".bak", false},
          {"/in/readme", "", false},
          {"/dir.txt/readme", "", false},
          {"/in/a.txt:s", ".txt:s", false},
          {"/in/a.", ".", false},
          {"/in/.txt", ".txt", true},
          {"/in/a.\xEF\xBD\x94\xEF\xBD\x98\xEF\xBD\x94", ".\xEF\xBD\x94\xEF\xBD\x98\xEF\xBD\x94",
           false},
          {"/in/data.txt", ".txt", true},
          {"/in.d\\readme", ".d\\readme", false},
          {"/in/dir\\a.txt", ".txt", true},
          {"", "", false},
      },
      PosixPathRules());
}

TEST(ExtensionRule, NativeRulesAreThePlatformsOwn) {
  const PathRules rules = NativePathRules();
  EXPECT_EQ(rules.Separator, platform::PathSeparator());
  EXPECT_EQ(rules.Delimiters, platform::PathDelimiters());
}

TEST(ComparisonRule, FoldsOnlyTheAsciiLetters) {
  struct Case {
    std::u16string A;
    std::u16string B;
    bool Equal;
  };
  // The unequal rows catch folds that are too wide. "[" and "{", like "@" and "`", differ only by
  // 0x20, as a letter's two cases do, but are no letters. U+FF54 and U+0141 have the low bytes
  // 0x54 "T" and 0x41 "A", so a comparison cut to one byte would match them. The rows with a zero
  // inside give their length, since a plain literal would end there, and the second differs only
  // after the zero.
  const std::vector<Case> cases = {
      {u".txt", u".TXT", true},
      {u".tXt", u".TxT", true},
      {u"", u"", true},
      {u".txt", u".txt ", false},
      {u".txt", u".tx", false},
      {u"\u00E9", u"\u00C9", false},
      {u"[", u"{", false},
      {u"@", u"`", false},
      {u"\uFF54", u"T", false},
      {u"z", u"Z", true},
      {std::u16string(u"a\0b", 3), std::u16string(u"A\0B", 3), true},
      {std::u16string(u"a\0b", 3), std::u16string(u"A\0c", 3), false},
      {u"a", u"\u0141", false},
  };
  // Both orders are tried, as the rule must be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(SameTextAsciiCase(c.A, c.B), c.Equal) << EncodeUtf8(c.A) << " / " << EncodeUtf8(c.B);
    EXPECT_EQ(SameTextAsciiCase(c.B, c.A), c.Equal) << EncodeUtf8(c.B) << " / " << EncodeUtf8(c.A);
  }
}

TEST(DropFileList, KeepsTheTxtPathsInDropOrderDuplicatesIncluded) {
  // The folder "dir.txt" does not make "readme" a text file, and the second "/in/a.txt" stays in
  // its own place.
  const std::vector<std::u16string> dropped{u"/in/a.txt", u"/in/b.ini", u"/in/C.TXT",
                                            u"/dir.txt/readme", u"/in/a.txt"};
  EXPECT_EQ(FileListOf(dropped, PosixPathRules()),
            (std::vector<std::u16string>{u"/in/a.txt", u"/in/C.TXT", u"/in/a.txt"}));
  EXPECT_EQ(FileListOf({u"C:\\in\\a.txt:s", u"C:\\in\\d.Txt"}, WindowsPathRules()),
            std::vector<std::u16string>{u"C:\\in\\d.Txt"});
  EXPECT_TRUE(FileListOf({}, PosixPathRules()).empty());
}

// The separator is added even when the directory already ends in one, as a root does: "/" gives
// "//ok.txt".
TEST(OutputPath, JoinsTheDirectoryAndOkTxtPlainly) {
  EXPECT_EQ(OutputPathFor(u"C:\\work", WindowsPathRules()), u"C:\\work\\ok.txt");
  EXPECT_EQ(OutputPathFor(u"C:\\", WindowsPathRules()), u"C:\\\\ok.txt");
  EXPECT_EQ(OutputPathFor(u"/home/u", PosixPathRules()), u"/home/u/ok.txt");
  EXPECT_EQ(OutputPathFor(u"/", PosixPathRules()), u"//ok.txt");
}

// A folder to drop files from, with the log of every drop.
class DropFolder : public testing::Test {
 protected:
  std::u16string File(std::string_view name) const { return dir_.File(DecodeUtf8Lenient(name)); }
  void Write(std::string_view name, std::string_view bytes) const {
    test::WriteBytes(test::PathOf(File(name)), bytes);
  }
  std::u16string Result() const { return File("ok.txt"); }
  std::string ResultBytes() const { return test::ReadBytes(test::PathOf(Result())); }

  // Lines are stored as they come, so those logged before a failure are still in log_ after
  // RunDrop throws.
  void Drop(const std::vector<std::u16string>& paths) {
    RunDrop(paths, Result(), NativePathRules(),
            [this](const std::u16string& line) { log_.push_back(line); });
  }

  ScratchDir dir_;
  // With a default code page other than UTF-8, a new result starts with no mark, so the expected
  // bytes below begin directly with "[K]".
  test::CodePageScope codePage_{1252};
  std::vector<std::u16string> log_;
};

// The sum is 1 + 2 = 3; with b.ini counted it would be 13.
TEST_F(DropFolder, KeepsAndLogsTheTxtFilesInDropOrder) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  Write("b.ini", "[K]\r\nv=10\r\n");
  Write("C.TXT", "[K]\r\nv=2\r\n");
  Drop({File("a.txt"), File("b.ini"), File("C.TXT")});
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, File("a.txt"), File("C.TXT"),
                                               kSuccessLine + Result()}));
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=3\r\n\r\n");
}

TEST_F(DropFolder, WithNoTxtFileStillRunsTheMerge) {
  Write("ok.txt", "[A]\r\n x = 1 \r\n");
  Write("notes.ini", "[A]\r\nx=9\r\n");
  Drop({File("notes.ini"), File("readme")});
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, kSuccessLine + Result()}));
  EXPECT_EQ(ResultBytes(), "[A]\r\nx=1\r\n\r\n") << "the merge wrote the result back";
}

TEST_F(DropFolder, WithNothingDroppedStillCreatesTheResult) {
  Drop({});
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, kSuccessLine + Result()}));
  EXPECT_EQ(ResultBytes(), "");
}

// The filter looks at the path's text, not at what is on disk, so the folder is listed and logged;
// the merge then takes nothing from it and does not fail.
TEST_F(DropFolder, ListsAFolderNamedDataTxtWhichAddsNothing) {
  fs::create_directory(test::PathOf(File("data.txt")));
  Write("a.txt", "[K]\r\nv=1\r\n");
  Drop({File("data.txt"), File("a.txt")});
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, File("data.txt"), File("a.txt"),
                                               kSuccessLine + Result()}));
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=1\r\n\r\n");
}

// The file is read once per mention: 4 + 4 = 8.
TEST_F(DropFolder, KeepsAPathDroppedTwiceTwice) {
  Write("a.txt", "[K]\r\nv=4\r\n");
  Drop({File("a.txt"), File("a.txt")});
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, File("a.txt"), File("a.txt"),
                                               kSuccessLine + Result()}));
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=8\r\n\r\n");
}

TEST_F(DropFolder, TwoDropsAreTwoIndependentRuns) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  Write("b.txt", "[K]\r\nv=2\r\n");
  Drop({File("a.txt")});
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=1\r\n\r\n");
  Drop({File("b.txt")});
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=2\r\n\r\n") << "the second list holds only b.txt";
  EXPECT_EQ(log_,
            (std::vector<std::u16string>{kStartLine, File("a.txt"), kSuccessLine + Result(),
                                         kStartLine, File("b.txt"), kSuccessLine + Result()}));
}

TEST_F(DropFolder, LogsAPathOf255CodeUnitsWhole) {
  // The path is padded with "n" to 251 units, and ".txt" brings it to 255. No such file is
  // written, so the three log lines also show that a missing file does not stop the drop.
  std::u16string path = File("");
  path.resize(251, u'n');
  path += u".txt";
  ASSERT_EQ(path.size(), 255u);
  Drop({path});
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_[1], path);
}

// The mark at the start of bad.txt makes it UTF-8, where the byte 0xFF is invalid, so decoding
// throws. Both paths are logged by then, yet ok.txt keeps its old bytes, without even the blank
// line a rewrite would add: the good a.txt leaves no partial result.
TEST_F(DropFolder, AFailedMergeLogsNoSuccessLineAndPassesTheFailureOn) {
  Write("ok.txt", "[K]\r\nv=5\r\n");
  Write("a.txt", "[K]\r\nv=1\r\n");
  Write("bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xFF\r\n");
  EXPECT_THROW(Drop({File("a.txt"), File("bad.txt")}), DecodingError);
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, File("a.txt"), File("bad.txt")}));
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=5\r\n");

  Drop({File("a.txt")});
  EXPECT_EQ(log_.back(), kSuccessLine + Result()) << "a later drop runs normally";
  EXPECT_EQ(ResultBytes(), "[K]\r\nv=1\r\n\r\n");
}

TEST_F(DropFolder, DropIntakeWritesOkTxtIntoTheCurrentDirectory) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  const std::u16string directory = test::Text(dir_.Path());
  // The directory is passed in, so the process's own current directory plays no part; DropIntake
  // builds the output path itself, where Drop hands over a finished one.
  DropIntake({File("a.txt")}, directory,
             [this](const std::u16string& line) { log_.push_back(line); });
  const std::u16string output = directory + platform::PathSeparator() + u"ok.txt";
  EXPECT_EQ(log_, (std::vector<std::u16string>{kStartLine, File("a.txt"), kSuccessLine + output}));
  EXPECT_EQ(test::ReadBytes(test::PathOf(output)), "[K]\r\nv=1\r\n\r\n");
}

}  // namespace
}  // namespace tarnwick
