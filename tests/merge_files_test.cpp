#include "merge/merge_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "platform/platform.h"
#include "platform/test_seams.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Every line of text ended by CR LF, as a save writes it.
std::string WithCrLf(std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    // A "\n" already preceded by "\r" would come out with two, so the rows write their expected
    // text with a bare "\n": "x=1\n" becomes "x=1\r\n".
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// UTF-16LE bytes of UTF-8 text, after the mark FF FE.
std::string Utf16LeWithMark(std::string_view utf8) {
  return "\xFF\xFE" + test::Utf16Bytes(DecodeUtf8Lenient(utf8), false);
}

// The names and bytes of every file in a folder, folders marked by "/".
std::map<std::string, std::string> FolderContent(const fs::path& folder) {
  // The map sorts by name, so two snapshots compare equal whatever order the directory iterator
  // takes.
  std::map<std::string, std::string> content;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = EncodeUtf8(entry.path().filename().u16string());
    content[name] = entry.is_directory() ? "/" : test::ReadBytes(entry.path());
  }
  return content;
}

// A folder of input files in1.txt, in2.txt, ... and a folder named folder.txt;
// the result file is ok.txt.
class MergeFolder {
 public:
  // Index 0 becomes in1.txt, matching the names the rows list. An absent existing leaves ok.txt
  // out altogether, so the run has to create it.
  MergeFolder(const std::vector<std::string>& inputs, const std::optional<std::string>& existing) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      test::WriteBytes(dir_.Path() / ("in" + std::to_string(i + 1) + ".txt"), inputs[i]);
    }
    // A directory with a file's name lets a row list a path that exists but has no text to read.
    fs::create_directory(dir_.Path() / "folder.txt");
    if (existing) test::WriteBytes(dir_.Path() / "ok.txt", *existing);
  }

  // The full paths of the listed names; every input in order when none is listed.
  std::vector<std::u16string> List(const std::vector<std::string>& names,
                                   std::size_t inputs) const {
    // The names may repeat or name nothing on disk, and their order is kept. With no names and two
    // inputs the list is in1.txt, in2.txt; with no names and no inputs it is empty, which the rows
    // for an empty list rely on.
    std::vector<std::u16string> list;
    if (names.empty()) {
      for (std::size_t i = 0; i < inputs; ++i)
        list.push_back(File("in" + std::to_string(i + 1) + ".txt"));
    }
    for (const std::string& name : names) list.push_back(File(name));
    return list;
  }

  std::u16string File(std::string_view name) const { return dir_.File(DecodeUtf8Lenient(name)); }
  std::u16string Result() const { return File("ok.txt"); }
  const fs::path& Path() const { return dir_.Path(); }

 private:
  ScratchDir dir_;
};

struct MergeCase {
  // Also the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* Name;
  std::vector<std::string> Inputs;      // in1.txt, in2.txt, ...
  std::vector<std::string> List;        // names listed; every input when empty
  std::optional<std::string> Existing;  // ok.txt before the run
  std::string Expected;                 // ok.txt after the run, "\n" written as CR LF
};

// GoogleTest finds this by argument-dependent lookup and then shows a row by its name instead of
// dumping its bytes.
void PrintTo(const MergeCase& row, std::ostream* out) { *out << row.Name; }

class MergeRoutine : public testing::TestWithParam<MergeCase> {
 protected:
  test::CodePageScope codePage_{1252};
};

TEST_P(MergeRoutine, WritesTheseTotals) {
  const MergeCase& c = GetParam();
  MergeFolder folder(c.Inputs, c.Existing);
  auto before = FolderContent(folder.Path());
  MergeFiles(folder.List(c.List, c.Inputs.size()), folder.Result());
  auto after = FolderContent(folder.Path());
  EXPECT_EQ(test::ReadBytes(test::PathOf(folder.Result())), WithCrLf(c.Expected));
  // Listed files are only read, and nothing else is left in the folder.
  before.erase("ok.txt");
  // Erased from both maps because the run may create or change ok.txt; erasing a name the map
  // lacks does nothing, as when a row has no earlier result.
  after.erase("ok.txt");
  EXPECT_EQ(after, before);
}

