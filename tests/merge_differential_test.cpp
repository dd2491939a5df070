// The merge against the plain model of its rules: over a table of tricky
// inputs in every encoding and over seeded random inputs, both must end with
// the same failure, or with the same ok.txt bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "document/text_file.h"
#include "platform/platform.h"
#include "platform/processor_level.h"
#include "tests/reference/engine_merge.h"
#include "tests/reference/reference_merge.h"
#include "tests/support/fast_paths_scope.h"
#include "tests/test_support.h"

namespace tarnwick::reference {

void PrintTo(const MergeOutcome& outcome, std::ostream* out) { *out << Show(outcome); }

}  // namespace tarnwick::reference

namespace tarnwick::test {

namespace {

using reference::Escaped;
using reference::MergeOutcome;

using namespace std::string_literals;

constexpr unsigned kCodePages[] = {1252, 936, 65001};
constexpr TextEncoding kEncodings[] = {TextEncoding::DefaultCodePage, TextEncoding::Utf8,
                                       TextEncoding::Utf16LE, TextEncoding::Utf16BE};

const char* NameOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::DefaultCodePage:
      return "default code page";
    case TextEncoding::Utf8:
      return "UTF-8 with mark";
    case TextEncoding::Utf16LE:
      return "UTF-16LE";
    case TextEncoding::Utf16BE:
      return "UTF-16BE";
  }
  return "?";
}

std::string Le(std::u16string_view text) { return "\xFF\xFE" + test::Utf16Bytes(text, false); }
std::string Be(std::u16string_view text) { return "\xFE\xFF" + test::Utf16Bytes(text, true); }

// The bytes of a file holding text in an encoding; the default code page
// substitutes what it cannot represent, as any editor saving in it would.
std::string Encoded(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::DefaultCodePage: {
      std::string bytes;
      platform::EncodeDefaultCodePage(text, bytes);
      return bytes;
    }
    case TextEncoding::Utf8:
      return "\xEF\xBB\xBF" + EncodeUtf8(text);
    case TextEncoding::Utf16LE:
      return Le(text);
    case TextEncoding::Utf16BE:
      return Be(text);
  }
  return {};
}

// The system's files without the flush to disk that ends a save: it changes
// no byte, and would take most of the time of these many small merges.
class UnflushedFiles : public ForwardingFiles {
 public:
  platform::ErrorCode Flush(platform::FileHandle /*file*/) override { return 0; }
};

// Installs UnflushedFiles for one test.
class QuickSaves {
 public:
  QuickSaves() = default;
  QuickSaves(const QuickSaves&) = delete;
  QuickSaves& operator=(const QuickSaves&) = delete;

 private:
  UnflushedFiles files_;
  FilesScope scope_{files_};
};

// One drop: the listed inputs in1.txt, in2.txt, ..., the result file ok.txt
// as it was before (none when absent), whether ok.txt is listed after the
// first input, and whether a missing file and a folder are listed after it too.
struct Drop {
  std::vector<std::string> Inputs = {};
  std::optional<std::string> Existing = std::nullopt;
  bool ResultListed = false;
  bool OddPaths = false;
};

std::string Show(const Drop& drop) {
  std::string shown;
  for (std::size_t i = 0; i < drop.Inputs.size(); ++i) {
    shown += "in" + std::to_string(i + 1) + ".txt: \"" + Escaped(drop.Inputs[i]) + "\"\n";
  }
  shown += drop.Existing ? "ok.txt: \"" + Escaped(*drop.Existing) + "\"" : "no ok.txt";
  if (drop.ResultListed) shown += ", listed";
  return shown;
}

// Runs the merge over a drop in a fresh folder and compares its outcome
// with the model's, which it returns.
MergeOutcome ExpectSameOutcome(const Drop& drop) {
  ScratchDir dir;
  std::vector<std::u16string> list;
  for (std::size_t i = 0; i < drop.Inputs.size(); ++i) {
    const std::u16string path =
        dir.File(u"in" + DecodeUtf8Lenient(std::to_string(i + 1)) + u".txt");
    WriteBytes(path, drop.Inputs[i]);
    list.push_back(path);
  }
  const auto second = [&] { return list.begin() + (list.empty() ? 0 : 1); };
  if (drop.OddPaths) {
    std::filesystem::create_directory(dir.Path() / "folder.txt");
    list.insert(second(), {dir.File(u"missing.txt"), dir.File(u"folder.txt")});
  }
  const std::u16string result = dir.File(u"ok.txt");
  if (drop.Existing) WriteBytes(result, *drop.Existing);
  if (drop.ResultListed) list.insert(second(), result);
  const MergeOutcome expected = reference::ReferenceMergeOfFiles(list, result);
  const MergeOutcome outcome = reference::EngineMerge(list, result);
  EXPECT_EQ(outcome, expected) << Show(drop);
  return outcome;
}

// The outcome a table row promises whatever the encoding: a failure with
// this message that leaves ok.txt as it was, or a written ok.txt.
void ExpectRowOutcome(const MergeOutcome& outcome, const Drop& drop, const char16_t* failure) {
  if (failure != nullptr) {
    EXPECT_EQ(EncodeUtf8(outcome.Message), EncodeUtf8(failure));
    EXPECT_EQ(outcome.Result, drop.Existing);
  } else {
    EXPECT_EQ(outcome.FailureKind, "") << EncodeUtf8(outcome.Message);
    EXPECT_TRUE(outcome.Result.has_value());
  }
}

// --- A table of tricky texts, each in every encoding under every code page ---

struct TextCase {
  std::string Name;
  std::vector<std::u16string> Inputs;
  std::optional<std::u16string> Existing = std::nullopt;
  // The existing result's own encoding; none for the inputs' one.
  std::optional<TextEncoding> ExistingEncoding = std::nullopt;
  bool ResultListed = false;
  const char16_t* Failure = nullptr;
};

void PrintTo(const TextCase& row, std::ostream* out) { *out << row.Name; }

