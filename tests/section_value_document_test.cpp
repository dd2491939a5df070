/*
 * Checks a document of named sections holding key=value lines: loaded from a file, queried without
 * regard to letter case, changed in memory, and written back only by UpdateFile. Most tests write
 * fixture bytes, construct a document on that path, apply reads or writes, save, and compare the
 * whole file byte for byte, so order, spelling and line breaks are all checked. Tables of cases
 * drive parsing, lookups, writes and encodings, while other tests cover open, decoding and save
 * failures. Each test works in the fixture's own scratch folder with the code page set to 1252.
 * The last tests compare the separate section writer and its key type with what the document
 * stores and finds.
 */
#include "document/section_value_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "document/name_match.h"
#include "document/text_file.h"
#include "platform/platform.h"
#include "tests/support/document_reads.h"
#include "tests/test_support.h"
#include "tests/upper_name.h"

namespace tarnwick {
namespace {

using namespace std::string_literals;
using test::U;

// The raw bytes of a file named by engine text.
std::string ReadFile(std::u16string_view path) { return test::ReadBytes(test::PathOf(path)); }
void WriteFile(std::u16string_view path, std::string_view bytes) {
  test::WriteBytes(test::PathOf(path), bytes);
}

// Every test runs in Windows-1252, so the bytes of a save do not depend on the machine.
class DocumentTest : public ::testing::Test {
 protected:
  // Writes a fixture file and returns its full path.
  std::u16string Fixture(std::string_view bytes, std::u16string_view name = u"in.txt") {
    // The default name is the same on each call, so a table-driven test writes every case over the
    // one before. A test that must tell two files apart passes a name.
    std::u16string path = dir_.File(name);
    WriteFile(path, bytes);
    return path;
  }

  // What UpdateFile writes for a document loaded from these bytes.
  std::string Normalised(std::string_view bytes) {
    const std::u16string path = Fixture(bytes);
    // The document is a temporary, so it is already destroyed when the file is read back.
    TSectionValueDocument(path).UpdateFile();
    return ReadFile(path);
  }

