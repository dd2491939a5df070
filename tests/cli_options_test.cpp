// Runs the built tarnwick-merge with its options for scripts and for finding
// out why a total is what it is: --dry-run, --format json, --quiet,
// --files-from, and the usage errors they bring.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/cli_support.h"
#include "tests/json_parse.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::CliFolder;
using test::kStart;
using test::kSuccess;
using test::NewFileMark;
using test::Outcome;

// The overview's example, with a result file in UTF-16LE that holds one total
// the run leaves as it is, one it changes and a section it does not touch.
class CliExample : public CliFolder {
 protected:
  // The inputs sum to count = 12 + 3 = 15 and x = -7. Against the old result that makes one
  // change, 5 to 15, and one entry left as it is. The old 5 is replaced and not added, or the
  // total would be 20.
  void SetUp() override {
    Write("a.txt", "[Gold]\r\ncount=12\r\n");
    Write("b.txt", "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n");
    // kOkBytes is declared further down but is ready here, since members are initialised before
    // the test library calls SetUp.
    Write("ok.txt", kOkBytes);
  }
  // Kept as a member so that tests can compare the file byte for byte and put it back between
  // runs.
  const std::string kOkBytes =
      "\xFF\xFE" +
      test::Utf16Bytes(u"[Tin]\r\nx=-7\r\n[Gold]\r\ncount=5\r\n[\u5B58]\r\nz=1\r\n", false);
};