// Keys k<first> to k<last - 1> with the value of their number, in this order.
std::u16string NumberedKeys(int first, int last, int step = 1) {
  std::u16string text;
  for (int i = first; step > 0 ? i < last : i > last; i += step) {
    const std::u16string number = DecodeUtf8Lenient(std::to_string(i));
    text += u"k" + number + u"=" + number + u"\n";
  }
  return text;
}

// A comment line of 100 units: text enough past the lines before it for the
// expected run's window to reach them.
std::u16string LongComment() { return u";" + std::u16string(99, u'x') + u"\n"; }

std::vector<TextCase> TextCases() {
  return {
      {"RepeatedHeadersInOtherLetterCase",
       {u"[A]\nx=1\n[a]\nx=100\n[B]\ny=2\n[b]\ny=5\n[A]\nx=7\n", u"[a]\nX=2\n[B]\nY=3\n"}},
      {"HeaderWithATrailingComment",
       {u"[A] ;x\nk=1\n[A]\nk=2\n[A] ;x\nk=3\n[B] ;main\nk=4\n", u"[B]\n[B] ;x=1\nk=8\n"}},
      {"HashStartsNoComment", {u"[A]\n#x=1\n#x=2\n", u"[A]\n#X=3\n# x = 4\n"}},
      {"TabsAndIdeographicSpaceAroundEquals",
       {u"[A]\nx\t=\t1\nx\u3000=2\n\u3000x=3\nx=\u30004\n\tx = 5 \t\n\u00A0x\u00A0=6\n",
        u"[A]\nx\u3000 = 16\n[\u3000A]\nx=32\n"}},
      {"SeveralEqualsSkipTheLine", {u"[K]\nx=1=2\ny==\nz=3\n=\n==\nw= = \n"}},
      {"BareLines", {u"[K]\nx\nx=5\nnote\n  spaced  note \n", u"[K]\nx=1\nx\n"}},
      {"EmptyKey", {u"[S]\n=5\n = 6\n=\n", u"[S]\n=1\n[]\n=2\n[ ]\n=4\n"}},
      {"LinesBeforeTheFirstHeader", {u"top=1\nbare\n; c\n[A]\ntop=2\n", u"x=9\n\n  y = 1"}},
      {"CjkNames",
       {u"[参数]\n值=1\n價=2\n[數據]\n值=3\n", u"[参数]\n值=4\n[數據]\n價=5\n"},
       u"[參數]\n值=0\n"},
      {"LetterCaseOutsideAscii", {u"[é]\nÉ=1\n[É]\né=2\n", u"[É]\nÉ=4\né=8\n"}},
      {"SurrogatePairsAndLoneSurrogates", {u"[😀]\n😀=1\n\xD800=2\n", u"[😀]\n😀=4\n[\xDC00]\nx=8\n"}},
      {"ValuesInHexOutOfRangeAndGrouped",
       {u"[K]\nh=0x1A\nd=$ff\nm=-$FFFFFFFF\nbig=9223372036854775807\nover=9223372036854775808\n"
        u"g=1,000\nf=1.5\nw=abc\nn=12 ;note\nq=\"5\"\nt=+7\nz=007\nnine=$100000000\n"
        u"nul=1\0 2\n"s,
        u"[K]\nh=x10\nbig=-1\nX=0X7fffffff\n"}},
      {"ValuesAtTheEdgeOfPlainDecimals",
       {u"[K]\na=999999999999999999\nb=1000000000000000000\nc=-999999999999999999\n"
        u"d=+000000000000000000001\ne=-\nf=+\ng=-0\n"}},
      {"TotalThatLeavesTheRange",
       {u"[K]\nx=9223372036854775807\n", u"[K]\nx=1\n"},
       u"[Old]\nv=1\n",
       std::nullopt,
       false,
       u"The total of key \"x\" in section \"K\" exceeds the 64-bit integer range"},
      {"LetterCaseVariantsWhoseJoinLeavesTheRange",
       {u"[K]\nx=9223372036854775807\n", u"[k]\nX=1\n"},
       std::nullopt,
       std::nullopt,
       false,
       u"The total of key \"x\" in section \"K\" exceeds the 64-bit integer range"},
      {"SeveralLetterCaseJoinsThatLeaveTheRange",
       {u"[K]\ngold=9223372036854775807\nsilver=9223372036854775807\ntin=9223372036854775807\n"
        u"iron=9223372036854775807\nlead=9223372036854775807\nzinc=9223372036854775807\n",
        u"[k]\nGOLD=1\nSILVER=1\nTIN=1\nIRON=1\nLEAD=1\nZINC=1\n"},
       std::nullopt,
       std::nullopt,
       false,
       u"The total of key \"lead\" in section \"K\" exceeds the 64-bit integer range"},
      {"TotalThatLeavesTheRangeOnlyFromTheLastLineBack",
       {u"[K]\nx=-1\nx=9223372036854775807\nx=1\n"},
       std::nullopt,
       std::nullopt,
       false,
       u"The total of key \"x\" in section \"K\" exceeds the 64-bit integer range"},
      {"LargeValueAfterLinesOfTheSameFile",
       {u"[S]\na=5\n", u"[S]\na=1\nnew=2\nb=9223372036854775807\n[T]\nc=3\n", u"[S]\na=1\nb=-8\n"}},
      {"LargeValueOfANewKeyAmongKnownKeys",
       {u"[S]\na=1\nb=1\nc=1\n", u"[S]\na=1\nx=9223372036854775807\nc=1\n"}},
      {"UnderscoreInNames", {u"[a_b]\nc=1\n[a]\nb_c=2\n", u"[a]\nb_c=4\n[a_]\n_b=8\n"}},
      {"SeveralFilesWithAnExistingResultInUtf16Le",
       {u"[Gold]\ncount=1\n", u"[GOLD]\ncount=2\nCOUNT=3\n[New]\nk=1\n", u"[gold]\nCount=4\n"},
       u"[gold]\nCOUNT=100\nkept=x\n\n[Other]\nz=3\n",
       TextEncoding::Utf16LE},
      {"ResultListedAmongTheInputs",
       {u"[A]\nx=1\n"},
       u"[A]\nx=2\ny=abc\nbig=9999999999\n",
       std::nullopt,
       true},
      {"EmptyAndCommentOnlyFiles", {u"", u"; only\n\n \t\n", u"[A]\n"}},
      {"LineEnds", {u"[A]\r\nx=1\ry=2\nz=3\n\rw=4\r\r\nv=5", u"\r\n\r\n[A]\r\r\nx=1\n\n"}},
      {"SameKeysInTheSameOrderAndInOthers",
       {u"[S]\na=1\nb=2\nc=3\n", u"[S]\na=1\nb=2\nc=3\n", u"[S]\nc=1\nb=2\na=3\nd=4\n",
        u"[S]\nA=1\nb=2\n", u"[T]\na=1\n[S]\nb=1\n"}},
      {"SectionsPastTheLastFilesLast",
       {u"[A]\nx=1\n", u"[A]\nx=2\n[B]\nx=4\n", u"[A]\nx=8\n[B]\nx=16\n[C]\nx=32\n[D]\nx=64\n"}},
      {"ManyKeysInTheTablesOrder",
       {u"[S]\n" + NumberedKeys(0, 300), u"[S]\n" + NumberedKeys(299, -1, -1) + u"[s]\nk1=1\n",
        u"[s]\n" + NumberedKeys(0, 300, 7)}},
      {"SectionsPastOneReplayChunk",
       {u"[S]\n" + NumberedKeys(0, 9000), u"[S]\n" + NumberedKeys(0, 9000),
        u"[S]\n" + NumberedKeys(1, 9000) + u"[T]\n" + NumberedKeys(0, 5000, 3)}},
      // The third file's lines stand where the fast paths expect a key of
      // the last file and a plain value, or the next section's header; the
      // long comment gives them text enough to be read that way.
      {"ShortValueThenBlankAndTextWhereAPlainValueIsExpected",
       {u"[S]\na=1\n[城]\n金=1\n", u"[S]\na=1\n[城]\n金=1\n",
        u"[S]\na=5 x\n[城]\n金=7 x\n" + LongComment()}},
      {"HeaderThenTextWhereTheNextHeaderIsExpected",
       {u"[城]\n金=1\n[B]\nb=1\n", u"[城]\n金=1\n[B]\nb=1\n",
        u"[城]\n金=1\n[B] x\nb=2\n[B]x\nb=4\n" + LongComment()}},
      // Lines written by hand where the run expects the last file's keys and
      // headers: blanks, comments and empty lines it passes over, and near
      // misses it must leave to the parser.
      {"BlanksAroundTheEqualsWhereKeysAreExpected",
       {u"[S]\na=1\nb=2\n[城]\n金=1\n", u"[S]\na=1\nb=2\n[城]\n金=1\n",
        u" [S]\n\ta = 5\nb\t=\t-7  \n[ 城 ]\t\n 金 =8\n" + LongComment()}},
      {"CommentsAndEmptyLinesWhereKeysAreExpected",
       {u"[S]\na=1\nb=2\n[城]\n金=1\n", u"[S]\na=1\nb=2\n[城]\n金=1\n",
        u"[S]\n; c\na=5\n\n \t\nb=6\n;b=100\n\n\n[城]\n\t;x=1\n金=3\n" + LongComment()}},
      // The second file's lines leave the units up to their values at their
      // places; the third's start with the same units, then differ.
      {"LinesThatStartAsTheLastFilesWrittenByHand",
       {u"[S]\na = 1\nb = 1\nc = 1\n", u"[S]\na = 1\nb = 1\nc = 1\n" + LongComment(),
        u"[S]\na = 5 x\nb = 6  \nc = -\n" + LongComment()}},
      // A place that holds another key in the third file forgets how its
      // lines were written: the fourth's line of the old key is that key's.
      {"AKeyThatLeftItsPlaceWrittenByHand",
       {u"[S]\na = 1\n" + LongComment(), u"[S]\na = 1\n" + LongComment(),
        u"[S]\nb = 2\n" + LongComment(), u"[S]\na = 5\n" + LongComment()}},
      {"NearMissesWrittenByHandWhereKeysAreExpected",
       {u"[S]\na=1\nb=2\nc=3\nd=4\n[T]\nt=1\n", u"[S]\na=1\nb=2\nc=3\nd=4\n[T]\nt=1\n",
        u"[S]\na = 5 ;c\nb = = 6\nc = 7 7\nd x = 8\n#a = 9\n[ T ] x\nt = 10\n[ T ]]\nt=11\n" +
            LongComment()}},
      // The first file leaves no budget: the second is replayed, its
      // sections from the last to the first, which names the shared record
      // after [a] and gives the new keys their slots in that order.
      {"ReplayCountsSectionsFromTheLastToTheFirst",
       {u"[K]\nx=9223372036854775807\n",
        u"[a_b]\nc=1\n[a]\nb_c=2\n[T]\nt=1\nu=1\n[U]\nv=1\nw=1\n"}},
  };
}