  test::ScratchDir dir_;
  // GoogleTest builds the fixture before the test body runs and destroys it afterwards, so the
  // code page is in force before the first document loads and until the last one is gone.
  test::CodePageScope codePage_{1252};
};

std::vector<std::u16string> LinesOf(const TLines& lines) {
  std::vector<std::u16string> all;
  // Each line is copied into a string of its own, so the result may outlive the TLines, which
  // callers often pass as a temporary.
  for (std::size_t i = 0; i < lines.Count(); ++i) all.emplace_back(lines[i]);
  return all;
}

// A prefix followed by a number, such as k12.
std::string Numbered(std::string_view prefix, int number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

// --- The worked example ------------------------------------------------------

TEST_F(DocumentTest, WorkedExampleEndToEnd) {
  // Each line here exercises one rule: a comment, an entry ahead of any header, blanks to trim, a
  // key repeated in another case, a bare entry, blanks inside brackets, a hexadecimal value, and a
  // repeated header whose entries are dropped.
  const std::u16string path = Fixture(
      "; totals of March\r\n"
      "top=1\r\n"
      "[Gold]\r\n"
      " count = 12 \r\n"
      "Count=3\r\n"
      "note\r\n"
      "[ silver ]\r\n"
      "n=0x1A\r\n"
      "[GOLD]\r\n"
      "count=99\r\n");
  TSectionValueDocument document(path);

  // The list starts filled to show that ReadSections and ReadSectionValues replace the caller's
  // content instead of adding to it.
  TStrings strings{u"left over"};
  document.ReadSections(strings);
  // The second Gold header adds no section, and the spelling of the first one is the one listed.
  EXPECT_EQ(strings, (TStrings{u"Gold", u"silver"}));
  document.ReadSectionValues(u"gold", strings);
  EXPECT_EQ(strings, (TStrings{u"count=12", u"Count=3", u"note"}));

  // Both spellings reach the first matching entry, 12. The 3 under the second spelling is stored
  // but shadowed, and the 99 under the repeated header was dropped while parsing.
  EXPECT_EQ(document.ReadInteger(u"Gold", u"COUNT", 0), 12);
  EXPECT_EQ(document.ReadInteger(u"Gold", u"Count", 0), 12);
  // A bare entry has no value, so the default comes back.
  EXPECT_EQ(document.ReadInteger(u"Gold", u"note", 0), 0);
  // The 0x prefix marks hexadecimal: 1 * 16 + 10 = 26.
  EXPECT_EQ(document.ReadInteger(u"silver", u"N", 0), 26);
  // The entry top=1 stands before the first header and belongs to no section. Had it been put into
  // Gold, this would read 1.
  EXPECT_EQ(document.ReadInteger(u"Gold", u"top", 0), 0);

  // This finds the stored entry and changes its value alone, so the line stays in place as
  // count=5. The next write names an unknown section, which is added after the existing ones.
  document.WriteInt64(u"gold", u"COUNT", 5);
  document.WriteInt64(u"Tin", u"x", -7);
  EXPECT_EQ(LinesOf(test::SavedLines(document)),
            (std::vector<std::u16string>{u"[Gold]", u"count=5", u"Count=3", u"note", u"",
                                         u"[silver]", u"n=0x1A", u"", u"[Tin]", u"x=-7", u""}));
  // The file holds the same lines as above, each ended by CR LF, so the empty line that closes a
  // section appears as a second CR LF.
  document.UpdateFile();
  EXPECT_EQ(ReadFile(path),
            "[Gold]\r\ncount=5\r\nCount=3\r\nnote\r\n\r\n"
            "[silver]\r\nn=0x1A\r\n\r\n"
            "[Tin]\r\nx=-7\r\n\r\n");
}

// --- Parsing, seen through the normalised save -------------------------------

struct ParseCase {
  const char* Name;
  // Input and Saved are std::string so that they can hold NUL units. A literal containing one
  // needs the s suffix, since conversion from a plain literal stops at the first NUL.
  std::string Input;
  std::string Saved;
};

// A line is trimmed first and then judged: it is a header only if it starts with [ and ends with
// ], so "[B] ;main" is a bare entry and "[[x]]" names the section "[x]". Trimming takes control
// units up to 0x1F and spaces, but keeps 0x7F and the no-break space. In the control unit case the
// literal is split after \x03 because a hex escape would otherwise swallow the digit 1 that
// follows.
const ParseCase kParseCases[] = {
    {"empty file", "", ""},
    {"only comments and blank lines", "; a\r\n\r\n   \r\n\t\r\n;[A]\r\n", ""},
    {"lines before the first header", "top=1\r\nbare\r\n[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n\r\n"},
    {"repeated header in another case",
     "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nx=9\r\nz=3\r\n[C]\r\nw=4\r\n",
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nw=4\r\n\r\n"},
    {"repeat flag holds up to the next header", "[A]\r\n[B]\r\n[a]\r\nlost=1\r\n[b]\r\nlost=2\r\n",
     "[A]\r\n\r\n[B]\r\n\r\n"},
    {"blanks just inside the brackets", "[ A ]\r\nx=1\r\n[a]\r\ny=2\r\n[\tA\t]\r\nz=3\r\n",
     "[A]\r\nx=1\r\n\r\n"},
    {"blanks inside a section name count", "[a b]\r\n[ab]\r\n", "[a b]\r\n\r\n[ab]\r\n\r\n"},
    {"empty section name", "[]\r\nx=1\r\n[ ]\r\ny=2\r\n", "[]\r\nx=1\r\n\r\n"},
    {"nested brackets", "[[x]]\r\n", "[[x]]\r\n\r\n"},
    {"header with a comment is a bare entry", "[A]\r\n[B] ;main\r\nx=1\r\n",
     "[A]\r\n[B] ;main\r\nx=1\r\n\r\n"},
    {"header with a comment before the first header", "[B] ;main\r\nx=1\r\n[A]\r\n", "[A]\r\n\r\n"},
    {"a lone bracket is no header", "[A]\r\n[\r\n]\r\n[x\r\nx]\r\n",
     "[A]\r\n[\r\n]\r\n[x\r\nx]\r\n\r\n"},
    {"hash starts no comment", "[A]\r\n#x=1\r\n", "[A]\r\n#x=1\r\n\r\n"},
    {"comment after blanks", "[A]\r\n   ;x=1\r\n", "[A]\r\n\r\n"},
    {"semicolon inside a line", "[A]\r\nx;y=1\r\n", "[A]\r\nx;y=1\r\n\r\n"},
    {"trailing comment belongs to the value", "[A]\r\nx=1 ;note\r\n", "[A]\r\nx=1 ;note\r\n\r\n"},
    {"value holds further equals signs", "[A]\r\na = b=c\r\n", "[A]\r\na=b=c\r\n\r\n"},
    {"blanks and tabs around the equals sign", "[A]\r\n \tcount \t= \t12 \t\r\n",
     "[A]\r\ncount=12\r\n\r\n"},
    {"blanks inside names and values remain", "[A]\r\nmy key = two  words \r\n",
     "[A]\r\nmy key=two  words\r\n\r\n"},
    {"control units are trimmed",
     "\x01[A]\x1F\r\n\0x\x02=\x03"
     "1\x7F\r\n"s,
     "[A]\r\nx=1\x7F\r\n\r\n"},
    {"a NUL inside a line is kept", "[A]\r\nx=a\0b\r\n"s, "[A]\r\nx=a\0b\r\n\r\n"s},
    {"a no-break space is no blank", "[A]\r\n\xA0x = 1\xA0\r\n", "[A]\r\n\xA0x=1\xA0\r\n\r\n"},
    {"quotes mean nothing", "[A]\r\nx = \"5\"\r\n", "[A]\r\nx=\"5\"\r\n\r\n"},
    {"empty name and empty value", "[A]\r\n = 5\r\ncount =\r\n=\r\n",
     "[A]\r\n=5\r\ncount=\r\n=\r\n\r\n"},
    {"bare entries keep their blanks inside", "[A]\r\n  a  b  \r\n", "[A]\r\na  b\r\n\r\n"},
    {"matching keys are all kept", "[A]\r\nx=1\r\nX=2\r\nx=3\r\n",
     "[A]\r\nx=1\r\nX=2\r\nx=3\r\n\r\n"},
    {"section without entries", "[A]\r\n[B]\r\nx=1\r\n", "[A]\r\n\r\n[B]\r\nx=1\r\n\r\n"},
    {"every kind of line break", "[A]\rx=1\ny=2\r\n\n\rz=3", "[A]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n"},
};

TEST_F(DocumentTest, SavesTheNormalisedForm) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.Name);
    // EXPECT lets the remaining cases run after a mismatch, and the trace above names the case
    // that failed.
    EXPECT_EQ(Normalised(c.Input), c.Saved);
  }
}

TEST_F(DocumentTest, EmptyDocumentHandsNoLines) {
  TSectionValueDocument document(Fixture("; nothing but a comment\r\n"));
  TStrings strings{u"left over"};
  document.ReadSections(strings);
  EXPECT_TRUE(strings.empty());
  EXPECT_EQ(test::SavedLines(document).Count(), 0u);
}

// --- Lookups -------------------------------------------------------------------

const std::u16string kDefault = u"<default>";

struct ReadCase {
  std::u16string Section;
  std::u16string Ident;
  std::optional<std::u16string> String;  // nothing: the default
  // Empty while String is set means that the text exists but does not convert to 32 bits, so the
  // caller's default is expected.
  std::optional<std::int32_t> Integer;
  std::optional<std::int64_t> Int64;
};

// Each test of this fixture loads its own document from the same text, so the tables below can be
// read against one input.
class LookupTest : public DocumentTest {
 protected:
  // UTF-8 with its mark, so names outside ASCII are exact.
  TSectionValueDocument Load() {
    // The document is returned as a prvalue, which C++17 constructs directly in the caller, so the
    // type needs neither a copy nor a move here.
    return TSectionValueDocument(
        Fixture("\xEF\xBB\xBF"
                "[Gold]\r\n"
                "count = 12\r\n"
                "Count=3\r\n"
                "note\r\n"
                "x\r\n"
                "x=5\r\n"
                "dup=1\r\n"
                "DUP=2\r\n"
                "tab\t=4\r\n"
                "wide\xE3\x80\x80=6\r\n"
                "cmt=1 ;note\r\n"
                "big=2147483648\r\n"
                "hex=$FF\r\n"
                "empty=\r\n"
                "[ silver ]\r\n"
                "n=0x1A\r\n"
                "[Caf\xC3\xA9]\r\n"
                "k=1\r\n"
                "[GOLD]\r\n"
                "count=99\r\n"
                "late=1\r\n"));
  }
};

TEST_F(LookupTest, ReadsTheFirstMatchingEntry) {
  // Lookups ignore letter case but do not trim the names passed in, so " count" and " silver" find
  // nothing. Parsing removes a tab before the equals sign but keeps U+3000, which must then be
  // part of the name asked for. The value of big is 2147483648, one past the 32-bit maximum, so
  // only the 64-bit read returns it. The bare x comes first and hides x=5.
  const ReadCase cases[] = {
      {u"Gold", u"count", u"12", 12, 12},
      {u"GOLD", u"COUNT", u"12", 12, 12},
      {u"gold", u"Count", u"12", 12, 12},
      {u"Gold", u"note", std::nullopt, std::nullopt, std::nullopt},
      {u"Gold", u"x", std::nullopt, std::nullopt, std::nullopt},  // bare first, x=5 later
      {u"Gold", u"dup", u"1", 1, 1},
      {u"Gold", u"DUP", u"1", 1, 1},
      {u"Gold", u"tab", u"4", 4, 4},
      {u"Gold", u"wide", std::nullopt, std::nullopt, std::nullopt},
      {u"Gold", u"wide\u3000", u"6", 6, 6},
      {u"Gold", u"cmt", u"1 ;note", std::nullopt, std::nullopt},
      {u"Gold", u"big", u"2147483648", std::nullopt, 2147483648},
      {u"Gold", u"hex", u"$FF", 255, 255},
      {u"Gold", u"empty", u"", std::nullopt, std::nullopt},
      {u"Gold", u"late", std::nullopt, std::nullopt, std::nullopt},
      {u"Gold", u"top", std::nullopt, std::nullopt, std::nullopt},
      {u"Gold", u" count", std::nullopt, std::nullopt, std::nullopt},
      {u"Gold", u"", std::nullopt, std::nullopt, std::nullopt},
      {u"silver", u"N", u"0x1A", 26, 26},
      {u"SILVER", u"n", u"0x1A", 26, 26},
      {u" silver", u"n", std::nullopt, std::nullopt, std::nullopt},
      {u"CAF\u00C9", u"K", u"1", 1, 1},
      {u"Cafe", u"k", std::nullopt, std::nullopt, std::nullopt},
      {u"Tin", u"x", std::nullopt, std::nullopt, std::nullopt},
      {u"", u"x", std::nullopt, std::nullopt, std::nullopt},
  };
  const TSectionValueDocument document = Load();
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(EncodeUtf8(c.Section) + " / " + EncodeUtf8(c.Ident));
    // The entry "empty=" must give an empty string and not kDefault: a key with nothing after its
    // equals sign counts as found.
    EXPECT_EQ(document.ReadString(c.Section, c.Ident, kDefault), c.String.value_or(kDefault));
    // No expected value in the table is -99, so a default cannot pass for a stored number.
    EXPECT_EQ(document.ReadInteger(c.Section, c.Ident, -99), c.Integer.value_or(-99));
    EXPECT_EQ(test::ReadInt64(document, c.Section, c.Ident, -99), c.Int64.value_or(-99));
  }
}