// Comment lines after a file's last line, far past its end: text that a
// line's reading may look at past the line.
const std::string kTextPastTheLines =
    "; and lines after it, far past its end\n; and lines after it, far past its end\n"
    "; and lines after it, far past its end\n";

// Two Chinese characters in UTF-8, six bytes, and the start of a file of them.
const std::string kCoins = "\xE9\x87\x91\xE5\xB8\x81";
const std::string kUtf8Section = "\xEF\xBB\xBF[S]\n";

std::vector<MergeCase> MergeCases() {
  return {
      {"OverviewWorkedExample",
       {"[Gold]\r\ncount=12\r\n", "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n"},
       {},
       std::nullopt,
       "[Gold]\ncount=15\n\n[Tin]\nx=-7\n\n"},
      {"EmptyListWritesBackTheExistingResultNormalised",
       {},
       {},
       "; old\n[A]\n x = 1 \n[B]\nnote\n",
       "[A]\nx=1\n\n[B]\nnote\n\n"},
      {"EmptyListCreatesAResultWithNoSections", {}, {}, std::nullopt, ""},
      {"OneKeyOverThreeFilesAndAKeyOfOneFile",
       {"[K]\nv=5\n", "[K]\nv=-2\n", "[K]\nv=10\nonly=4\n"},
       {},
       std::nullopt,
       "[K]\nv=13\nonly=4\n\n"},
      {"TotalsBeyond32BitsAreWrittenInFull",
       {"[K]\nv=2147483647\n", "[K]\nv=2147483647\n", "[K]\nv=2147483647\n"},
       {},
       std::nullopt,
       "[K]\nv=6442450941\n\n"},
      {"MendDecimalBeyond32BitsCountsWithItsValue",
       {"[K]\nv=2147483648\nw=-9223372036854775808\n"},
       {},
       std::nullopt,
       "[K]\nv=2147483648\nw=-9223372036854775808\n\n"},
      {"UnconvertibleValuesCountZeroAndStillMakeTheRecord",
       {"[K]\nword=abc\nempty=\nhuge=9223372036854775808\ndot=1.5\n"},
       {},
       std::nullopt,
       "[K]\ndot=0\nword=0\nempty=0\nhuge=0\n\n"},
      {"HexadecimalValuesCountWithTheirValue",
       {"[K]\nh=0x1A\n", "[K]\nh=$ff\nm=-$FFFFFFFF\n"},
       {},
       std::nullopt,
       "[K]\nm=1\nh=281\n\n"},
      {"LineWithTwoEqualsSignsMakesNoRecord",
       {"[K]\nx=1=2\n[L]\ny=1\n"},
       {},
       std::nullopt,
       "[L]\ny=1\n\n"},
      {"SplitRuleUsesLinesWithExactlyOneEqualsSign",
       {"[K]\na=5\nb=\n=7\nc=5=6\nd\n"},
       {},
       std::nullopt,
       "[K]\na=5\n=7\nb=0\n\n"},
      {"MendLetterCaseVariantsAcrossFilesAddUp",
       {"[A]\nx=1\n", "[a]\nX=2\n"},
       {},
       std::nullopt,
       "[A]\nx=3\n\n"},
      {"MendLetterCaseVariantsInOneSectionAddUp",
       {"[K]\nx=1\nX=2\n"},
       {},
       std::nullopt,
       "[K]\nX=3\n\n"},
      {"MendKeyListedTwiceCountsEachLineWithItsOwnValue",
       {"[K]\nx=1\nx=2\n"},
       {},
       std::nullopt,
       "[K]\nx=3\n\n"},
      {"MendBareLineBeforeAValueLineCountsThatValue",
       {"[K]\nx\nx=5\n"},
       {},
       std::nullopt,
       "[K]\nx=5\n\n"},
      {"RepeatedSectionHeaderAddsNothing",
       {"[A]\nx=1\n[B]\ny=1\n[a]\nx=5\n"},
       {},
       std::nullopt,
       "[A]\nx=1\n\n[B]\ny=1\n\n"},
      {"MendPairsSharingTheJoinedKeyKeepTheirOwnTotals",
       {"[a_b]\nc=1\n[a]\nb_c=2\n"},
       {},
       std::nullopt,
       "[a]\nb_c=2\n\n[a_b]\nc=1\n\n"},
      {"MendEmptyKeyNameCountsItsOwnValue", {"[K]\n=5\n=\n"}, {}, std::nullopt, "[K]\n=5\n\n"},
      {"MendResultFileListedKeepsTotalsBeyond32Bits",
       {},
       {"ok.txt"},
       "[A]\nx=1\ny=abc\nbig=6442450941\n",
       "[A]\nx=1\ny=0\nbig=6442450941\n\n"},
      {"EntriesTheRunDoesNotWriteStayInPlace",
       {"[A]\ny=10\n[C]\nw=1\n"},
       {},
       "[A]\nx=1\ny=2\n[B]\nz=3\n",
       "[A]\nx=1\ny=10\n\n[B]\nz=3\n\n[C]\nw=1\n\n"},
      {"MendLetterCaseVariantsTakeTheNamesTheResultAlreadyHas",
       {"[GOLD]\nCOUNT=2\n", "[gold]\ncount=3\n"},
       {},
       "[Gold]\nCount=100\n",
       "[Gold]\nCount=5\n\n"},
      {"MendFourLetterCaseVariantsAddUpUnderTheExistingSection",
       {"[A]\nx=1\n", "[a]\nX=2\n", "[A]\nX=4\n[b]\ny=8\n", "[a]\nx=16\n"},
       {},
       "[B]\nY=100\n[a]\nz=1\n",
       "[B]\nY=8\n\n[a]\nz=1\nx=23\n\n"},
      {"NewSectionsFollowTheExistingOnes",
       {"[Gold]\ncount=1\n"},
       {},
       "[Tin]\nx=1\n",
       "[Tin]\nx=1\n\n[Gold]\ncount=1\n\n"},
      {"MissingFileAndFolderAddNothing",
       {"[K]\nv=1\n"},
       {"missing.txt", "in1.txt", "folder.txt"},
       std::nullopt,
       "[K]\nv=1\n\n"},
      {"PathListedTwiceCountsTwice",
       {"[K]\nv=4\n"},
       {"in1.txt", "in1.txt"},
       std::nullopt,
       "[K]\nv=8\n\n"},
      {"FilesAreReadInListOrder",
       {"[S]\nc=1\n", "[S]\ns=2\n"},
       {},
       std::nullopt,
       "[S]\ns=2\nc=1\n\n"},
      {"FilesAreReadInListOrderReversed",
       {"[S]\nc=1\n", "[S]\ns=2\n"},
       {"in2.txt", "in1.txt"},
       std::nullopt,
       "[S]\nc=1\ns=2\n\n"},
      {"LinesAreVisitedFromLastToFirst",
       {"[S]\ns=1\nc=2\n"},
       {},
       std::nullopt,
       "[S]\ns=1\nc=2\n\n"},
      {"ManyKeysComeOutInTheTablesOrder",
       {"[S]\nk0=0\nk1=1\nk2=2\nk3=3\nk4=4\nk5=5\nk6=6\nk7=7\nk8=8\nk9=9\nk10=10\nk11=11\n"},
       {},
       std::nullopt,
       "[S]\nk11=11\nk1=1\nk5=5\nk2=2\nk10=10\nk6=6\nk3=3\nk8=8\nk7=7\nk0=0\nk9=9\nk4=4\n\n"},
      // The second file's "b" waits for a lookup when "a" comes, which its
      // place's record holds; counting "b" then leaves the range the
      // counts may take in any order, and the file is counted again
      // backwards. What was added before must all be taken back. (UTF-8,
      // with bytes after the last line: the way the common line is read.)
      {"LinesCountedBeforeACountTurnsBackAreTakenBackInFileOrder",
       {"[S]\na=1\n", "\xEF\xBB\xBF[S]\nb=9223372036854775807\na=2\n; and a comment after\n"},
       {},
       std::nullopt,
       "[S]\nb=9223372036854775807\na=3\n\n"},
      // The later files list their sections where the last one did, with
      // text past their lines, so that each header after a file's first is
      // read as the one expected there; the last repeats a section, and the
      // lines under it add nothing. In the code page's bytes and in UTF-16.
      {"RepeatedHeaderWhereTheSectionListedNextWasExpected",
       {"[A]\nx=1\n[B]\ny=1\n", "[B]\ny=1\n[A]\nx=1\n[B]\ny=5\n" + kTextPastTheLines,
        "[B]\ny=1\n[A]\nx=1\n[B]\ny=5\n" + kTextPastTheLines},
       {},
       std::nullopt,
       "[A]\nx=3\n\n[B]\ny=3\n\n"},
      {"RepeatedHeaderWhereTheSectionListedNextWasExpectedInUtf16",
       {Utf16LeWithMark("[A\xC3\xA9]\nx=1\n[B]\ny=1\n"),
        Utf16LeWithMark("[B]\ny=1\n[A\xC3\xA9]\nx=1\n[B]\ny=5\n" + kTextPastTheLines),
        Utf16LeWithMark("[B]\ny=1\n[A\xC3\xA9]\nx=1\n[B]\ny=5\n" + kTextPastTheLines)},
       {},
       std::nullopt,
       "[B]\ny=3\n\n[A\xE9]\nx=3\n\n"},
      // Lines that start with a name whose bytes its place kept, and then
      // no "=": each a bare line, which adds nothing. Names of 6, 8 and 7 bytes.
      {"NearMissesOfNamesWhoseBytesTheirPlacesKept",
       {kUtf8Section + kCoins + "=1\n" + kCoins + "ab=1\n" + kCoins + "a=1\n",
        kUtf8Section + kCoins + "=1\n" + kCoins + "ab=1\n" + kCoins + "a=1\n",
        kUtf8Section + kCoins + "15\n" + kTextPastTheLines,
        kUtf8Section + kCoins + "=1\n" + kCoins + "ab-5\n" + kTextPastTheLines,
        kUtf8Section + kCoins + "=1\n" + kCoins + "ab=1\n" + kCoins + "a+5\n" + kTextPastTheLines},
       {},
       std::nullopt,
       "\xEF\xBB\xBF[S]\n" + kCoins + "=4\n" + kCoins + "a=2\n" + kCoins + "ab=3\n\n"},
      // The third file's lines are read by the bytes their places kept, and
      // their values wait at those places; the fourth file's "c" then leaves
      // the range the counts may take in any order, and the count turns
      // backwards: what waited must reach the totals all the same.
      {"ValuesWaitingAtPlacesReachTheTotalsWhenACountTurnsBack",
       {kUtf8Section + kCoins + "=1\nb=1\n", kUtf8Section + kCoins + "=1\nb=1\n",
        kUtf8Section + kCoins + "=1\nb=1\n" + kTextPastTheLines,
        kUtf8Section + kCoins + "=1\nb=1\nc=9223372036854775807\n"},
       {},
       std::nullopt,
       "\xEF\xBB\xBF[S]\n" + kCoins + "=4\nc=9223372036854775807\nb=4\n\n"},
      // The same, where the fourth file has another key at the place of
      // the first: the place then holds its new record, and what waited
      // there reaches the old one.
      {"ValuesWaitingAtAPlaceReachItsRecordWhenThePlaceTakesAnother",
       {kUtf8Section + kCoins + "=1\nb=1\n", kUtf8Section + kCoins + "=1\nb=1\n",
        kUtf8Section + kCoins + "=1\nb=1\n" + kTextPastTheLines,
        kUtf8Section + "x=1\nb=1\n" + kTextPastTheLines},
       {},
       std::nullopt,
       "\xEF\xBB\xBF[S]\n" + kCoins + "=3\nx=1\nb=4\n\n"},
      {"MixedEncodingsSumAlike",
       {"\xEF\xBB\xBF[\xE5\x8F\x82\xE6\x95\xB0]\r\na=1\r\n",
        Utf16LeWithMark("[\xE5\x8F\x82\xE6\x95\xB0]\r\na=2\r\n[K]\r\nv=3\r\n"), "[K]\r\nv=4\r\n"},
       {},
       "\xEF\xBB\xBF",
       "\xEF\xBB\xBF[\xE5\x8F\x82\xE6\x95\xB0]\na=3\n\n[K]\nv=7\n\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, MergeRoutine, testing::ValuesIn(MergeCases()),
                         [](const testing::TestParamInfo<MergeCase>& row) {
                           return std::string(row.param.Name);
                         });

// The system's files, recording every open for reading and refusing what a test names.
class FaultyFiles : public test::ForwardingFiles {
 public:
  // Registers this object by its address, so the merge's file calls come here until it is
  // destroyed.
  FaultyFiles() { platform::SetFilesForTesting(this); }
  ~FaultyFiles() override { platform::SetFilesForTesting(nullptr); }
  // A copy going out of scope would withdraw the address while the first object still needed it.
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  std::u16string DenyOpen;
  bool DenyCreate = false;
  std::vector<std::u16string> Opened;

  platform::ErrorCode OpenForReading(const std::u16string& path,
                                     platform::FileHandle& file) override {
    // Noted before the check, so a refused open is listed too: the row that denies in2.txt expects
    // in1.txt, in2.txt.
    Opened.push_back(path);
    if (path == DenyOpen) return platform::AccessDeniedCode();
    return System().OpenForReading(path, file);
  }
  platform::ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                                      platform::FileHandle& file) override {
    // Returns before the system is asked, so no temporary file is made and both output arguments
    // stay as they were.
    if (DenyCreate) return platform::AccessDeniedCode();
    return System().CreateTemporary(target, temporary, file);
  }
};

// None marks the rows that fail through their data alone. The two Deny faults act through
// FaultyFiles, while ReadOnlyResult changes the permissions of the real file.
enum class Fault { None, DenyOpenOfSecondInput, DenyCreate, ReadOnlyResult };

struct FailureCase {
  const char* Name;
  std::vector<std::string> Inputs;
  std::optional<std::string> Existing;
  Fault Injected;
  // The message, with %p standing for the full path of the failing file.
  std::string Message;
  // The bare name of the file whose full path replaces %p; it is used only when the message has
  // that mark.
  const char* FailingFile;
  std::vector<std::string> Opened;  // the files read before the failure, in order
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.Name; }

std::u16string AccessDenied() { return platform::ErrorText(platform::AccessDeniedCode()); }

class MergeFailure : public testing::TestWithParam<FailureCase> {
 protected:
  test::CodePageScope codePage_{1252};
};

TEST_P(MergeFailure, EndsWithTheMessageAndLeavesEveryFileAsItWas) {
  const FailureCase& c = GetParam();
  MergeFolder folder(c.Inputs, c.Existing);
  FaultyFiles files;
  if (c.Injected == Fault::DenyOpenOfSecondInput) files.DenyOpen = folder.File("in2.txt");
  if (c.Injected == Fault::DenyCreate) files.DenyCreate = true;
  if (c.Injected == Fault::ReadOnlyResult) {
    // Only the write bits go; the file stays readable, as the row expects ok.txt to be opened
    // before the save fails.
    fs::permissions(folder.Path() / "ok.txt",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  const auto before = FolderContent(folder.Path());

  std::u16string message = DecodeUtf8Lenient(c.Message);
  const std::size_t mark = message.find(u"%p");
  if (mark != std::u16string::npos) message.replace(mark, 2, folder.File(c.FailingFile));
  // Still at the end after the path went in, since %p stands earlier in the message.
  if (message.ends_with(u"%e")) message.replace(message.size() - 2, 2, AccessDenied());
  try {
    MergeFiles(folder.List({}, c.Inputs.size()), folder.Result());
    // Reached only when MergeFiles returns normally; FAIL leaves the test at once, so the checks
    // below are skipped.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(EncodeUtf8(failure.Message()), EncodeUtf8(message));
  }

  EXPECT_EQ(FolderContent(folder.Path()), before);
  std::vector<std::u16string> opened;
  for (const std::string& name : c.Opened) opened.push_back(folder.File(name));
  // The exact list also shows where the merge stopped: a third input is missing from it once the
  // second has failed, and ok.txt appears only in rows where all the inputs were totalled first.
  EXPECT_EQ(files.Opened, opened);
}

const char* const kNoMapping =
    "No mapping for the Unicode character exists in the target multi-byte code page";

std::vector<FailureCase> FailureCases() {
  return {
      {"TotalAboveTheRange",
       {"[K]\nx=9223372036854775807\n", "[K]\nx=1\n"},
       "[Old]\nv=1\n",
       Fault::None,
       "The total of key \"x\" in section \"K\" exceeds the 64-bit integer range",
       "",
       {"in1.txt", "in2.txt"}},
      {"TotalBelowTheRange",
       {"[K]\nx=-9223372036854775808\n", "[K]\nx=-1\n"},
       "[Old]\nv=1\n",
       Fault::None,
       "The total of key \"x\" in section \"K\" exceeds the 64-bit integer range",
       "",
       {"in1.txt", "in2.txt"}},
      // The later files list the key where the first did, and text follows
      // its line: read as the line expected there once the second file has
      // kept its bytes, the third file's value leaves the range.
      {"TotalAboveTheRangeOnALineReadAsExpected",
       {"[K]\nx=9223372036854775000\n", "[K]\nx=1\n" + kTextPastTheLines,
        "[K]\nx=1000\n" + kTextPastTheLines},
       "[Old]\nv=1\n",
       Fault::None,
       "The total of key \"x\" in section \"K\" exceeds the 64-bit integer range",
       "",
       {"in1.txt", "in2.txt", "in3.txt"}},
      {"TotalBelowTheRangeOnALineReadAsExpected",
       {"[K]\nx=-9223372036854775000\n", "[K]\nx=-1\n" + kTextPastTheLines,
        "[K]\nx=-1000\n" + kTextPastTheLines},
       "[Old]\nv=1\n",
       Fault::None,
       "The total of key \"x\" in section \"K\" exceeds the 64-bit integer range",
       "",
       {"in1.txt", "in2.txt", "in3.txt"}},
      // Each later file's line is read as expected, and the first file
      // leaves room for five of their values, not six.
      {"TotalAboveTheRangeOverManyLinesReadAsExpected",
       {"[K]\nx=9223372036354775807\n", "[K]\nx=99999999\n" + kTextPastTheLines,
        "[K]\nx=99999999\n" + kTextPastTheLines, "[K]\nx=99999999\n" + kTextPastTheLines,
        "[K]\nx=99999999\n" + kTextPastTheLines, "[K]\nx=99999999\n" + kTextPastTheLines,
        "[K]\nx=99999999\n" + kTextPastTheLines},
       "[Old]\nv=1\n",
       Fault::None,
       "The total of key \"x\" in section \"K\" exceeds the 64-bit integer range",
       "",
       {"in1.txt", "in2.txt", "in3.txt", "in4.txt", "in5.txt", "in6.txt", "in7.txt"}},
      {"LetterCaseVariantsWhoseSumLeavesTheRange",
       {"[K]\nx=9223372036854775807\n", "[k]\nX=1\n"},
       std::nullopt,
       Fault::None,
       "The total of key \"x\" in section \"K\" exceeds the 64-bit integer range",
       "",
       {"in1.txt", "in2.txt"}},
      {"IllFormedUtf8AfterTheMarkStopsTheFilesAfterIt",
       {"[K]\nx=1\n", "\xEF\xBB\xBF[K]\nx=\xFF\n", "[K]\nx=2\n"},
       "[K]\nx=5\n",
       Fault::None,
       kNoMapping,
       "",
       {"in1.txt", "in2.txt"}},
      {"ListedFileThatCannotBeOpened",
       {"[K]\nx=1\n", "[K]\nx=2\n", "[K]\nx=3\n"},
       "[K]\nx=5\n",
       Fault::DenyOpenOfSecondInput,
       "Cannot open file \"%p\". %e",
       "in2.txt",
       {"in1.txt", "in2.txt"}},
      {"ResultFileThatCannotBeLoaded",
       {"[K]\nx=1\n"},
       "\xEF\xBB\xBF[K]\nx=\xC0\xAF\n",
       Fault::None,
       kNoMapping,
       "",
       {"in1.txt", "ok.txt"}},
      {"ResultFileMarkedReadOnly",
       {"[K]\nx=1\n"},
       "[K]\nx=5\n",
       Fault::ReadOnlyResult,
       "Cannot create file \"%p\". %e",
       "ok.txt",
       {"in1.txt", "ok.txt"}},
      {"ResultFolderThatTakesNoNewFile",
       {"[K]\nx=1\n"},
       std::nullopt,
       Fault::DenyCreate,
       "Cannot create file \"%p\". %e",
       "ok.txt",
       {"in1.txt"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Failures, MergeFailure, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& row) {
                           return std::string(row.param.Name);
                         });

}  // namespace
}  // namespace tarnwick