class DifferentialText : public testing::TestWithParam<TextCase> {};

// The row's files, each in the given encoding (the result file in its own where the row says).
Drop DropOf(const TextCase& row, TextEncoding encoding) {
  Drop drop;
  for (const std::u16string& input : row.Inputs) drop.Inputs.push_back(Encoded(input, encoding));
  if (row.Existing) drop.Existing = Encoded(*row.Existing, row.ExistingEncoding.value_or(encoding));
  drop.ResultListed = row.ResultListed;
  return drop;
}

TEST_P(DifferentialText, GivesTheModelsOutcomeInEveryEncoding) {
  const TextCase& row = GetParam();
  QuickSaves quick;
  for (const unsigned codePage : kCodePages) {
    CodePageScope scope(codePage);
    for (const TextEncoding encoding : kEncodings) {
      SCOPED_TRACE(std::string(NameOf(encoding)) + " under code page " + std::to_string(codePage));
      const Drop drop = DropOf(row, encoding);
      ExpectRowOutcome(ExpectSameOutcome(drop), drop, row.Failure);
    }
  }
}

// What the row's drops leave behind with the processor kept at one level.
std::vector<MergeOutcome> TextOutcomesAt(const TextCase& row, platform::ProcessorLevel level) {
  const ProcessorLevelScope limited(level);
  std::vector<MergeOutcome> outcomes;
  for (const unsigned codePage : kCodePages) {
    CodePageScope scope(codePage);
    for (const TextEncoding encoding : kEncodings) {
      outcomes.push_back(ExpectSameOutcome(DropOf(row, encoding)));
    }
  }
  return outcomes;
}