TEST_F(LookupTest, ListsSectionsAndEveryStoredLine) {
  const TSectionValueDocument document = Load();
  TStrings strings{u"left over"};
  document.ReadSections(strings);
  EXPECT_EQ(strings, (TStrings{u"Gold", u"silver", u"Caf\u00E9"}));

  // Unlike a lookup, the listing also hands out entries shadowed by an earlier match, in stored
  // order and without the blanks around the equals sign.
  document.ReadSectionValues(u"gold", strings);
  EXPECT_EQ(strings,
            (TStrings{u"count=12", u"Count=3", u"note", u"x", u"x=5", u"dup=1", u"DUP=2", u"tab=4",
                      u"wide\u3000=6", u"cmt=1 ;note", u"big=2147483648", u"hex=$FF", u"empty="}));
  document.ReadSectionValues(u"SILVER", strings);
  EXPECT_EQ(strings, (TStrings{u"n=0x1A"}));
  // An unknown section empties the list, so the entry of silver from the call before must not
  // remain.
  document.ReadSectionValues(u"Tin", strings);
  EXPECT_TRUE(strings.empty());
}

// --- Writes --------------------------------------------------------------------

struct Write {
  std::u16string Section;
  std::u16string Ident;
  std::u16string Value;
};

struct WriteCase {
  const char* Name;
  std::string Input;
  // Applied in order to one document. The list must not be empty, because the test reads its last
  // element.
  std::vector<Write> Writes;
  std::string Saved;
};

