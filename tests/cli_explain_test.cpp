// --explain: the lines that counted into an entry, its case variants, what the
// result file held and the total; run in the process on small fixtures, held
// to the reference model on random drops, and run through the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/cli/explain.h"
#include "app/drop_intake.h"
#include "base/unicode.h"
#include "document/integer_text.h"
#include "tests/cli_support.h"
#include "tests/json_parse.h"
#include "tests/reference/reference_merge.h"
#include "tests/reference/reference_rules.h"
#include "tests/reference/reference_text.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using test::ScratchDir;

// One row of the table that ExplainOf runs. A missing Ok means no ok.txt is written beforehand,
// which an explanation reports as "the result file held: new". Expected is compared whole, so the
// order of files, lines and closing notes counts as much as the numbers.
struct Fixture {
  const char* Name;
  std::vector<std::string> Files;     // a.txt, b.txt, ... in list order (UTF-8)
  std::optional<std::string> Ok;      // ok.txt before the run
  std::vector<std::u16string> Query;  // the --explain texts
  std::string Expected;               // the explanation, with the folder's path as "DIR"
};

// GoogleTest finds this by argument-dependent lookup, so a failure names the row instead of
// dumping the bytes of the struct.
void PrintTo(const Fixture& row, std::ostream* out) { *out << row.Name; }

// The explanation of a dry run of the fixture's files, the folder named "DIR".
std::string ExplainOf(const Fixture& fixture) {
  ScratchDir dir;
  std::vector<std::u16string> paths;
  for (std::size_t i = 0; i < fixture.Files.size(); ++i) {
    // The name follows from the position: index 0 gives a.txt, index 1 gives b.txt. The scheme
    // holds for up to 26 files.
    paths.push_back(dir.File(std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".txt"));
    test::WriteBytes(paths.back(), fixture.Files[i]);
  }
  if (fixture.Ok) test::WriteBytes(dir.File(u"ok.txt"), *fixture.Ok);
  // The run gets a pointer to this recorder through MergeOptions, so it has to outlive RunDrop,
  // and its explanation is read only after the run returns.
  ExplainRecorder explain(fixture.Query);
  // The empty callback throws away the text the run passes to it, leaving the explanation as the
  // only output compared.
  RunDrop(
      paths, dir.File(u"ok.txt"), NativePathRules(), [](const std::u16string&) {},
      MergeOptions{&explain, false});
  std::string text = EncodeUtf8(ExplainText(explain.Explained(), true));
  // The folder differs from run to run, so it can't stand in an expected text. It is taken with
  // its trailing separator, which is why the replacement is "DIR/" and not "DIR".
  const std::string folder = EncodeUtf8(dir.File(u""));
  // Each listed file brings the folder in again, so the loop goes on until no occurrence is left.
  // Searching again from the same position is enough, because the replaced text lies at or after
  // it.
  for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), "DIR/");
  }
  return text;
}

class Explain : public testing::TestWithParam<Fixture> {};