TEST_P(DifferentialText, GivesTheScalarOutcomeOnEveryProcessorPath) {
  QuickSaves quick;
  const std::vector<MergeOutcome> scalar =
      TextOutcomesAt(GetParam(), platform::ProcessorLevel::Scalar);
  for (const platform::ProcessorLevel level : ProcessorLevelsHere()) {
    SCOPED_TRACE(LevelName(level));
    EXPECT_EQ(TextOutcomesAt(GetParam(), level), scalar);
  }
}

INSTANTIATE_TEST_SUITE_P(TrickyTexts, DifferentialText, testing::ValuesIn(TextCases()), RowName());

// --- A table of tricky bytes, each under every code page ----------------------

struct BytesCase {
  std::string Name;
  Drop Files;
  const char16_t* Failure = nullptr;
};

void PrintTo(const BytesCase& row, std::ostream* out) { *out << row.Name; }

constexpr const char16_t* kNoMapping =
    u"No mapping for the Unicode character exists in the target multi-byte code page";

std::vector<BytesCase> BytesCases() {
  return {
      {"IllFormedUtf8InTheLastLine",
       {{"[K]\nx=1\n", "\xEF\xBB\xBF[K]\nx=2\ny=\xC0\xAF", "[K]\nx=4\n"}, "[K]\nx=5\n"},
       kNoMapping},
      {"IllFormedUtf8InTheLastLineOfTheResult",
       {{"[K]\nx=1\n"}, "\xEF\xBB\xBF[K]\nx=5\n\xED\xA0\x80"},
       kNoMapping},
      {"IllFormedUtf8WithoutAMark",
       {{"[K]\nx=1\n\xE2\x82", "[\xC0\xAF]\n\xFF=1\n[\xED\xA0\x80]\nx=2\n", "[K]\n\xE2\x82=3\n"}}},
      {"WellFormedUtf8WithoutAMark",
       {{"[A]\nx=1\n", "[A]\nx=2\n\xC3\xA9=1\n[\xE5\x8F\x82]\n\xC3\x89=2\n"}, "[A]\n\xC3\xA9=7\n"}},
      {"OddByteAtTheEndOfUtf16",
       {{Le(u"[K]\r\nx=1\r\n") + "X", Be(u"[K]\nx=2\n") + "\x01", Le(u"[K]\nx=4") + "="}}},
      {"OneByteAfterTheUtf16Mark",
       {{"[K]\nx=1\n",
         "\xFF\xFE"
         "A"},
        "[K]\nx=5\n"},
       kNoMapping},
      {"MarkOnlyFiles",
       {{"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB", "[K]\nx=1\n"}, "\xEF\xBB\xBF"}},
      {"MarkOnlyResultInUtf16", {{"[K]\nx=1\n"}, "\xFF\xFE"}},
      {"NonAsciiBytesOfACodePage",
       {{"[Caf\xE9]\r\nx=\x80\r\n\xE9=1\r\n\xA0y\xA0=2\r\n[CAF\xC9]\r\nx=5\r\n",
         "[caf\xE9]\r\n\xC9=4\r\n\x81\x8D=1\r\n\x8D=\x9D\r\n"},
        "[Caf\xE9]\r\n\xE9=16\r\n"}},
      // In GBK 0x81 0x5D is one character, and 0x81 0x5B another: their
      // trail bytes are no brackets there, unlike in a single-byte code page.
      {"GbkTrailBytesThatLookLikeBrackets",
       {{"[A]\nx=1\n[A\x81]\ny=2\n\x81[z=3\n[\x81]]\nw=4\nv\x81=5\n[\x81[x]\nu=6\n",
         "[\x81]]\nw=8\n[A]\n\x81]=16\n"}}},
      {"GbkDoubleByteNames",
       {{"[\xB2\xCE\xCA\xFD]\n\xD6\xB5=1\n", "[A]\nx=1\n", "[\xB2\xCE\xCA\xFD]\n\xD6\xB5=2\n"}}},
      // GBK names: 城 B3C7, 金 BDF0, 币 B1D2, 银 D2F8, 两 C1BD, 參 85A2, 丂 8140, 乕 815B,
      // 乚 815D.
      // Text whose pairs are known and none ends in "]" is read as bytes.
      {"GbkNamesReadAsBytes",
       {{"[\xB3\xC7]\n\xBD\xF0=1\n\xD2\xF8\xC1\xBD=2\n[A]\nx=1\n",
         "[\xB3\xC7]\n\xBD\xF0=2\n\xD2\xF8\xC1\xBD=4\n\xB1\xD2=8\n[A]\nx=2\n",
         "[A]\nx=4\n\x81\x40"
         "a=1\n[\xB3\xC7]\n\xD2\xF8\xC1\xBD=16\n\xBD\xF0=32\n\xBD\xF0 =64\n"
         "\xBD\xF0\xB1\xD2=1\n[ \xB3\xC7 ]\n\xBD\xF0=128\n[\x85\xA2\x81[]\n\x81[=1\n",
         "[\x85\xA2\x81[]\n\x81[=2\n[\xB3\xC7]\n\xBD\xF0=256\n\xD2\xF8=1\n\xC1\xBD=1\n",
         // Names that differ only past their first character, in the places of the last file.
         "[\xB3\xC7]\n\xBD\xF0\xB1\xD2=1\n\xBD\xF0"
         "a=1\n",
         "[\xB3\xC7]\n\xBD\xF0\xD2\xF8=2\n\xBD\xF0"
         "b=2\n"},
        "[\xB3\xC7]\n\xBD\xF0=1000\n\xB1\xD2=kept\n"}},
      // A pair that ends in "]" (such as a line "[城乚", which is no header), a
      // lone lead byte or a pair that is no character has its file decoded
      // first; the names meet those read as bytes.
      {"GbkNamesReadAsBytesAndDecoded",
       {{"[\xB3\xC7]\n\xBD\xF0=1\n\x81\x5D=2\n", "[\xB3\xC7]\n\xBD\xF0=4\n\x81\x5D=8\n",
         "[\x81\x5D]\n\xBD\xF0=1\n[\xB3\xC7]\n\xBD\xF0=16\n[\xB3\xC7\x81\x5D\n\xBD\xF0=512\n",
         "[\xB3\xC7]\n\xBD\xF0=32\n\xD2\xF8=\xD6", "[\xB3\xC7]\n\xBD\xF0=64\n\x81\x7F=1\n",
         "[\xB3\xC7]\n\xD2\xF8=2\n\xBD\xF0=128\n"}}},
      // Values near the 64-bit limit have files read again backwards. Under
      // UTF-8 the names are one name of substitutes, whose total stays in range too.
      {"GbkNamesWithValuesNearTheLimit",
       {{"[\xB3\xC7]\n\xBD\xF0=9223372036854775806\n\xD2\xF8=-9223372036854775807\n",
         "[\xB3\xC7]\n\xD2\xF8=-1\n\xB1\xD2=9223372036854775807\n\xBD\xF0=1\n[A]\nx=1\n",
         "[A]\nx=9223372036854775806\n[\xB3\xC7]\n\xC1\xBD=3\n\xB1\xD2=-5\n"}}},
      {"GbkNamesBesideATotalThatLeavesTheRange",
       {{"[\xB3\xC7]\n\xBD\xF0=1\n[K]\nx=9223372036854775807\n",
         "[K]\nx=1\n[\xB3\xC7]\n\xBD\xF0=2\n"},
        "[K]\nx=5\n"},
       u"The total of key \"x\" in section \"K\" exceeds the 64-bit integer range"},
      {"Utf16UnitsHoldingDelimiterBytes",
       {{Le(u"[A]\n\u0D3D\u3D0A=1\n\u5B5D=2\n[\u5D5B]\n\u3B00=4\n"),
         Be(u"[A]\n\u0D3D\u3D0A=8\n\u0A0D\u0D0A=16\n")}}},
      {"SectionPastTheRecentList",
       {{EncodeUtf8(u"[S]\n" + NumberedKeys(0, 66000)),
         EncodeUtf8(u"[S]\n" + NumberedKeys(0, 66000)),
         EncodeUtf8(u"[S]\n" + NumberedKeys(1, 66001) + u"k0=1\n")}}},
      {"SectionsInAnotherOrderThanTheLastFile",
       {{"[A]\nx=1\n[B]\ny=1\n", "[B]\ny=2\n[A]\nx=2\n[C]\nz=1\n", "[A]\nx=4\n[c]\nw=2\n[B]\ny=8\n",
         "[A]\nx=16\n"}}},
      // The same bytes are one name in UTF-8 and another in a code page.
      {"SameNameBytesInUtf8AndInTheCodePage",
       {{"\xEF\xBB\xBF[S]\n\xC3\xA9=1\n[\xC3\xBC]\nk=1\n",
         "\xEF\xBB\xBF[S]\n\xC3\xA9=2\n[\xC3\xBC]\nk=2\n", "[S]\n\xC3\xA9=4\n[\xC3\xBC]\nk=4\n",
         "\xEF\xBB\xBF[S]\n\xC3\xA9=8\n[\xC3\xBC]\nk=8\n"}}},
      {"PlacesWhoseKeysChange",
       {{"[S]\n\xC3\xA9=1\n\xC3\xBC=2\n", "[S]\n\xC3\xA9=4\n\xC3\xBC=8\n",
         "[S]\n\xC3\xBC=16\n\xC3\xA9=32\n", "[S]\n\xC3\xA9=64\n\xC3\xBC=128\n"}}},
      {"MissingFileAndFolderListed", {{"[K]\nx=1\n", "[K]\nx=2\n"}, "[K]\nx=4\n", true, true}},
  };
}

class DifferentialBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(DifferentialBytes, GivesTheModelsOutcomeUnderEveryCodePage) {
  const BytesCase& row = GetParam();
  QuickSaves quick;
  for (const unsigned codePage : kCodePages) {
    SCOPED_TRACE("code page " + std::to_string(codePage));
    CodePageScope scope(codePage);
    ExpectRowOutcome(ExpectSameOutcome(row.Files), row.Files, row.Failure);
  }
}

TEST_P(DifferentialBytes, GivesTheScalarOutcomeOnEveryProcessorPath) {
  const BytesCase& row = GetParam();
  QuickSaves quick;
  for (const unsigned codePage : kCodePages) {
    SCOPED_TRACE("code page " + std::to_string(codePage));
    CodePageScope scope(codePage);
    const auto outcomeAt = [&](platform::ProcessorLevel level) {
      const ProcessorLevelScope limited(level);
      return ExpectSameOutcome(row.Files);
    };
    const MergeOutcome scalar = outcomeAt(platform::ProcessorLevel::Scalar);
    for (const platform::ProcessorLevel level : ProcessorLevelsHere()) {
      SCOPED_TRACE(LevelName(level));
      EXPECT_EQ(outcomeAt(level), scalar);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TrickyBytes, DifferentialBytes, testing::ValuesIn(BytesCases()),
                         RowName());

// --- Seeded random inputs ------------------------------------------------------

// Plain modulo over mt19937, so that a seed gives the same input everywhere.
class Pick {
 public:
  explicit Pick(unsigned seed) : engine_(seed) {}
  std::size_t Below(std::size_t count) { return engine_() % count; }
  bool OneIn(std::size_t count) { return Below(count) == 0; }
  template <typename T>
  const T& One(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  std::mt19937 engine_;
};

template <typename Text>
Text Widened(std::string_view ascii) {
  return Text(ascii.begin(), ascii.end());
}

// A document of headers, value lines, bare lines, comments and runs of loose
// pieces. Names come from few pieces, the first four of them ASCII,
// and most sections from a short list, so that sections recur across files
// and names repeat, also in other letter case.
template <typename Text>
Text RandomDocument(Pick& pick, const std::vector<Text>& namePieces) {
  static const std::vector<std::string> kBlanks = {"", "", "", " ", "\t", "  ", "\x01"};
  static const std::vector<std::string> kEnds = {"\n", "\r\n", "\r", "\n\r"};
  static const std::vector<std::string> kSections = {"A", "a", "S", ""};
  static const std::vector<std::string> kValues = {"1",
                                                   "-2",
                                                   "0x10",
                                                   "$ff",
                                                   "",
                                                   "abc",
                                                   "007",
                                                   "+3",
                                                   "1,000",
                                                   "12 ;c",
                                                   "2147483648",
                                                   "x=1",
                                                   "-9223372036854775808",
                                                   "99999999999",
                                                   "5 x",
                                                   "-12345678",
                                                   "123456789"};
  static const std::vector<std::string> kLoose = {"=", "[",  "]",  ";",  "#",
                                                  " ", "\t", "\r", "\n", "1"};
  const auto blank = [&] { return Widened<Text>(pick.One(kBlanks)); };
  const auto name = [&] {
    const std::size_t spread = pick.OneIn(2) ? 4 : namePieces.size();
    Text text;
    for (std::size_t count = pick.Below(4); count > 0; --count)
      text += namePieces[pick.Below(spread)];
    return text;
  };
  Text document;
  for (std::size_t lines = pick.Below(20); lines > 0; --lines) {
    Text line;
    switch (pick.Below(12)) {
      case 0:
      case 1:
        line = blank() + Widened<Text>("[") + blank() +
               (pick.OneIn(4) ? name() : Widened<Text>(pick.One(kSections))) + blank() +
               Widened<Text>("]");
        if (pick.OneIn(8)) line += Widened<Text>(pick.OneIn(2) ? " ;c" : " x");
        break;
      case 8:
        line = blank() + name() + blank();
        break;
      case 9:
        line = Widened<Text>(";") + name() + Widened<Text>("=1");
        break;
      case 10:
        line = blank();
        break;
      case 11:
        for (std::size_t count = 1 + pick.Below(6); count > 0; --count) {
          line += pick.OneIn(2) ? Widened<Text>(pick.One(kLoose)) : pick.One(namePieces);
        }
        break;
      default: {
        const std::string value = pick.OneIn(40) ? "9223372036854775807" : pick.One(kValues);
        line = blank() + name() + blank() + Widened<Text>("=") + blank() + Widened<Text>(value) +
               blank();
        break;
      }
    }
    document += line;
    if (lines > 1 || !pick.OneIn(3)) document += Widened<Text>(pick.One(kEnds));
  }
  return document;
}

// A drop of files that share one layout, as most real drops do: the same
// sections and keys in the same order, each file with values of its own,
// half of them written by hand (blanks around names, "=" and values, blanks
// inside a header's brackets, comments and empty lines), and now and then a
// line written at the edge of a fast path (a value they do not read, a
// header followed by text, another key at a place, a line or a header more
// or less). A long comment ends most files, so that the expected run's
// window reaches their lines.
template <typename Text>
std::vector<Text> LayoutDrop(Pick& pick, const std::vector<Text>& namePieces) {
  static const std::vector<std::string> kPlain = {"1",    "-2",     "0",        "+3",       "007",
                                                  "1234", "-98765", "12345678", "-99999999"};
  static const std::vector<std::string> kEdges = {
      "5 x", "123456789", "", "x", "5=6", "0x10", "-", "1 ;c", "\t7", "9223372036854775807"};
  static const std::vector<std::string> kEnds = {"\n", "\r\n", "\r"};
  const auto name = [&] {
    Text text;
    for (std::size_t count = 1 + pick.Below(3); count > 0; --count) {
      text += namePieces[pick.Below(namePieces.size())];
    }
    return text;
  };
  struct Section {
    Text Name;
    std::vector<Text> Keys;
  };
  std::vector<Section> layout(1 + pick.Below(3));
  for (Section& section : layout) {
    section.Name = name();
    section.Keys.resize(1 + pick.Below(6));
    for (Text& key : section.Keys) key = name();
  }
  // Half the files written by hand: blanks at the "=", indents, comments and
  // empty lines, each now and then.
  static const std::vector<std::string> kEquals = {" = ", " = ", "=", " =", "= ", "\t=\t"};
  static const std::vector<std::string> kIndents = {"", "", "\t", " ", "\t "};
  static const std::vector<std::string> kPassed = {"", " ", "\t", "; note", "\t; note=1"};
  std::vector<Text> files(2 + pick.Below(3));
  for (Text& file : files) {
    const Text end = Widened<Text>(pick.One(kEnds));
    const bool hand = pick.OneIn(2);
    const auto sometimes = [&](const std::vector<std::string>& forms, std::size_t in) {
      return Widened<Text>(hand && pick.OneIn(in) ? pick.One(forms) : "");
    };
    for (const Section& section : layout) {
      if (hand && pick.OneIn(3)) file += Widened<Text>(pick.One(kPassed)) + end;
      Text header = Widened<Text>("[") + sometimes(kIndents, 6) + section.Name +
                    sometimes(kIndents, 6) + Widened<Text>("]");
      if (pick.OneIn(10)) header += Widened<Text>(pick.OneIn(2) ? " x" : "x");
      if (pick.OneIn(12)) header = Widened<Text>(" ") + header;
      file += sometimes(kIndents, 4) + header + sometimes(kIndents, 4) + end;
      for (std::size_t k = 0; k < section.Keys.size(); ++k) {
        if (pick.OneIn(15)) continue;
        const Text& key =
            pick.OneIn(12) ? section.Keys[pick.Below(section.Keys.size())] : section.Keys[k];
        const std::string value = pick.OneIn(8) ? pick.One(kEdges) : pick.One(kPlain);
        const Text equals = Widened<Text>(hand ? pick.One(kEquals) : pick.OneIn(10) ? " = " : "=");
        file += sometimes(kIndents, 2) + key + equals + Widened<Text>(value) +
                sometimes(kIndents, 4) + end;
        if (pick.OneIn(20)) file += name() + end;
        if (hand && pick.OneIn(6)) file += Widened<Text>(pick.One(kPassed)) + end;
      }
      if (hand) file += end;
    }
    if (!pick.OneIn(4)) file += Widened<Text>(";") + Text(99, typename Text::value_type('x')) + end;
  }
  return files;
}

const std::vector<std::u16string>& TextPieces() {
  static const std::vector<std::u16string> pieces = {
      u"a",  u"A",      u"b",      u"B", u"_", u"1",      u"é",   u"É",     u"参",
      u"數", u"\u3000", u"\u00A0", u" ", u"😀", u"\xD800", u"\0"s, u"\u0D3D"};
  return pieces;
}

const std::vector<std::string>& BytePieces() {
  static const std::vector<std::string> pieces = {"a",        "A",        "b",
                                                  "_",        "1",        "\xE9",
                                                  "\xC9",     "\x80",     "\x81",
                                                  "\xA0",     "\x81\x5D", "\x81[",
                                                  "\xC3\xA9", "\xC3\x89", "\xE5\x8F\x82",
                                                  "\xB2\xCE", "\xC0\xAF", "\xED\xA0\x80",
                                                  "\xE2\x82", "\xFF",     " "};
  return pieces;
}

// Pieces of GBK names: ASCII first, then characters whose trail bytes look
// like "[", "@" and letters; "]" as a trail comes only where asked for.
std::vector<std::string> GbkPieces(bool bracketTrail) {
  std::vector<std::string> pieces = {"a",        "A",        "_",     "1",        "\xB3\xC7",
                                     "\xBD\xF0", "\xB1\xD2", "\x81[", "\x81\x40", "\x83\x72",
                                     "\xA3\xDB", "\xA1\xA1", " ",     "\xD2\xF8"};
  if (bracketTrail) pieces.insert(pieces.end(), {"\x81\x5D", "[\x81\x5D"});
  return pieces;
}

// One ill-formed byte at every place of the blocks of a UTF-8 file with
// Chinese names: every processor path fails the drop as the model does.
TEST(DifferentialBlocks, IllFormedUtf8AtEveryPlaceOnEveryProcessorPath) {
  QuickSaves quick;
  const std::string text = EncodeUtf8(u"[城一]\n金币=1\n银两=2\n[城二]\n铜钱=3\n铁矿=4\n粮草=5\n");
  for (const platform::ProcessorLevel level : ProcessorLevelsHere()) {
    SCOPED_TRACE(LevelName(level));
    const ProcessorLevelScope limited(level);
    for (std::size_t place = 0; place <= text.size(); ++place) {
      SCOPED_TRACE("0xC0 at byte " + std::to_string(place));
      // Built by appending: GCC 12 mistakes an insert for overlapping copies.
      std::string broken = "\xEF\xBB\xBF";
      broken.append(text, 0, place);
      broken += '\xC0';
      broken.append(text, place);
      const Drop drop{{"[K]\nx=1\n", broken}, "[K]\nx=5\n"};
      ExpectRowOutcome(ExpectSameOutcome(drop), drop, kNoMapping);
      if (HasFailure()) return;
    }
  }
}

// The drop that make(pick, encoding) makes for each seed, in every encoding
// under every code page, gives the model's outcome.
template <typename Make>
void ExpectSeededDropsAsTheModel(unsigned seeds, const Make& make) {
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    for (const unsigned codePage : kCodePages) {
      CodePageScope scope(codePage);
      for (const TextEncoding encoding : kEncodings) {
        Pick pick(seed);
        const Drop drop = make(pick, encoding);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + NameOf(encoding) +
                     " under code page " + std::to_string(codePage));
        ExpectSameOutcome(drop);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// Drops whose files are in different encodings, under a double-byte code
// page: what a place kept of a line written by hand in a file of bytes names
// nothing in a file of UTF-16 code units, however alike their bytes.
TEST(DifferentialMixed, UnitsKeptFromBytesNameNothingInUtf16) {
  struct MixedCase {
    const char* Name;
    std::u16string Bytes;  // the text of the first three files, in the code page
    std::u16string Units;  // the text of the last, in UTF-16LE
  };
  const MixedCase cases[] = {
      // "ab = " as bytes are the units U+6261 U+3D20 U+0020 U+0000 U+0000,
      // which start a line with no "=".
      {"BytesOfAShortLineStartAUtf16LineWithoutEquals", u"[S]\nab = 1\n;城\n" + LongComment(),
       u"[S]\n\u6261\u3D20 "s + u"\0\0"s + u"7\n;城\n" + LongComment()},
      // Fifteen bytes kept are more than a place keeps of UTF-16 units.
      {"BytesOfALongLineWhereUtf16IsRead", u"[S]\n  abcdefghij = 1\n;城\n" + LongComment(),
       u"[S]\n  abcdefghij = 4\n;城\n" + LongComment()},
  };
  QuickSaves quick;
  const CodePageScope scope(936);
  for (const MixedCase& row : cases) {
    SCOPED_TRACE(row.Name);
    Drop drop;
    for (int i = 0; i < 3; ++i)
      drop.Inputs.push_back(Encoded(row.Bytes, TextEncoding::DefaultCodePage));
    drop.Inputs.push_back(Encoded(row.Units, TextEncoding::Utf16LE));
    ExpectSameOutcome(drop);
  }
}

// Seeded random documents.
void ExpectRandomTextsAsTheModel(unsigned seeds) {
  ExpectSeededDropsAsTheModel(seeds, [](Pick& pick, TextEncoding encoding) {
    Drop drop;
    for (std::size_t count = 1 + pick.Below(3); count > 0; --count) {
      drop.Inputs.push_back(Encoded(RandomDocument(pick, TextPieces()), encoding));
    }
    if (pick.OneIn(2)) {
      const std::u16string existing = RandomDocument(pick, TextPieces());
      drop.Existing = Encoded(existing, pick.OneIn(2) ? encoding : kEncodings[pick.Below(4)]);
      drop.ResultListed = pick.OneIn(4);
      drop.OddPaths = pick.OneIn(8);
    }
    return drop;
  });
}

TEST(DifferentialRandom, TextsInEveryEncodingUnderEveryCodePage) {
  QuickSaves quick;
  ExpectRandomTextsAsTheModel(30);
}

// Drops of one layout, a file in four in another encoding than the others:
// what one file left at a place meets files of other forms too.
void ExpectLayoutDropsAsTheModel(unsigned seeds) {
  ExpectSeededDropsAsTheModel(seeds, [](Pick& pick, TextEncoding encoding) {
    Drop drop;
    for (const std::u16string& file : LayoutDrop(pick, TextPieces())) {
      drop.Inputs.push_back(Encoded(file, pick.OneIn(4) ? kEncodings[pick.Below(4)] : encoding));
    }
    return drop;
  });
}

TEST(DifferentialRandom, DropsOfOneLayoutInEveryEncodingUnderEveryCodePage) {
  QuickSaves quick;
  ExpectLayoutDropsAsTheModel(60);
}

TEST(DifferentialRandom, BytesUnderEveryCodePage) {
  QuickSaves quick;
  for (unsigned seed = 1; seed <= 120; ++seed) {
    const unsigned codePage = kCodePages[seed % 3];
    CodePageScope scope(codePage);
    Pick pick(seed);
    Drop drop;
    for (std::size_t count = 1 + pick.Below(3); count > 0; --count) {
      drop.Inputs.push_back((pick.OneIn(5) ? "\xEF\xBB\xBF" : "") +
                            RandomDocument(pick, BytePieces()));
    }
    if (pick.OneIn(2)) {
      drop.Existing = RandomDocument(pick, BytePieces());
      drop.ResultListed = pick.OneIn(4);
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + " under code page " + std::to_string(codePage));
    ExpectSameOutcome(drop);
    if (HasFailure()) return;
  }
}

// GBK text under its code page: mostly read as bytes, now and then with a
// pair that ends in "]", a lone lead byte or the mark of UTF-8, which have
// the file decoded first.
TEST(DifferentialRandom, GbkNamesUnderItsCodePage) {
  QuickSaves quick;
  CodePageScope scope(936);
  const std::vector<std::string> plain = GbkPieces(false);
  const std::vector<std::string> bracketed = GbkPieces(true);
  for (unsigned seed = 1; seed <= 120; ++seed) {
    Pick pick(seed);
    Drop drop;
    const auto document = [&] {
      std::string text = RandomDocument(pick, pick.OneIn(4) ? bracketed : plain);
      if (pick.OneIn(8)) text += "\xB3";
      return pick.OneIn(10) ? "\xEF\xBB\xBF" + text : text;
    };
    for (std::size_t count = 1 + pick.Below(4); count > 0; --count) {
      drop.Inputs.push_back(document());
    }
    if (pick.OneIn(2)) drop.Existing = document();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSameOutcome(drop);
    if (HasFailure()) return;
  }
}

// --- Every switching of the fast paths -----------------------------------------

// The merge with some of its fast paths switched off gives the model's
// outcome too: each path takes only lines that the general way counts the same.
class DifferentialPaths : public testing::TestWithParam<PathsCase> {};

TEST_P(DifferentialPaths, TrickyTextsGiveTheModelsOutcome) {
  QuickSaves quick;
  const FastPathsScope paths(GetParam().Paths);
  for (const TextCase& row : TextCases()) {
    for (const unsigned codePage : kCodePages) {
      CodePageScope scope(codePage);
      for (const TextEncoding encoding : kEncodings) {
        SCOPED_TRACE(row.Name + ", " + NameOf(encoding) + " under code page " +
                     std::to_string(codePage));
        const Drop drop = DropOf(row, encoding);
        ExpectRowOutcome(ExpectSameOutcome(drop), drop, row.Failure);
        if (HasFailure()) return;
      }
    }
  }
}

TEST_P(DifferentialPaths, TrickyBytesGiveTheModelsOutcome) {
  QuickSaves quick;
  const FastPathsScope paths(GetParam().Paths);
  for (const BytesCase& row : BytesCases()) {
    for (const unsigned codePage : kCodePages) {
      SCOPED_TRACE(row.Name + " under code page " + std::to_string(codePage));
      CodePageScope scope(codePage);
      ExpectRowOutcome(ExpectSameOutcome(row.Files), row.Files, row.Failure);
      if (HasFailure()) return;
    }
  }
}

TEST_P(DifferentialPaths, RandomDropsGiveTheModelsOutcome) {
  QuickSaves quick;
  const FastPathsScope paths(GetParam().Paths);
  ExpectLayoutDropsAsTheModel(20);
  ExpectRandomTextsAsTheModel(10);
}

INSTANTIATE_TEST_SUITE_P(Switchings, DifferentialPaths, testing::ValuesIn(PathSwitchings()),
                         RowName());

}  // namespace
}  // namespace tarnwick::test