TEST_F(DocumentTest, WritesLandWhereTheyBelong) {
  // A write to a known key changes the first match in place, a new key goes to the end of its own
  // section, and a new section goes after all others. In the alternating case section A receives
  // a=1, then d=1, and the write to A then finds a, which leaves x=1, a=2, d=1. The last two cases
  // let values grow and shrink, such as 1 to 123456 to 7, and check that neighbouring lines keep
  // their text.
  const WriteCase cases[] = {
      {"a bare line becomes a value, the later entry stays",
       "[A]\r\nx\r\nx=5\r\n",
       {{u"A", u"x", u"7"}},
       "[A]\r\nx=7\r\nx=5\r\n\r\n"},
      {"the stored letter case stays",
       "[Gold]\r\ncount=12\r\n",
       {{u"gold", u"COUNT", u"5"}},
       "[Gold]\r\ncount=5\r\n\r\n"},
      {"the first of matching keys is replaced",
       "[A]\r\nx=1\r\nX=2\r\n",
       {{u"A", u"X", u"3"}},
       "[A]\r\nx=3\r\nX=2\r\n\r\n"},
      {"a new section goes after all sections",
       "[A]\r\nx=1\r\n[B]\r\n",
       {{u"C", u"y", u"2"}},
       "[A]\r\nx=1\r\n\r\n[B]\r\n\r\n[C]\r\ny=2\r\n\r\n"},
      {"a new key goes to the end of its section, behind bare entries",
       "[A]\r\nx=1\r\nnote\r\n[B]\r\nz=1\r\n",
       {{u"a", u"y", u"2"}},
       "[A]\r\nx=1\r\nnote\r\ny=2\r\n\r\n[B]\r\nz=1\r\n\r\n"},
      {"a new section keeps the name as passed",
       "",
       {{u"My Sec", u"k", u"v"}, {u"MY SEC", u"K", u"w"}},
       "[My Sec]\r\nk=w\r\n\r\n"},
      {"nothing is trimmed or validated",
       "",
       {{u" S ", u" k ", u" v "}, {u"S", u"q", u"a=b ;c"}},
       "[ S ]\r\n k = v \r\n\r\n[S]\r\nq=a=b ;c\r\n\r\n"},
      {"writes alternating between sections keep each section's order",
       "[A]\r\nx=1\r\n[B]\r\n",
       {{u"A", u"a", u"1"},
        {u"B", u"b", u"1"},
        {u"C", u"c", u"1"},
        {u"A", u"d", u"1"},
        {u"B", u"e", u"1"},
        {u"a", u"A", u"2"},
        {u"C", u"f", u"1"}},
       "[A]\r\nx=1\r\na=2\r\nd=1\r\n\r\n[B]\r\nb=1\r\ne=1\r\n\r\n[C]\r\nc=1\r\nf=1\r\n\r\n"},
      {"a key under a repeated header is new",
       "[A]\r\nx=1\r\n[a]\r\ny=2\r\n",
       {{u"A", u"y", u"3"}},
       "[A]\r\nx=1\r\ny=3\r\n\r\n"},
      {"longer, shorter and last values keep every place",
       "[A]\r\na=1\r\nb=22\r\nc=3\r\n[B]\r\nd=4\r\n",
       {{u"A", u"a", u"123456"},
        {u"A", u"b", u""},
        {u"B", u"d", u"4444"},
        {u"A", u"c", u"9"},
        {u"A", u"a", u"7"},
        {u"B", u"d", u""}},
       "[A]\r\na=7\r\nb=\r\nc=9\r\n\r\n[B]\r\nd=\r\n\r\n"},
      {"a shorter last line keeps the empty section name behind it",
       "[A]\r\n[S]\r\nx=12\r\n[]\r\n",
       {{u"S", u"x", u"5"}, {u"", u"y", u"1"}, {u"", u"y", u""}, {u"S", u"x", u""}},
       "[A]\r\n\r\n[S]\r\nx=\r\n\r\n[]\r\ny=\r\n\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string path = Fixture(c.Input);
    TSectionValueDocument document(path);
    for (const Write& w : c.Writes) document.WriteString(w.Section, w.Ident, w.Value);
    // Only the last write is read back, since a later write may replace an earlier one, as when
    // 123456 becomes 7.
    const Write& last = c.Writes.back();
    // Reading before the save checks the state in memory apart from the file.
    EXPECT_EQ(document.ReadString(last.Section, last.Ident, kDefault), last.Value);
    document.UpdateFile();
    EXPECT_EQ(ReadFile(path), c.Saved);
  }
}

TEST_F(DocumentTest, WriteInt64StoresPlainDecimalThatReadsBack) {
  struct Case {
    std::int64_t Value;
    const char* Stored;
    std::optional<std::int32_t> Integer;
  };
  // The two cases around 2147483647 mark the edge of the 32-bit read. The minimum has a magnitude
  // one larger than the maximum, so it cannot be formatted by negating it as a 64-bit number.
  const Case cases[] = {
      {0, "0", 0},
      {-7, "-7", -7},
      {2147483647, "2147483647", 2147483647},
      {2147483648, "2147483648", std::nullopt},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807", std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    // The old value has leading zeros and is longer than some of the new ones, so a replacement
    // that left old digits behind would show in the saved bytes.
    const std::u16string path = Fixture("[A]\r\nk=00012\r\n");
    {
      // The inner scope destroys the writing document, so the values below come from the file
      // through a fresh load.
      TSectionValueDocument document(path);
      document.WriteInt64(u"a", u"K", c.Value);
      document.UpdateFile();
    }
    EXPECT_EQ(ReadFile(path), "[A]\r\nk="s + c.Stored + "\r\n\r\n");
    const TSectionValueDocument reread(path);
    EXPECT_EQ(test::ReadInt64(reread, u"A", u"k", 1), c.Value);
    // The default 1 is not among the values written, so getting it back means that the number did
    // not fit 32 bits.
    EXPECT_EQ(reread.ReadInteger(u"A", u"k", 1), c.Integer.value_or(1));
  }
}

// Many rewrites leave most of the text unused; the document compacts it
// without losing or moving a line.
TEST_F(DocumentTest, ManyRewritesKeepEveryLineInPlace) {
  std::string input = "[A]\r\n";
  constexpr int kKeys = 2000;
  constexpr auto kLines = static_cast<std::size_t>(kKeys);
  for (int i = 0; i < kKeys; ++i) input += Numbered("k", i) + "=0\r\n";
  TSectionValueDocument document(Fixture(input));
  const std::u16string longValue(40, u'9');
  // Even rounds write 40 units to each key and odd rounds a number of at most 4 digits. The four
  // even rounds alone write 2000 * 4 * 40 = 320000 units of values. Round 7 is odd and comes last,
  // so key i must end with the value i.
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < kKeys; ++i) {
      // The upper-case prefix must find the key stored in lower case. If it did not, the document
      // would gain new keys and the line count below would be wrong.
      const std::u16string key = DecodeUtf8Lenient(Numbered("K", i));
      document.WriteString(u"a", key,
                           round % 2 == 0 ? longValue : DecodeUtf8Lenient(std::to_string(i)));
    }
  }
  document.WriteString(u"A", u"new", u"1");
  const TLines lines = test::SavedLines(document);
  // The three lines beyond the keys are the header, new=1 and the empty line that closes the
  // section. This is an ASSERT because the indexing below relies on the count.
  ASSERT_EQ(lines.Count(), kLines + 3);
  EXPECT_EQ(lines[0], u"[A]");
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = Numbered("k", i);
    ASSERT_EQ(lines[static_cast<std::size_t>(i) + 1],
              DecodeUtf8Lenient(key + "=" + std::to_string(i)));
    ASSERT_EQ(document.ReadInteger(u"A", DecodeUtf8Lenient(key), -1), i);
  }
  EXPECT_EQ(lines[kLines + 1], u"new=1");
  EXPECT_EQ(lines[kLines + 2], u"");
}