// The expected text passes through the same query, run and formatting for each row, so a row fails
// on any difference, down to a line break.
TEST_P(Explain, ListsTheLinesThatCountedAndHowTheEntryEnds) {
  EXPECT_EQ(ExplainOf(GetParam()), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Explain,
    testing::Values(
        Fixture{"CaseVariantsJoinedIntoTheEntryOkTxtNames",
                {"[Gold]\r\nCount=12\r\n", "[GOLD]\r\nCOUNT=3\r\nCOUNT=x\r\n"},
                "[Gold]\r\ncount=1\r\n",
                {u"[gold] count"},
                "Explain [Gold] count:\n"
                "  DIR/a.txt\n"
                "    line 2: \"Count=12\" adds 12\n"
                "  DIR/b.txt\n"
                "    line 2: \"COUNT=3\" adds 3\n"
                "    line 3: \"COUNT=x\" adds 0, as its value is no integer\n"
                "  case variant joined into it: [GOLD] COUNT\n"
                "  the result file held: 1\n"
                "  total the run would write: 15\n"},
        Fixture{"RepeatedHeaderAndLinesThatDoNotCount",
                {"count=9\r\n[Gold]\r\ncount=1\r\ncount=2=3\r\ncount\r\n[gold]\r\ncount=5\r\n"
                 "[Gold]\r\ncount=7\r\n"},
                std::nullopt,
                {u"[Gold] count"},
                "Explain [Gold] count:\n"
                "  DIR/a.txt\n"
                "    line 3: \"count=1\" adds 1\n"
                "  the result file held: new\n"
                "  total the run would write: 1\n"},
        Fixture{"AnEntryNoFileNames",
                {"[Gold]\r\ncount=1\r\n"},
                "[Iron]\r\ny=4\r\n",
                {u"[Iron] y"},
                "Explain [Iron] y: no listed file names this entry, which the run leaves as it "
                "was\n"},
        Fixture{"AnAmbiguousNameExplainsEveryEntryItMatches",
                {"[a] b]\r\nc=1\r\n[a]\r\nb] c=2\r\n"},
                std::nullopt,
                {u"[A] B] C"},
                "Explain [a] b] c:\n"
                "  DIR/a.txt\n"
                "    line 4: \"b] c=2\" adds 2\n"
                "  the result file held: new\n"
                "  total the run would write: 2\n"
                "Explain [a] b] c:\n"
                "  DIR/a.txt\n"
                "    line 2: \"c=1\" adds 1\n"
                "  the result file held: new\n"
                "  total the run would write: 1\n"},
        Fixture{"PairsSharingTheirJoinedNamesKeepTheirOwnLines",
                {"[a_b]\r\nc=1\r\n[a]\r\nb_c=2\r\n", "[a_b]\r\nc=4\r\n"},
                std::nullopt,
                {u"[a] b_c", u"[A_B] C"},
                "Explain [a] b_c:\n"
                "  DIR/a.txt\n"
                "    line 4: \"b_c=2\" adds 2\n"
                "  the result file held: new\n"
                "  total the run would write: 2\n"
                "Explain [a_b] c:\n"
                "  DIR/a.txt\n"
                "    line 2: \"c=1\" adds 1\n"
                "  DIR/b.txt\n"
                "    line 2: \"c=4\" adds 4\n"
                "  the result file held: new\n"
                "  total the run would write: 5\n"},
        Fixture{"TheSameFileTwiceCountsTwice",
                {"[K]\r\nv=-2\r\n", "[K]\r\nv=-2\r\n"},
                std::nullopt,
                {u"[k] V", u"[K] w"},
                "Explain [K] v:\n"
                "  DIR/a.txt\n"
                "    line 2: \"v=-2\" adds -2\n"
                "  DIR/b.txt\n"
                "    line 2: \"v=-2\" adds -2\n"
                "  the result file held: new\n"
                "  total the run would write: -4\n"
                "Explain [K] w: no listed file names this entry, which the run leaves as it "
                "was\n"}),
    test::RowName());

TEST(EntrySplits, SplitsAtEachClosingBracketAndBlank) {
  // Joins each split as "section|key", so that a whole result compares as a plain list of strings,
  // order included.
  const auto splits = [](std::u16string_view text) {
    std::vector<std::u16string> flat;
    for (const EntryName& split : EntrySplits(text)) {
      flat.push_back(split.Section + u"|" + split.Ident);
    }
    return flat;
  };
  EXPECT_EQ(splits(u"[Gold] count"), std::vector<std::u16string>{u"Gold|count"});
  // Two places have a bracket followed by a blank, so there are two readings, the one with the
  // shorter section first.
  EXPECT_EQ(splits(u"[a] b] c"), (std::vector<std::u16string>{u"a|b] c", u"a] b|c"}));
  // An empty section and an empty key still make one split; only the brackets and the blank are
  // required.
  EXPECT_EQ(splits(u"[] "), std::vector<std::u16string>{u"|"});
  // Without the blank after the bracket, or without the opening bracket, there is no split at all.
  // The program turns that into a usage error, tested further down.
  EXPECT_EQ(splits(u"[Gold]count"), std::vector<std::u16string>{});
  EXPECT_EQ(splits(u"Gold count"), std::vector<std::u16string>{});
  EXPECT_TRUE(EntrySplits(u"").empty());
}

// Random drops: each entry's lines add up to the total written for it, which
// is the total the reference model writes.
TEST(Explain, EveryEntrysLinesAddUpToTheReferenceModelsTotal) {
  // The seed is fixed, so a failing round comes up again on the next run.
  std::mt19937 random(37);
  // The names are picked to collide. "A" and "a" differ only in case, and section "A" with key
  // "b_x" joins to the same "A_b_x" as section "A_b" with key "x". Lines credited by the joined
  // name alone would end up in the wrong entry.
  const std::vector<std::string> sections{"A", "a", "A_b", "B", "a_B"};
  const std::vector<std::string> keys{"x", "X", "b_x", "y", "B_x"};
  const std::vector<std::string> values{"1", "-3", "0x10", "abc", "", "7"};
  for (int round = 0; round < 40; ++round) {
    ScratchDir dir;
    std::vector<std::u16string> paths;
    std::vector<reference::ListedBytes> listed;
    for (int file = 0; file < 3; ++file) {
      std::string bytes;
      for (int line = 0; line < 12; ++line) {
        // About one key line in four gets a header before it, so sections repeat within a file and
        // some keys come before the first header.
        if (random() % 4 == 0) bytes += "[" + sections[random() % sections.size()] + "]\r\n";
        bytes += keys[random() % keys.size()] + "=" + values[random() % values.size()] + "\r\n";
      }
      paths.push_back(
          dir.File(u"in" + std::u16string(1, static_cast<char16_t>(u'0' + file)) + u".txt"));
      test::WriteBytes(paths.back(), bytes);
      // The model gets the same bytes in the same order as the files on disk; both sides must see
      // one and the same drop.
      listed.emplace_back(bytes);
    }
    // Asks for all 25 pairs of section and key. Some differ only in case and so reach the same
    // entry, and a pair that no file names has no entries, so the checks below pass over it.
    std::vector<std::u16string> queries;
    for (const std::string& section : sections) {
      for (const std::string& key : keys)
        queries.push_back(DecodeUtf8Lenient("[" + section + "] " + key));
    }
    ExplainRecorder explain(queries);
    RunDrop(
        paths, dir.File(u"ok.txt"), NativePathRules(), [](const std::u16string&) {},
        MergeOptions{&explain, false});
    // No earlier result is given to the model, matching the folder, where no ok.txt was written.
    const reference::MergeOutcome model = reference::ReferenceMerge(listed, std::nullopt);
    ASSERT_TRUE(model.Result);
    const auto loaded = reference::ReferenceLoad(*model.Result);
    ASSERT_TRUE(loaded);
    const auto document = reference::ReferenceDocument::Parse(loaded->Lines);
    const Explanation explained = explain.Explained();
    for (const ExplainedQuery& query : explained.Queries) {
      for (const ExplainedEntry& entry : query.Entries) {
        // Two separate checks follow: the lines must add up to the entry's own total, and that
        // total must be the value in the model's result. The first alone would miss a line that
        // both the list and the total left out.
        std::int64_t sum = 0;
        for (const CountedLine& line : entry.Lines) sum += line.Value;
        EXPECT_EQ(sum, entry.Total) << EncodeUtf8(query.Text);
        EXPECT_EQ(document.Value(entry.Saved.Section, entry.Saved.Ident),
                  std::optional<std::u16string>(Int64ToText(entry.Total)))
            << EncodeUtf8(query.Text) << " in round " << round;
      }
    }
  }
}

// --- Through the program -------------------------------------------------------

using test::CliFolder;
using test::Outcome;

// Both inputs name one entry in different case, and ok.txt holds 10. The total is 12 + 3 = 15; had
// the old value been added, it would be 25.
class CliExplain : public CliFolder {
 protected:
  void SetUp() override {
    Write("a.txt", "[Gold]\r\ncount=12\r\n");
    Write("b.txt", "[gold]\r\nCount=3\r\n");
    Write("ok.txt", "[Gold]\r\ncount=10\r\n");
  }
};

// Covers both spellings of the option, with the text as the next argument and after "=", and
// answers in the order asked. This run really writes, so the last line reads "total written".
TEST_F(CliExplain, FollowsTheRunAndWritesWhatTheRunWrites) {
  const Outcome outcome =
      Run({u"--quiet", u"--explain", u"[GOLD] COUNT", u"--explain=[Iron] y", u"a.txt", u"b.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, "Explain [Gold] count:\n  " + Full("a.txt") +
                             "\n    line 2: \"count=12\" adds 12\n  " + Full("b.txt") +
                             "\n    line 2: \"Count=3\" adds 3\n"
                             "  case variant joined into it: [gold] Count\n"
                             "  the result file held: 10\n  total written: 15\n"
                             "Explain [Iron] y: no listed file names this entry, which the run "
                             "leaves as it was\n");
  EXPECT_EQ(Read("ok.txt"), test::NewFileMark() + "[Gold]\r\ncount=15\r\n\r\n");
}

TEST_F(CliExplain, InJsonIsAMemberOfTheOneDocument) {
  const Outcome outcome = Run({u"--format", u"json", u"--dry-run", u"--explain", u"[gold] count",
                               u"--explain", u"[Iron] y", u"a.txt", u"b.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  const std::optional<test::JsonValue> document = test::ParseJson(outcome.Out);
  ASSERT_TRUE(document) << outcome.Out;
  const test::JsonValue& explained = (*document)[u"explain"];
  // Stops here on a wrong count, since the lines below index both queries.
  ASSERT_EQ(explained.Items.size(), 2U);
  EXPECT_EQ(explained[0][u"query"].String, u"[gold] count");
  const test::JsonValue& entry = explained[0][u"entries"][0];
  EXPECT_EQ(entry[u"section"].String, u"Gold");
  EXPECT_EQ(entry[u"key"].String, u"count");
  EXPECT_EQ(entry[u"lines"].Items.size(), 2U);
  // The second line comes from b.txt and keeps that file's spelling, though the entry is named
  // "count".
  EXPECT_EQ(entry[u"lines"][1][u"text"].String, u"Count=3");
  EXPECT_EQ(entry[u"lines"][1][u"value"].Integer, 3);
  EXPECT_EQ(entry[u"joined"][0][u"key"].String, u"Count");
  // The old value is a JSON string, while the total is a number.
  EXPECT_EQ(entry[u"old"].String, u"10");
  EXPECT_EQ(entry[u"total"].Integer, 15);
  EXPECT_TRUE(explained[1][u"entries"].Items.empty());
  EXPECT_EQ(Read("ok.txt"), "[Gold]\r\ncount=10\r\n") << "a dry run writes nothing";
}

TEST_F(CliExplain, AnEntryThatIsNoSectionAndKeyIsAUsageError) {
  // One text lacks the brackets, one lacks the blank after them, and one is empty.
  for (const char16_t* text : {u"Gold count", u"[Gold]count", u""}) {
    const Outcome outcome = Run({u"--explain", text, u"a.txt"});
    EXPECT_EQ(outcome.Status, 2) << EncodeUtf8(text);
    EXPECT_TRUE(outcome.Err.starts_with(
        "tarnwick-merge: option --explain needs an entry written as \"[SECTION] KEY\"\n"))
        << outcome.Err;
  }
  // The refused runs must leave the result file as SetUp wrote it.
  EXPECT_EQ(Read("ok.txt"), "[Gold]\r\ncount=10\r\n");
}

TEST_F(CliExplain, ChangesNoByteOfTheResult) {
  const Outcome plain = Run({u"a.txt", u"b.txt"});
  const std::string written = Read("ok.txt");
  // The first run has replaced ok.txt, so it is put back; both runs must start from the same file
  // for their results and logs to be comparable.
  Write("ok.txt", "[Gold]\r\ncount=10\r\n");
  const Outcome explained = Run({u"--explain", u"[Gold] count", u"a.txt", u"b.txt"});
  EXPECT_EQ(Read("ok.txt"), written);
  EXPECT_TRUE(explained.Out.starts_with(plain.Out)) << "the log lines, then the explanation";
}

}  // namespace
}  // namespace tarnwick