TEST_F(CliExample, DryRunListsTheChangesAndWritesNothing) {
  const Outcome outcome = Run({u"--dry-run", u"a.txt", u"b.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  // The success line appears in a dry run as well; the line that says nothing was written comes
  // after it.
  EXPECT_EQ(outcome.Out, kStart + Full("a.txt") + "\n" + Full("b.txt") + "\n" + kSuccess +
                             Full("ok.txt") + "\n" + "Dry run: nothing written to " +
                             Full("ok.txt") + "\n  [Gold] count: 5 -> 15\n1 entry unchanged\n");
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(Read("ok.txt"), kOkBytes);
  // The listing also shows that no temporary file was left beside the result.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "ok.txt"}));
}

TEST_F(CliExample, DryRunFailsAsARealRunFails) {
  Write("bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xFF\r\n");
  // The real run comes first, which is harmless: it fails while loading and leaves ok.txt as it
  // was for the dry run.
  const Outcome real = Run({u"a.txt", u"bad.txt"});
  const Outcome dry = Run({u"--dry-run", u"a.txt", u"bad.txt"});
  EXPECT_EQ(real.Status, 1);
  EXPECT_EQ(dry.Status, real.Status);
  EXPECT_EQ(dry.Err, real.Err);
  EXPECT_EQ(dry.Out, real.Out) << "the log lines before the failure, and nothing after";
  EXPECT_EQ(Read("ok.txt"), kOkBytes);
}

// Runs the same merge with and without --quiet from the same starting file, then compares the
// files written.
TEST_F(CliExample, QuietPrintsNoLogLinesAndWritesTheSameResult) {
  const Outcome loud = Run({u"a.txt", u"b.txt"});
  const std::string written = Read("ok.txt");
  // The first run changed ok.txt. Without this the quiet run would start from a finished result,
  // and one that wrote nothing would still pass.
  Write("ok.txt", kOkBytes);
  const Outcome quiet = Run({u"--quiet", u"a.txt", u"b.txt"});
  EXPECT_EQ(quiet.Status, 0);
  EXPECT_EQ(quiet.Out, "");
  EXPECT_EQ(quiet.Err, "");
  EXPECT_EQ(Read("ok.txt"), written);
  // Shows that the normal run does print, so the empty output above is the work of --quiet.
  EXPECT_NE(loud.Out, "");

  // Restored again so that the old value is 5. After a real run it would be 15, and the dry run
  // would have no change to list.
  Write("ok.txt", kOkBytes);
  // --quiet drops the log lines but keeps the dry run's own text, which is what the user asked
  // for.
  const Outcome quietDry = Run({u"--quiet", u"--dry-run", u"a.txt", u"b.txt"});
  EXPECT_EQ(quietDry.Out, "Dry run: nothing written to " + Full("ok.txt") +
                              "\n  [Gold] count: 5 -> 15\n1 entry unchanged\n");
}

TEST_F(CliExample, JsonCarriesTotalsInWriteOrderAndNoLogLines) {
  const Outcome outcome = Run({u"--format", u"json", u"a.txt", u"b.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(outcome.Err, "");
  const auto json = test::ParseJson(outcome.Out);
  ASSERT_TRUE(json) << outcome.Out;
  EXPECT_EQ((*json)[u"result"].String, DecodeUtf8Lenient(Full("ok.txt")));
  EXPECT_TRUE((*json)[u"saved"].Bool);
  const test::JsonValue& totals = (*json)[u"totals"];
  // Two totals, although ok.txt has three entries: the section that no input mentions is not part
  // of the totals.
  ASSERT_EQ(totals.Items.size(), 2u);
  // Gold comes first although ok.txt has Tin first, so the order is that of writing and not of the
  // old file.
  EXPECT_EQ(totals[0][u"section"].String, u"Gold");
  EXPECT_EQ(totals[0][u"key"].String, u"count");
  EXPECT_EQ(totals[0][u"total"].Integer, 15);
  EXPECT_EQ(totals[1][u"section"].String, u"Tin");
  EXPECT_EQ(totals[1][u"key"].String, u"x");
  EXPECT_EQ(totals[1][u"total"].Integer, -7);
  EXPECT_FALSE(json->Has(u"changes"));
  EXPECT_FALSE(json->Has(u"report"));
  EXPECT_NE(Read("ok.txt"), kOkBytes) << "saved";
}

TEST_F(CliExample, JsonDryRunCarriesTheChangesAndWritesNothing) {
  // Adds an entry that ok.txt lacks, so that the changes hold one with an old value and one
  // without.
  Write("c.txt", "[New]\r\nn=5\r\n");
  const Outcome outcome = Run({u"--dry-run", u"--format=json", u"a.txt", u"b.txt", u"c.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  const auto json = test::ParseJson(outcome.Out);
  ASSERT_TRUE(json) << outcome.Out;
  EXPECT_FALSE((*json)[u"saved"].Bool);
  EXPECT_EQ((*json)[u"totals"].Items.size(), 3u);
  const test::JsonValue& changes = (*json)[u"changes"];
  ASSERT_EQ(changes.Items.size(), 2u);
  // The entries are told apart by section, so this test does not depend on their order.
  for (const test::JsonValue& change : changes.Items) {
    if (change[u"section"].String == u"Gold") {
      EXPECT_EQ(change[u"key"].String, u"count");
      EXPECT_EQ(change[u"old"].String, u"5");
      EXPECT_EQ(change[u"new"].Integer, 15);
    } else {
      // Anything that is not Gold has to be the new entry. An unexpected third name would fail
      // here.
      EXPECT_EQ(change[u"section"].String, u"New");
      EXPECT_EQ(change[u"key"].String, u"n");
      EXPECT_EQ(change[u"old"].Kind, test::JsonValue::Type::Null);
      EXPECT_EQ(change[u"new"].Integer, 5);
    }
  }
  // Three totals less two changes leaves x in Tin, which is -7 before and after.
  EXPECT_EQ((*json)[u"unchanged"].Integer, 1);
  EXPECT_EQ(Read("ok.txt"), kOkBytes);
}

TEST_F(CliExample, JsonFailureGoesToStandardErrorAlone) {
  Write("bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xFF\r\n");
  // The good inputs are left out, so the failure comes from the first file read.
  const Outcome outcome = Run({u"--format", u"json", u"bad.txt"});
  EXPECT_EQ(outcome.Status, 1);
  EXPECT_EQ(outcome.Out, "");
  const auto json = test::ParseJson(outcome.Err);
  ASSERT_TRUE(json) << outcome.Err;
  EXPECT_EQ((*json)[u"error"].String,
            u"No mapping for the Unicode character exists in the target multi-byte code page.");
  EXPECT_EQ((*json)[u"file"].String, DecodeUtf8Lenient(Full("bad.txt")));
  EXPECT_EQ((*json)[u"line"].Integer, 2);
  EXPECT_EQ((*json)[u"byte"].Integer, 10);
  EXPECT_EQ(Read("ok.txt"), kOkBytes);
}

// ok.txt names the entry [Gold] count; the inputs hold its case variants,
// summed into it, and case variants of a new section.
TEST_F(CliFolder, DryRunNamesEachEntryAsTheSavedResultDoes) {
  Write("ok.txt", "[Gold]\r\ncount=1\r\n\r\n");
  Write("a.txt", "[Gold]\r\nCount=12\r\n[tin]\r\nX=2\r\n");
  Write("b.txt", "[GOLD]\r\nCOUNT=3\r\n[TIN]\r\ny=4\r\n");
  // Both dry runs come before the real one, since afterwards the old value would be 15 and the
  // changes would be gone.
  const Outcome dry = Run({u"--dry-run", u"--quiet", u"a.txt", u"b.txt"});
  const Outcome json = Run({u"--dry-run", u"--format=json", u"a.txt", u"b.txt"});
  // If a dry run had written, the real run would start from a different file and the comparison
  // below would prove nothing.
  ASSERT_EQ(Read("ok.txt"), "[Gold]\r\ncount=1\r\n\r\n") << "the dry runs write nothing";
  const Outcome real = Run({u"a.txt", u"b.txt"});
  ASSERT_EQ(real.Status, 0) << real.Err;
  const std::string saved = Read("ok.txt");

  EXPECT_EQ(dry.Status, 0) << dry.Err;
  // 12 from Count and 3 from COUNT go into the existing count, and its old 1 is replaced.
  EXPECT_NE(dry.Out.find("\n  [Gold] count: 1 -> 15\n"), std::string::npos) << dry.Out;
  // Every change line names a section and key that the saved file holds with the new value.
  std::size_t changes = 0;
  // Each match starts at the line end before a change line. The search goes on from the next
  // character, so the line end that closes one entry can open the next.
  for (std::size_t at = dry.Out.find("\n  ["); at != std::string::npos;
       at = dry.Out.find("\n  [", at + 1)) {
    // The match "\n  [" is four characters long, so the text starts at the section name and stops
    // before the line end, for example "Gold] count: 1 -> 15".
    const std::string line = dry.Out.substr(at + 4, dry.Out.find('\n', at + 1) - at - 4);
    const std::string section = line.substr(0, line.find("] "));
    // In that example the section has 4 characters, so the key starts at 6. The ": " stands at 11,
    // which leaves 11 - 4 - 2 = 5 characters, "count".
    const std::string key = line.substr(section.size() + 2, line.find(": ") - section.size() - 2);
    const std::string value = line.substr(line.find("-> ") + 3);
    EXPECT_NE(saved.find("[" + section + "]\r\n"), std::string::npos) << line << "\n" << saved;
    // The line ends on both sides make this match a whole line, so a value of 1 cannot be found
    // inside 15.
    EXPECT_NE(saved.find("\n" + key + "=" + value + "\r\n"), std::string::npos) << line << "\n"
                                                                                << saved;
    ++changes;
  }
  // The three are count in Gold and the two new keys X and y. The count also keeps the test from
  // passing when the loop finds no line at all.
  EXPECT_EQ(changes, 3u) << dry.Out;

  EXPECT_EQ(json.Status, 0) << json.Err;
  const auto document = test::ParseJson(json.Out);
  ASSERT_TRUE(document) << json.Out;
  // The same demand on the JSON form: names as in the saved file, next to the new value.
  for (const test::JsonValue& change : (*document)[u"changes"].Items) {
    const std::string section = EncodeUtf8(change[u"section"].String);
    const std::string key = EncodeUtf8(change[u"key"].String);
    EXPECT_NE(saved.find("[" + section + "]\r\n"), std::string::npos) << section;
    EXPECT_NE(saved.find("\n" + key + "=" + std::to_string(change[u"new"].Integer) + "\r\n"),
              std::string::npos)
        << key;
  }
  // The totals name the records, as ok.txt does not: the one summed into count is a variant.
  bool variantTotal = false;
  for (const test::JsonValue& total : (*document)[u"totals"].Items) {
    // The sums are 15, 2 and 4, so the value alone is enough to pick out the entry.
    if (total[u"total"].Integer == 15) {
      // Either input spelling is accepted, as the test does not fix which of the two records
      // absorbs the other.
      variantTotal = total[u"key"].String == u"Count" || total[u"key"].String == u"COUNT";
    }
  }
  EXPECT_TRUE(variantTotal) << json.Out;
}

// A read-only ok.txt: the dry run shows the changes, then fails as the real run does.
TEST_F(CliFolder, DryRunOnAReadOnlyResultFailsAsTheRealRunDoes) {
  Write("ok.txt", "[K]\r\nv=5\r\n");
  Write("a.txt", "[K]\r\nv=1\r\n");
  // Takes away the write permissions and leaves the rest, so the old result can still be read and
  // the failure comes at the writing stage.
  fs::permissions(dir_.Path() / "ok.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const Outcome real = Run({u"a.txt"});
  const Outcome dry = Run({u"--dry-run", u"a.txt"});
  const Outcome json = Run({u"--dry-run", u"--format", u"json", u"a.txt"});
  EXPECT_EQ(real.Status, 1);
  EXPECT_EQ(dry.Status, real.Status);
  EXPECT_EQ(dry.Err, real.Err);
  EXPECT_EQ(dry.Err, "Cannot create file \"" + Full("ok.txt") + "\". " +
                         EncodeUtf8(platform::ErrorText(platform::AccessDeniedCode())) + ".\n");
  // The change list follows everything the real run prints, so the user sees the planned changes
  // even though the run then fails. The old 5 is replaced by the input's 1.
  EXPECT_EQ(dry.Out, real.Out + "Dry run: nothing written to " + Full("ok.txt") +
                         "\n  [K] v: 5 -> 1\n0 entries unchanged\n");
  EXPECT_EQ(json.Status, 1);
  // Here both streams carry a document: the changes on standard output and the failure on standard
  // error.
  const auto changes = test::ParseJson(json.Out);
  ASSERT_TRUE(changes) << json.Out;
  EXPECT_EQ((*changes)[u"changes"].Items.size(), 1u);
  const auto failure = test::ParseJson(json.Err);
  ASSERT_TRUE(failure) << json.Err;
  // The JSON text has no line end, so one is added before comparing it with the text form.
  EXPECT_EQ(EncodeUtf8((*failure)[u"error"].String) + "\n", real.Err);
  EXPECT_EQ(Read("ok.txt"), "[K]\r\nv=5\r\n");
  // The failed runs must leave neither a temporary file nor a copy under another name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "ok.txt"}));
}

// Names with every kind of code unit the writer escapes, from a UTF-16 input.
TEST_F(CliFolder, JsonCarriesAnyNameThrough) {
  // Holds a quote, a backslash, a slash, the control characters 01 and 1F, and a character outside
  // ASCII.
  const std::u16string section = u"q\"b\\s/\x01\x1F\u5408";
  // Holds a tab, a surrogate without its partner, and a character that takes a full surrogate
  // pair.
  const std::u16string key = u"k\tlone\xD800 pair\U0001F600";
  // The input has to be UTF-16, because a lone surrogate written in UTF-8 is refused as
  // ill-formed.
  Write("a.txt", "\xFF\xFE" + test::Utf16Bytes(u"[" + section + u"]\r\n" + key + u"=4\r\n", false));
  const Outcome outcome = Run({u"--format", u"json", u"-o", u"r.txt", u"a.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  const auto json = test::ParseJson(outcome.Out);
  ASSERT_TRUE(json) << outcome.Out;
  EXPECT_EQ((*json)[u"result"].String, DecodeUtf8Lenient(Full("r.txt")));
  EXPECT_EQ((*json)[u"totals"][0][u"section"].String, section);
  // The lone surrogate must come back as it went in, not as a replacement character, and the pair
  // must stay together.
  EXPECT_EQ((*json)[u"totals"][0][u"key"].String, key);
  EXPECT_EQ((*json)[u"totals"][0][u"total"].Integer, 4);
#ifndef _WIN32
  // A second, independent reader: Python's json, strict about control characters.
  const fs::path document = capture_.Path() / "doc.json";
  // Written to the capture folder, outside the folder the program works in.
  test::WriteBytes(document, outcome.Out);
  const std::string check =
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "sys.exit(0 if d[\"totals\"][0][\"total\"]==4 else 1)' " +
      document.string();
  // The command exits with 0 if Python parses the document and finds the total 4. A parse error or
  // a different number gives another status. The test needs python3 on the path.
  EXPECT_EQ(std::system(check.c_str()), 0);
#endif
}

// A list of 5,000 paths, which no Windows command line can carry: UTF-16LE with
// its mark, CR LF and LF, empty lines, relative and full paths, Chinese names
// and paths the ".txt" rule leaves out, after a path on the command line.
TEST_F(CliFolder, FilesFromTakesFiveThousandPathsAfterTheCommandLine) {
  // This large value shows in the final sum that the path from the command line was merged along
  // with the list.
  Write("first.txt", "[K]\r\nv=100000\r\n");
  std::u16string list;
  std::string expectedLog = kStart + Full("first.txt") + "\n";
  constexpr int kPaths = 5000;
  for (int index = 0; index < kPaths; ++index) {
    // The index stays below 5000, so four digits and the closing zero fit easily.
    char number[8];
    std::snprintf(number, sizeof number, "%04d", index);
    // This picks 50 indexes and the next condition 20. They do not overlap, because the first end
    // in 07 and the second in 03 or 53.
    const bool chinese = index % 100 == 7;
    const bool leftOut = index % 250 == 3;
    const std::string name = (chinese ? "\xE6\x96\x87\xE6\x9C\xAC" : "f") + std::string(number) +
                             (leftOut ? ".dat" : ".txt");
    // The .dat files are written too, with a value of their own, so that merging one by mistake
    // would change the sum.
    Write(name, "[K]\r\nv=1\r\n");
    // Every third path is a full one. The log is expected to show the full path in either case.
    const std::u16string path =
        index % 3 == 0 ? dir_.File(DecodeUtf8Lenient(name)) : DecodeUtf8Lenient(name);
    list += path + (index % 2 == 0 ? u"\r\n" : u"\n");
    // Adds two empty lines after every 500th path, which must not turn into empty file names.
    if (index % 500 == 0) list += u"\n\r\n";
    if (!leftOut) expectedLog += Full(name) + "\n";
  }
  Write("list.lst", "\xFF\xFE" + test::Utf16Bytes(list, false));
  const Outcome outcome = Run({u"first.txt", u"--files-from", u"list.lst"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  // Compared inside EXPECT_TRUE so that a failure does not print thousands of lines.
  EXPECT_TRUE(outcome.Out == expectedLog + kSuccess + Full("ok.txt") + "\n")
      << "the log lines differ";
  // 5000 paths less the 20 left out add 1 each, so the sum is 100000 + 4980 = 104980.
  EXPECT_EQ(Read("ok.txt"), NewFileMark() + "[K]\r\nv=104980\r\n\r\n");
}

// The name "-" stands for standard input, which the second argument of Run supplies. The list
// mixes line ends and includes an empty line. notes.md does not exist and is passed over for its
// ending, so the sum is 2 + 1 = 3.
TEST_F(CliFolder, FilesFromStandardInputInUtf8) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  Write("\xE6\x96\x87.txt", "[K]\r\nv=2\r\n");
  const Outcome outcome =
      Run({u"--files-from", u"-", u"--quiet"}, "\xE6\x96\x87.txt\r\n\r\na.txt\nnotes.md\n");
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, "");
  EXPECT_EQ(Read("ok.txt"), NewFileMark() + "[K]\r\nv=3\r\n\r\n");
}

// An empty list is a valid request and succeeds, unlike a command line that names no file or list
// at all, which is a usage error.
TEST_F(CliFolder, FilesFromAnEmptyListMergesNothing) {
  Write("empty.lst", "");
  const Outcome outcome = Run({u"--files-from=empty.lst"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, kStart + kSuccess + Full("ok.txt") + "\n");
}

TEST_F(CliFolder, FilesFromAListThatCannotBeReadFailsBeforeTheDrop) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  // The length 5 keeps the zero byte: two bytes of mark and three of text, an odd number. The
  // literal is split because "a" would otherwise be read as part of the hex escape.
  Write("odd.lst", std::string("\xFF\xFE"
                               "a\0b",
                               5));
  struct Row {
    std::u16string List;
    std::string Err;
  };
  const std::string notFound = EncodeUtf8(platform::ErrorText(
#ifdef _WIN32
      2  // ERROR_FILE_NOT_FOUND
#else
      ENOENT
#endif
      ));
  for (const Row& row : {
           Row{u"none.lst", "Cannot read the file list \"" + Full("none.lst") + "\". " + notFound},
           Row{u"odd.lst", "The file list \"" + Full("odd.lst") +
                               "\" is UTF-16 by its mark but has an odd number of bytes"},
       }) {
    // A good file is named first, so the empty output shows that the list is read before anything
    // is logged or merged.
    const Outcome outcome = Run({u"a.txt", u"--files-from", row.List});
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Out, "");
    // The program ends the message with a full stop and a line end.
    EXPECT_EQ(outcome.Err, row.Err + ".\n");
  }
  // No ok.txt appears, although a.txt alone could have been merged.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "odd.lst"}));
}

TEST_F(CliFolder, HelpDescribesEveryOption) {
  const Outcome outcome = Run({u"--help"});
  EXPECT_EQ(outcome.Status, 0);
  // The bare "--" is searched with blanks around it, since every long option contains the two
  // dashes.
  for (const char* option :
       {"-o OUTPUT", "--files-from LIST", "--dry-run", "--report", "--format json", "--format text",
        "--quiet", "--help", "--version", "  --  "}) {
    EXPECT_NE(outcome.Out.find(option), std::string::npos) << option;
  }
}

// Each short or joined spelling does what the long one beside it does.
struct SpellingCase {
  std::string Name;
  std::vector<std::u16string> Args;
  std::vector<std::u16string> Same;  // the spelling it stands for
};

void PrintTo(const SpellingCase& row, std::ostream* out) { *out << row.Name; }

// Compares two command lines by their complete effect: status, both output streams and the files
// in the folder.
class CliSpelling : public CliFolder, public testing::WithParamInterface<SpellingCase> {
 protected:
  // The outcome with the folder's paths made neutral, and what the run wrote.
  std::pair<Outcome, std::vector<std::string>> RunFresh(const std::vector<std::u16string>& args) {
    // Clears what the previous run left, so that a result from the first spelling cannot pass for
    // one from the second.
    for (const std::string& name : Names()) fs::remove(dir_.Path() / name);
    Write("a.txt", "[K]\r\nv=1\r\n");
    Write("list.lst", "a.txt\n");
    const Outcome outcome = Run(args);
    std::vector<std::string> written;
    // Name and content go into one string, so a file under another name and a file with other
    // content both make the lists differ.
    for (const std::string& name : Names()) written.push_back(name + "=" + Read(name));
    return {outcome, written};
  }
};

TEST_P(CliSpelling, DoesWhatTheLongSpellingDoes) {
  // The two runs share one folder and must stay in sequence. The first run's files are already
  // held in memory when the second deletes them.
  const auto [outcome, written] = RunFresh(GetParam().Args);
  const auto [same, sameWritten] = RunFresh(GetParam().Same);
  EXPECT_EQ(outcome.Status, same.Status) << outcome.Err;
  EXPECT_EQ(outcome.Out, same.Out);
  EXPECT_EQ(outcome.Err, same.Err);
  EXPECT_EQ(written, sameWritten);
  // Two spellings that were both rejected in the same way would compare equal, so success is
  // required as well.
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
}

// A long option takes its value after "=" or as the next argument, while the short -o takes it
// directly, as in "-or.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSpelling,
    testing::Values(
        SpellingCase{"ShortHelp", {u"-h"}, {u"--help"}},
        SpellingCase{"ShortQuiet", {u"-q", u"a.txt"}, {u"--quiet", u"a.txt"}},
        SpellingCase{
            "OutputThenName", {u"--output", u"r.txt", u"a.txt"}, {u"-o", u"r.txt", u"a.txt"}},
        SpellingCase{"OutputJoined", {u"--output=r.txt", u"a.txt"}, {u"-o", u"r.txt", u"a.txt"}},
        SpellingCase{"ShortOutputJoined", {u"-or.txt", u"a.txt"}, {u"-o", u"r.txt", u"a.txt"}},
        SpellingCase{
            "FormatJsonJoined", {u"--format=json", u"a.txt"}, {u"--format", u"json", u"a.txt"}},
        SpellingCase{
            "FormatTextJoined", {u"--format=text", u"a.txt"}, {u"--format", u"text", u"a.txt"}},
        SpellingCase{
            "FilesFromJoined", {u"--files-from=list.lst"}, {u"--files-from", u"list.lst"}}),
    test::RowName());

// Asks through -h where the earlier help test uses --help, and looks for the alternative spellings
// instead of the options.
TEST_F(CliFolder, HelpNamesEveryShortAndJoinedSpelling) {
  const Outcome outcome = Run({u"-h"});
  EXPECT_EQ(outcome.Status, 0);
  for (const char* spelling : {"-o OUTPUT, --output OUTPUT", "-q, --quiet", "-h, --help",
                               "--output=OUTPUT", "--format=json", "--files-from=LIST"}) {
    EXPECT_NE(outcome.Out.find(spelling), std::string::npos) << spelling;
  }
}

struct UsageCase {
  std::string Name;
  std::vector<std::u16string> Args;
  // The first line of standard error, without its line end. What follows it is not compared.
  std::string Err;
};

void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.Name; }

class CliUsage : public CliFolder, public testing::WithParamInterface<UsageCase> {};

// Status 2 marks a command line that was not understood, as opposed to 1 for a merge that failed.
TEST_P(CliUsage, FailsWithStatusTwoAndWritesNothing) {
  Write("a.txt", "[K]\r\nv=1\r\n");
  const Outcome outcome = Run(GetParam().Args);
  EXPECT_EQ(outcome.Status, 2);
  EXPECT_EQ(outcome.Out, "");
  // If there were no line end, find would return npos and the whole text would be compared.
  EXPECT_EQ(outcome.Err.substr(0, outcome.Err.find('\n')), GetParam().Err);
  // a.txt is a valid input in most rows, so the missing ok.txt shows that the arguments are
  // checked before any merging.
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

// A missing value and an unknown one give the same message for --format, and "--output=" with
// nothing after it counts as a missing name. Running a value into a long option without "=" makes
// it an unknown option. So does text after -q, which takes no value, unlike -o. Options by
// themselves are not enough: OnlyOptions needs a file to work on.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    testing::Values(
        UsageCase{"FormatUnknown",
                  {u"--format", u"xml", u"a.txt"},
                  "tarnwick-merge: option --format needs \"json\" or \"text\""},
        UsageCase{"FormatWithoutValue",
                  {u"a.txt", u"--format"},
                  "tarnwick-merge: option --format needs \"json\" or \"text\""},
        UsageCase{"FilesFromWithoutName",
                  {u"a.txt", u"--files-from"},
                  "tarnwick-merge: option --files-from needs a file name"},
        UsageCase{"OptionRunTogether",
                  {u"--dry-runx", u"a.txt"},
                  "tarnwick-merge: unknown option \"--dry-runx\""},
        UsageCase{"OnlyOptions", {u"--dry-run", u"--report"}, "tarnwick-merge: no file given"},
        UsageCase{"OutputWithoutName",
                  {u"a.txt", u"--output"},
                  "tarnwick-merge: option --output needs a file name"},
        UsageCase{"OutputJoinedToNothing",
                  {u"--output=", u"a.txt"},
                  "tarnwick-merge: option --output needs a file name"},
        UsageCase{"OutputRunTogether",
                  {u"--outputr.txt", u"a.txt"},
                  "tarnwick-merge: unknown option \"--outputr.txt\""},
        UsageCase{
            "ShortQuietRunTogether", {u"-qa.txt"}, "tarnwick-merge: unknown option \"-qa.txt\""}),
    test::RowName());

}  // namespace
}  // namespace tarnwick