TEST_F(DocumentTest, FindsEveryKeyOfManySectionsAndOfALargeOne) {
  std::string input;
  constexpr int kSections = 3000;
  constexpr int kLargeKeys = 50000;
  for (int s = 0; s < kSections; ++s) {
    // For s = 12 this gives "[s12]" and "key=12". All these sections share the key name and differ
    // in the value, so an entry found in the wrong section returns the wrong number.
    input += Numbered("[s", s) + "]\r\n" + Numbered("key=", s) + "\r\n";
  }
  // A section of one repeated name, whose index holds that one name.
  input += "[Repeated]\r\n";
  for (int k = 0; k < 1000; ++k) input += Numbered("k=", k) + "\r\n";
  input += "[Large]\r\n";
  for (int k = 0; k < kLargeKeys; ++k) input += Numbered("key", k) + Numbered("=", k) + "\r\n";
  TSectionValueDocument document(Fixture(input));
  for (int s = 0; s < kSections; ++s) {
    ASSERT_EQ(document.ReadInteger(DecodeUtf8Lenient(Numbered("S", s)), u"KEY", -1), s);
  }
  for (int k = 0; k < kLargeKeys; ++k) {
    ASSERT_EQ(document.ReadInteger(u"large", DecodeUtf8Lenient(Numbered("KEY", k)), -1), k);
  }
  // Keys written one by one grow the index as they come.
  for (int k = 0; k < kLargeKeys; ++k) {
    // The first of these writes creates the section and the others each add a key to its end.
    document.WriteInt64(u"Written", DecodeUtf8Lenient(Numbered("w", k)), -k);
  }
  for (int k = 0; k < kLargeKeys; ++k) {
    // The stored values are zero or negative, so the default 1 cannot be mistaken for one of them.
    ASSERT_EQ(test::ReadInt64(document, u"written", DecodeUtf8Lenient(Numbered("W", k)), 1), -k);
  }
  // These names are all new to a section that so far held 1000 entries of one name, so its index
  // has to take in 1000 more names.
  for (int k = 0; k < 1000; ++k)
    document.WriteInt64(u"Repeated", DecodeUtf8Lenient(Numbered("n", k)), k);
  for (int k = 0; k < 1000; ++k) {
    ASSERT_EQ(document.ReadInteger(u"repeated", DecodeUtf8Lenient(Numbered("N", k)), -1), k);
  }
  // The first of the repeated entries, k=0, must still be the one found after the section has
  // grown.
  EXPECT_EQ(document.ReadInteger(u"Repeated", u"K", -1), 0);
  // The name key exists in the small sections, but in Large each name carries a number, so neither
  // another section nor a shared prefix may count as a match.
  EXPECT_EQ(document.ReadInteger(u"large", u"key", -1), -1);
}

// --- Create and release ---------------------------------------------------------

TEST_F(DocumentTest, AbsentFileGivesAnEmptyDocumentAndNoFile) {
  const std::u16string path = dir_.File(u"ok.txt");
  {
    // The scope ends with an unsaved write pending, so the check after it covers both construction
    // and destruction: neither creates the file.
    TSectionValueDocument document(path);
    EXPECT_EQ(document.FileName(), path);
    // No encoding is reported because no file was loaded. An existing empty file differs from this
    // and reports the default code page.
    EXPECT_FALSE(document.Encoding().has_value());
    TStrings strings{u"left over"};
    document.ReadSections(strings);
    EXPECT_TRUE(strings.empty());
    document.WriteInt64(u"A", u"x", 1);
  }
  EXPECT_FALSE(std::filesystem::exists(test::PathOf(path)));
}

TEST_F(DocumentTest, EmptyDocumentSavesAnEmptyFile) {
  const std::u16string path = dir_.File(u"ok.txt");
  // A document without sections saves no text at all, not even a line break.
  TSectionValueDocument(path).UpdateFile();
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(DocumentTest, FolderOrEmptyNameGivesAnEmptyDocument) {
  const std::u16string folder = dir_.File(u"folder.txt");
  std::filesystem::create_directory(test::PathOf(folder));
  // The braced list holds copies of both names and lives until the loop ends, so the reference
  // stays valid.
  for (const std::u16string& name : {folder, std::u16string()}) {
    const TSectionValueDocument document(name);
    EXPECT_FALSE(document.Encoding().has_value());
    EXPECT_EQ(test::SavedLines(document).Count(), 0u);
  }
}

TEST_F(DocumentTest, SymbolicLinkCountsWhenItsTargetExists) {
  const std::u16string target = Fixture("[A]\r\nx=1\r\n", u"target.txt");
  const std::u16string link = dir_.File(u"link.txt");
  const std::u16string dangling = dir_.File(u"dangling.txt");
  // The overload with an error code does not throw when the system refuses to make links, which
  // lets the test skip itself instead of failing.
  std::error_code error;
  std::filesystem::create_symlink(test::PathOf(target), test::PathOf(link), error);
  // The second link is attempted only after the first succeeded, because a later success would
  // clear the earlier error.
  if (!error) {
    std::filesystem::create_symlink(test::PathOf(dir_.File(u"missing.txt")), test::PathOf(dangling),
                                    error);
  }
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  EXPECT_EQ(TSectionValueDocument(link).ReadInteger(u"A", u"x", 0), 1);
  // A link whose target is missing is treated like an absent file: an empty document without an
  // encoding and no error.
  const TSectionValueDocument none(dangling);
  EXPECT_FALSE(none.Encoding().has_value());
  EXPECT_EQ(test::SavedLines(none).Count(), 0u);
}

TEST_F(DocumentTest, FileIsReadOnlyAtCreate) {
  const std::u16string path = Fixture("[A]\r\nx=1\r\n");
  const TSectionValueDocument document(path);
  // The file changes while the document is alive, yet the answer stays 1, because the content was
  // taken in at construction.
  WriteFile(path, "[A]\r\nx=2\r\n");
  EXPECT_EQ(document.ReadInteger(u"A", u"x", 0), 1);
}

TEST_F(DocumentTest, ReleaseNeverWrites) {
  // The comment and the blanks would not survive a save, so even a save that ignored the pending
  // writes would change these bytes.
  const std::string bytes = "; kept\r\n[A]\r\n x = 1 \r\n";
  const std::u16string path = Fixture(bytes);
  {
    TSectionValueDocument document(path);
    document.WriteString(u"A", u"x", u"2");
    document.WriteString(u"B", u"y", u"3");
  }
  EXPECT_EQ(ReadFile(path), bytes);
}

// Fails every open for reading with "access denied"; everything else is the system's.
class DenyingFiles : public test::ForwardingFiles {
 public:
  // The handle is left untouched, and the returned code alone tells the caller that the open
  // failed.
  platform::ErrorCode OpenForReading(const std::u16string&, platform::FileHandle&) override {
    return platform::AccessDeniedCode();
  }
};

TEST_F(DocumentTest, OpenErrorPassesOutOfCreateUnchanged) {
  // The file has to exist, because an absent one gives an empty document and no error. It is
  // written before the denying layer is in place.
  const std::u16string path = Fixture("[A]\r\nx=1\r\n");
  DenyingFiles denying;
  // Declared after denying, so it is destroyed first and does not outlive the object it refers to.
  const test::FilesScope scope(denying);
  try {
    TSectionValueDocument document(path);
    FAIL() << "Create succeeded";
  } catch (const OpenError& error) {
    EXPECT_EQ(error.Message(), u"Cannot open file \"" + platform::FullPath(path) + u"\". " +
                                   platform::ErrorText(platform::AccessDeniedCode()));
  }
}

TEST_F(DocumentTest, DecodingErrorPassesOutOfCreateUnchanged) {
  // In the first case 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. In
  // the second a single byte follows the UTF-16LE mark, which is half a unit.
  const std::string cases[] = {
      "\xEF\xBB\xBF[A]\r\nx=1\r\ny=\xC3\x28",
      "\xFF\xFE[",
  };
  for (const std::string& bytes : cases) {
    const std::u16string path = Fixture(bytes);
    try {
      TSectionValueDocument document(path);
      // ADD_FAILURE does not leave the test as FAIL would, so the second case still runs.
      ADD_FAILURE() << "Create succeeded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.Message(),
                u"No mapping for the Unicode character exists in the target multi-byte code page");
    }
  }
}

TEST_F(DocumentTest, FailedUpdateLeavesFileAndDocumentAsTheyWere) {
  const std::string bytes = "[A]\r\nx=1\r\n";
  const std::u16string path = Fixture(bytes);
  TSectionValueDocument document(path);
  document.WriteString(u"A", u"x", u"2");
  namespace fs = std::filesystem;
  // Only the write bits are removed, so the file can still be read back below while UpdateFile
  // cannot replace it.
  fs::permissions(test::PathOf(path),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    document.UpdateFile();
    FAIL() << "UpdateFile succeeded";
  } catch (const CreateError& error) {
    EXPECT_EQ(error.Message(), u"Cannot create file \"" + platform::FullPath(path) + u"\". " +
                                   platform::ErrorText(platform::AccessDeniedCode()));
  }
  // The failed save must not have truncated the file, and the document must still hold the pending
  // x=2.
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(LinesOf(test::SavedLines(document)),
            (std::vector<std::u16string>{u"[A]", u"x=2", u""}));
  // With the permission restored, the same document saves without repeating the write, so a failed
  // UpdateFile can simply be retried.
  fs::permissions(test::PathOf(path), fs::perms::owner_write, fs::perm_options::add);
  document.UpdateFile();
  EXPECT_EQ(ReadFile(path), "[A]\r\nx=2\r\n\r\n");
}

// --- Encodings -------------------------------------------------------------------

struct EncodingCase {
  const char* Name;
  std::string Input;
  std::optional<TextEncoding> Encoding;
  std::string Saved;
};

TEST_F(DocumentTest, SaveKeepsTheEncodingOfTheLoad) {
  const std::u16string before = u"[A]\r\nx=0\r\n";
  const std::u16string after = u"[A]\r\nx=1\r\n\r\n";
  // The encoding found at load, including its byte-order mark, is used again for the save, even
  // when the file held nothing but the mark. In the two letter cases é must come back as E9 in
  // Windows-1252 and as C3 A9 in UTF-8, and the write adds section A behind the existing one.
  const EncodingCase cases[] = {
      {"default code page", "[A]\r\nx=0\r\n", TextEncoding::DefaultCodePage,
       "\x5B\x41\x5D\x0D\x0A\x78\x3D\x31\x0D\x0A\x0D\x0A"},
      {"UTF-8", "\xEF\xBB\xBF[A]\r\nx=0\r\n", TextEncoding::Utf8,
       "\xEF\xBB\xBF\x5B\x41\x5D\x0D\x0A\x78\x3D\x31\x0D\x0A\x0D\x0A"},
      {"UTF-16LE", "\xFF\xFE" + test::Utf16Bytes(before, false), TextEncoding::Utf16LE,
       "\xFF\xFE" + test::Utf16Bytes(after, false)},
      {"UTF-16BE", "\xFE\xFF" + test::Utf16Bytes(before, true), TextEncoding::Utf16BE,
       "\xFE\xFF" + test::Utf16Bytes(after, true)},
      {"empty file", "", TextEncoding::DefaultCodePage, "[A]\r\nx=1\r\n\r\n"},
      {"only the UTF-8 mark", "\xEF\xBB\xBF", TextEncoding::Utf8, "\xEF\xBB\xBF[A]\r\nx=1\r\n\r\n"},
      {"Windows-1252 letters", "[Caf\xE9]\r\nx=0\r\n", TextEncoding::DefaultCodePage,
       "[Caf\xE9]\r\nx=0\r\n\r\n[A]\r\nx=1\r\n\r\n"},
      {"UTF-8 letters", "\xEF\xBB\xBF[Caf\xC3\xA9]\r\n", TextEncoding::Utf8,
       "\xEF\xBB\xBF[Caf\xC3\xA9]\r\n\r\n[A]\r\nx=1\r\n\r\n"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string path = Fixture(c.Input);
    TSectionValueDocument document(path);
    EXPECT_EQ(document.Encoding(), c.Encoding);
    document.WriteInt64(u"A", u"x", 1);
    document.UpdateFile();
    EXPECT_EQ(ReadFile(path), c.Saved);
  }
}

// --- The result file, written and merged into again ------------------------------

TEST_F(DocumentTest, CreateOnAnExistingResultFileStartsFromItsContent) {
  const std::u16string path = dir_.File(u"ok.txt");
  {
    TSectionValueDocument result(path);
    result.WriteInt64(u"Gold", u"count", 15);
    result.WriteInt64(u"Tin", u"x", -7);
    result.UpdateFile();
  }
  EXPECT_EQ(ReadFile(path), "[Gold]\r\ncount=15\r\n\r\n[Tin]\r\nx=-7\r\n\r\n");
  {
    TSectionValueDocument result(path);
    // The first document started from no file and saved without a byte-order mark, so the reload
    // reports the default code page.
    EXPECT_EQ(result.Encoding(), TextEncoding::DefaultCodePage);
    EXPECT_EQ(test::ReadInt64(result, u"gold", u"COUNT", 0), 15);
    // The sum is 4000000015, beyond the 32-bit signed range. The literal 4000000000 already has a
    // wider type, so the addition does not overflow.
    result.WriteInt64(u"gold", u"COUNT", 15 + 4000000000);
    result.WriteInt64(u"Iron", u"y", 1);
    result.UpdateFile();
  }
  EXPECT_EQ(ReadFile(path),
            "[Gold]\r\ncount=4000000015\r\n\r\n[Tin]\r\nx=-7\r\n\r\n[Iron]\r\ny=1\r\n\r\n");
  EXPECT_EQ(test::ReadInt64(TSectionValueDocument(path), u"Gold", u"count", 0), 4000000015);
}

TEST_F(DocumentTest, ResultFileKeepsItsEncodingAndLaterDuplicates) {
  // U+4E2D has no place in Windows-1252, so the key survives the save only if the document stays
  // in UTF-16LE.
  const std::u16string path =
      Fixture("\xFF\xFE" + test::Utf16Bytes(
                               U("; old\r\n[Gold]\r\ncount=1\r\nCOUNT=2\r\n\u4E2D=3\r\n"), false),
              u"ok.txt");
  {
    TSectionValueDocument result(path);
    EXPECT_EQ(result.Encoding(), TextEncoding::Utf16LE);
    // Only the first match changes to 15. The later COUNT=2 stays as it was, and the comment line
    // is dropped by the save.
    result.WriteInt64(u"Gold", u"count", 15);
    result.UpdateFile();
  }
  EXPECT_EQ(
      ReadFile(path),
      "\xFF\xFE" + test::Utf16Bytes(U("[Gold]\r\ncount=15\r\nCOUNT=2\r\n\u4E2D=3\r\n\r\n"), false));
}

// The names an entry is saved under: the stored ones, whatever case asks.
TEST_F(DocumentTest, NamesOfGivesTheStoredNames) {
  TSectionValueDocument document(Fixture("[Gold]\r\ncount=1\r\nbare\r\n"));
  struct Row {
    std::u16string_view Section;
    std::u16string_view Ident;
    std::optional<std::pair<std::u16string, std::u16string>> Expected;
  };
  document.WriteInt64(u"TIN", u"X", 2);
  // This finds the section created as TIN and adds y to it, so the expected names combine TIN with
  // a lower-case y.
  document.WriteInt64(u"tin", u"y", 3);
  for (const Row& row : {
           // The bare entry in the next row has stored names too, although a value lookup on such
           // an entry gives the default.
           Row{u"GOLD", u"COUNT", {{u"Gold", u"count"}}},
           Row{u"gold", u"BARE", {{u"Gold", u"bare"}}},
           Row{u"tin", u"x", {{u"TIN", u"X"}}},
           Row{u"Tin", u"Y", {{u"TIN", u"y"}}},
           Row{u"Gold", u"weight", std::nullopt},
           Row{u"Iron", u"count", std::nullopt},
       }) {
    const std::optional<StoredNames> names = document.NamesOf(row.Section, row.Ident);
    // ASSERT is needed because the lines below dereference both optionals. After it they are
    // either both filled or both empty, and the empty case moves on to the next row.
    ASSERT_EQ(names.has_value(), row.Expected.has_value()) << EncodeUtf8(row.Ident);
    if (!names) continue;
    EXPECT_EQ(names->Section, row.Expected->first);
    EXPECT_EQ(names->Ident, row.Expected->second);
  }
}

// The text SavedText puts for section "S" with the entries write puts.
template <typename Write>
std::u16string SavedSection(const Write& write) {
  std::u16string saved;
  // The piece is appended to saved during the call, so the view need not stay valid afterwards.
  const TextSink put = [&saved](std::u16string_view piece) { saved += piece; };
  // Text flows from SavedText into the runs, from there to put, and so into saved. Each object
  // refers to the one made before it, which fixes the order of declaration.
  TextRuns runs(put);
  SavedText text(runs);
  text.Header(u"S");
  write(text);
  text.EndSection();
  // saved counts as complete only once the runs are finished, so this call comes after EndSection
  // and before the return.
  runs.Finish();
  return saved;
}

// Entries of every length around a text run's size, each between two short
// ones, keep their text and their order: those past a run are put as pieces
// of their own.
TEST(SavedTextTest, EntriesAroundARunsSizeKeepTheirTextAndOrder) {
  // The middle entry adds "=-4" and CR LF to its name, which is 5 units. A name of kTextRunUnits -
  // 5 therefore makes an entry of exactly one run, and the next two lengths exceed it by one and
  // two units. With kTextRunUnits the name alone fills a run.
  for (const std::size_t length : {std::size_t{1}, kTextRunUnits - 5, kTextRunUnits - 4,
                                   kTextRunUnits - 3, kTextRunUnits, std::size_t{70000}}) {
    SCOPED_TRACE(length);
    const std::u16string name(length, u'k');
    const std::u16string saved = SavedSection([&name](SavedText& text) {
      text.Entry(KeyText(u"a"), u"1");
      text.Entry(KeyText(name), u"-4");
      text.Entry(KeyText(u"b"), u"2");
    });
    EXPECT_EQ(saved, u"[S]\r\na=1\r\n" + name + u"=-4\r\nb=2\r\n\r\n");
  }
}

// A key name held one byte a unit writes, saves, reads and finds its entry
// as its text does, past ASCII and past U+00FF alike, whatever the case of
// the stored name.
TEST_F(DocumentTest, KeyNamesOfEitherFormWriteAndFindTheirEntries) {
  // U+00FF is the last unit that fits in one byte and U+0100 the first that does not. The final
  // name takes two UTF-16 units.
  for (const std::u16string name : {u"count", u"caf\u00E9", u"\u00FF", u"\u0100", u"\U0001F600"}) {
    SCOPED_TRACE(EncodeUtf8(name));
    const KeyText key(name);
    // The entry is stored under the upper-case form and asked for by the original one. In Unicode
    // the capital of U+00FF is U+0178, so a key that fits one byte a unit may have to match a
    // stored name that does not.
    const std::u16string stored = UpperName(name);
    const std::u16string saved = SavedSection([&key](SavedText& text) { text.Entry(key, u"-4"); });
    EXPECT_EQ(saved, u"[S]\r\n" + name + u"=-4\r\n\r\n");

    TSectionValueDocument written(Fixture(""));
    written.WriteString(u"S", stored, u"1");
    // The hash is taken from "s" and the original name, while the entry was stored under "S" and
    // the upper-case name. Both spellings must lead to the same entry, or the write would add a
    // second line and the listing below would show it.
    written.WriteInt64(u"s", key, 7, EntryHash(u"s", name));
    EXPECT_EQ(written.ReadValue(u"S", key), u"7");
    const std::optional<StoredNames> names = written.NamesOf(u"s", key);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->Section, u"S");
    EXPECT_EQ(names->Ident, stored);
    EXPECT_EQ(LinesOf(test::SavedLines(written)),
              (std::vector<std::u16string>{u"[S]", stored + u"=7", u""}));
    // A name with one more letter behind it or in front of it, such as countx or xcount, must not
    // match: the whole name is compared, not a part of it.
    EXPECT_FALSE(written.ReadValue(u"S", KeyText(name + u"x")).has_value());
    EXPECT_FALSE(written.NamesOf(u"S", KeyText(u"x" + name)).has_value());
  }
}

}  // namespace
}  // namespace tarnwick
