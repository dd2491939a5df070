/*
 * Checks how text files are loaded and saved: which encoding a load settles on, where lines end,
 * which bytes a save writes, and what stays on disk when a step fails. Many cases are table rows
 * that carry their own code page, set by a CodePageScope, and work on files in a ScratchDir. The
 * fault tests put a FaultyFiles in place of the system's files, which spoils one chosen step and
 * counts opens and closes. Code page, file system and current directory belong to the whole
 * process, so a test that changes one puts it back.
 */
#include "document/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "platform/platform.h"
#include "platform/test_seams.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

// The bytes SaveToFile writes for lines, without a file.
std::string EncodeLines(const TLines& lines, TextEncoding encoding,
                        TextEncoding* written = nullptr) {
  return EncodeTextSource(LinesSource(lines), encoding, written);
}

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::CodePageScope;
using test::ScratchDir;
using test::U;
using Lines = std::vector<std::u16string>;

// Shows a table row by its name in test listings and failure reports.
template <class Row>
requires requires(const Row& row) { row.Name; }
// GoogleTest finds this overload through the namespace of the row types. The constraint keeps the
// template off types without a Name, so other values in this namespace keep their usual printing.
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

// LoadTable compares this with the whole message of a DecodingError, so any change of wording
// fails each row that expects a decoding failure.
constexpr std::u16string_view kNoMapping =
    u"No mapping for the Unicode character exists in the target multi-byte code page";

TLines Make(const Lines& lines) {
  TLines result;
  for (const std::u16string& line : lines) result.Add(line);
  return result;
}

// Copies every line into a string of its own, so the result stays valid when the argument is a
// temporary, as in All(LoadFromFile(...)).
Lines All(const TLines& lines) {
  Lines result;
  for (std::size_t i = 0; i < lines.Count(); ++i) result.emplace_back(lines[i]);
  return result;
}

// Without an option, fs::permissions replaces the whole mode, so every write bit goes. ScratchDir
// gives the owner's rights back before it removes the folder.
void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Takes a path that is already full and does not expand it, so tests of relative names can compare
// the save's own expansion with a path they built themselves.
std::u16string CannotCreate(const std::u16string& fullPath) {
  return u"Cannot create file \"" + fullPath + u"\". " +
         platform::ErrorText(platform::AccessDeniedCode());
}

// --- Marks and decoding ------------------------------------------------------

struct LoadCase {
  const char* Name;
  std::string Bytes;
  // An empty value lets the mark at the start of the file decide, with the default code page when
  // there is none; a set value overrides the mark.
  std::optional<TextEncoding> Given;
  unsigned CodePage;
  Lines Expected;
  TextEncoding Used;
  // When true, the load must throw a DecodingError, and neither Expected nor the reported encoding
  // is checked.
  bool FailsToDecode;
};

constexpr auto kDefault = TextEncoding::DefaultCodePage;
constexpr auto kUtf8 = TextEncoding::Utf8;
constexpr auto kLE = TextEncoding::Utf16LE;
constexpr auto kBE = TextEncoding::Utf16BE;

// clang-format off
const std::vector<LoadCase> kLoadCases = {
    {"empty_file", "", {}, 1252, {}, kDefault, false},
    {"only_utf8_mark", "\xEF\xBB\xBF", {}, 1252, {}, kUtf8, false},
    {"utf8_mark_and_lines", "\xEF\xBB\xBF" "a\r\nb", {}, 1252, {u"a", u"b"}, kUtf8, false},
    {"utf8_mark_and_non_ascii", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80", {}, 1252, {U("café"), U("中😀")}, kUtf8, false},
    {"shorter_than_utf8_mark", "\xEF\xBB", {}, 1252, {U("ï»")}, kDefault, false},
    {"only_utf16le_mark", "\xFF\xFE", {}, 1252, {}, kLE, false},
    {"utf16le_lines", "\xFF\xFE" "a\0\r\0\n\0b\0"s, {}, 1252, {u"a", u"b"}, kLE, false},
    {"utf16be_lines", "\xFE\xFF" "\0a\0\r\0\n\0b"s, {}, 1252, {u"a", u"b"}, kBE, false},
    {"utf16le_then_nul_is_no_utf32_mark", "\xFF\xFE\0\0"s, {}, 1252, {u"\0"s}, kLE, false},
    {"utf16le_odd_tail_dropped", "\xFF\xFE" "a\0b"s, {}, 1252, {u"a"}, kLE, false},
    {"utf16be_odd_tail_dropped", "\xFE\xFF" "\0a" "b"s, {}, 1252, {u"a"}, kBE, false},
    {"utf16le_lone_surrogates_kept", "\xFF\xFE\x00\xD8\n\x00\x00\xDC"s, {}, 1252, {u"\xD800", u"\xDC00"}, kLE, false},
    {"utf16be_non_ascii", "\xFE\xFF\x4E\x2D\xD8\x3D\xDE\x00"s, {}, 1252, {U("中😀")}, kBE, false},
    {"default_1252", "\x80 caf\xE9", {}, 1252, {U("€ café")}, kDefault, false},
    {"utf8_without_mark_in_1252", "caf\xC3\xA9", {}, 1252, {U("cafÃ©")}, kDefault, false},
    {"utf8_without_mark_in_65001", "caf\xC3\xA9", {}, 65001, {U("café")}, kDefault, false},
    {"ill_formed_without_mark_in_65001_is_lenient", "a\xFF" "b", {}, 65001, {u"a\uFFFDb"}, kDefault, false},
    {"default_936", "\xD6\xD0\xCE\xC4\r\n[\xB9\xFA]", {}, 936, {U("中文"), U("[国]")}, kDefault, false},
    {"nul_bytes_are_ordinary", "a\0b\r\nc"s, {}, 1252, {u"a\0b"s, u"c"}, kDefault, false},
    {"given_utf16le_without_mark", "a\0"s, kLE, 1252, {u"a"}, kLE, false},
    {"given_utf16le_skips_its_mark", "\xFF\xFE" "a\0"s, kLE, 1252, {u"a"}, kLE, false},
    {"given_utf16be_reads_le_mark_as_text", "\xFF\xFE\0a"s, kBE, 1252, {u"\uFFFE" u"a"}, kBE, false},
    {"given_utf8_without_mark", "caf\xC3\xA9", kUtf8, 1252, {U("café")}, kUtf8, false},
    {"given_default_keeps_utf8_mark_in_1252", "\xEF\xBB\xBF" "a", kDefault, 1252, {U("ï»¿a")}, kDefault, false},
    {"given_default_skips_utf8_mark_in_65001", "\xEF\xBB\xBF" "a", kDefault, 65001, {u"a"}, kDefault, false},
    {"given_utf8_for_utf16_bytes", "\xFF\xFE" "a\0"s, kUtf8, 1252, {}, kUtf8, true},
    {"utf16le_one_byte_after_mark", "\xFF\xFE" "a", {}, 1252, {}, kLE, true},
    {"utf16be_one_byte_after_mark", "\xFE\xFF" "\0"s, {}, 1252, {}, kBE, true},
    {"utf8_ill_formed_in_first_line", "\xEF\xBB\xBF\xC3(\r\nb", {}, 1252, {}, kUtf8, true},
    {"utf8_surrogate_in_last_line", "\xEF\xBB\xBF" "a\r\nb\r\n\xED\xA0\x80", {}, 1252, {}, kUtf8, true},
    {"utf8_overlong", "\xEF\xBB\xBF\xC0\xAF", {}, 1252, {}, kUtf8, true},
    {"utf8_truncated_at_end", "\xEF\xBB\xBF" "ab\xE4\xB8", {}, 1252, {}, kUtf8, true},
    {"utf8_past_10ffff", "\xEF\xBB\xBF\xF4\x90\x80\x80", {}, 1252, {}, kUtf8, true},
};
// clang-format on

class LoadTable : public testing::TestWithParam<LoadCase> {};

// Takes the row utf16le_odd_tail_dropped, bytes FF FE 61 00 62: the mark selects UTF-16LE, 61 00
// gives "a", and the single byte 62 left over is dropped. With FF FE 61 there is not one whole
// unit after the mark, and the load must fail instead.
TEST_P(LoadTable, ReadsAsTheMarkSays) {
  const LoadCase& row = GetParam();
  const CodePageScope scope(row.CodePage);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"in.txt");
  test::WriteBytes(file, row.Bytes);
  // Starts at a value other than the expected one, so the check at the end passes only if the load
  // really stored its answer. A row that expects the default code page starts at UTF-8, any other
  // row at the default.
  TextEncoding used = row.Used == kDefault ? kUtf8 : kDefault;
  if (row.FailsToDecode) {
    try {
      LoadFromFile(file, row.Given, &used);
      // FAIL records the failure and returns from the test, so a load that wrongly succeeds cannot
      // slip through to the return below.
      FAIL() << "loaded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.Message(), kNoMapping);
    }
    return;
  }
  EXPECT_EQ(All(LoadFromFile(file, row.Given, &used)), row.Expected);
  EXPECT_EQ(used, row.Used);
}

// Row names become part of the test names, so each must be unique within its table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LoadTable, testing::ValuesIn(kLoadCases), test::RowName());

// --- Line splitting ----------------------------------------------------------

struct SplitCase {
  const char* Name;
  std::u16string Text;
  Lines Expected;
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, EndsLinesAtCrLfCrOrLf) {
  // In "a\r\r\nb" the first CR has no LF after it and ends "a" alone; the second pairs with the LF
  // and ends an empty line, which gives "a", "" and "b". A line end at the very end of the text
  // opens no further line, so "a\r\n" is one line and empty text is none.
  EXPECT_EQ(All(SplitLines(GetParam().Text)), GetParam().Expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SplitTable, testing::Values(
    SplitCase{"cr_lf", u"a\r\nb", {u"a", u"b"}},
    SplitCase{"lone_cr", u"a\rb", {u"a", u"b"}},
    SplitCase{"lone_lf", u"a\nb", {u"a", u"b"}},
    SplitCase{"lf_cr_is_two_ends", u"a\n\rb", {u"a", u"", u"b"}},
    SplitCase{"cr_cr_lf_is_two_ends", u"a\r\r\nb", {u"a", u"", u"b"}},
    SplitCase{"end_at_the_end_starts_no_line", u"a\r\n", {u"a"}},
    SplitCase{"two_ends_at_the_end", u"a\r\n\r\n", {u"a", u""}},
    SplitCase{"only_cr_lf", u"\r\n", {u""}},
    SplitCase{"empty_text", u"", {}},
    SplitCase{"nul_is_ordinary", u"a\0b\r\nc"s, {u"a\0b"s, u"c"}},
    SplitCase{"lf_lf", u"a\n\nb", {u"a", u"", u"b"}},
    SplitCase{"only_cr", u"\r", {u""}},
    SplitCase{"cr_cr", u"\r\r", {u"", u""}},
    SplitCase{"other_controls_are_ordinary", u"a\x0B\x0C\x85\u2028" u"b", {u"a\x0B\x0C\x85\u2028" u"b"}}),
    test::RowName());
// clang-format on

TEST(SplitLines, FileOfOnlyCrsGivesOneEmptyLineEach) {
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"crs.txt");
  test::WriteBytes(file, std::string(1000000, '\r'));
  const TLines lines = LoadFromFile(file, std::nullopt);
  // An assertion rather than an expectation, because the lines indexed below exist only if the
  // count is right.
  ASSERT_EQ(lines.Count(), 1000000u);
  EXPECT_TRUE(lines[0].empty());
  EXPECT_TRUE(lines[999999].empty());
  // A final LF pairs with the last CR.
  test::WriteBytes(file, std::string(1000, '\r') + "\n");
  // The 1001 bytes hold 999 lone CRs and one CR LF, so 1000 line ends; counting the LF by itself
  // would give 1001.
  EXPECT_EQ(LoadFromFile(file, std::nullopt).Count(), 1000u);
}

TEST(SplitLines, TenMegabyteLine) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"long.txt");
  const std::size_t length = std::size_t{10} * 1024 * 1024;
  test::WriteBytes(file, std::string(length, 'x') + "\r\ny");
  const TLines lines = LoadFromFile(file, std::nullopt);
  ASSERT_EQ(lines.Count(), 2u);
  // The whole line is compared, so a unit lost or doubled anywhere in its 10485760 characters
  // fails the test.
  EXPECT_EQ(lines[0], std::u16string(length, u'x'));
  EXPECT_EQ(lines[1], u"y");
  // The same line after a UTF-8 mark, with one bad byte at its very end.
  test::WriteBytes(file, "\xEF\xBB\xBF" + std::string(length, 'x') + "\xC3");
  // C3 opens a two-byte sequence that the file ends before completing. The load must throw
  // although everything before that byte decodes well, so checking just the start of a long line
  // is not enough.
  EXPECT_THROW(LoadFromFile(file, std::nullopt), DecodingError);
}

TEST(TLines, AddKeepsLinesInOrder) {
  TLines lines;
  lines.Reserve(3, 4);
  // Reserving room must not add lines: the list still counts as empty until the first Add.
  EXPECT_TRUE(lines.Empty());
  lines.Add(u"ab");
  lines.Add(u"");
  lines.Add(u"c");
  EXPECT_EQ(All(lines), (Lines{u"ab", u"", u"c"}));
}

// --- Saving ------------------------------------------------------------------

struct SaveCase {
  const char* Name;
  Lines Given;
  // Goes to SaveToFile as it stands, while the test replaces an empty value by the default code
  // page for EncodeLines. Both must give the same bytes, which pins an absent encoding to the
  // default.
  std::optional<TextEncoding> Encoding;
  unsigned CodePage;
  std::string Bytes;
  // The encoding really used, which can differ from the one asked for: a Chinese character in code
  // page 1252 turns the default into UTF-8. In code page 65001 the answer stays the default,
  // although the bytes carry the UTF-8 mark.
  TextEncoding Written;
};

// The empty last line shows that every line gets its own CR LF, the last one too: the text ends in
// two of them, the first for "x=1" and the second for the empty line.
const Lines kExample = {u"[A]", u"x=1", u""};

// clang-format off
const std::vector<SaveCase> kSaveCases = {
    // The worked example in every encoding.
    {"example_default_1252", kExample, kDefault, 1252, "[A]\r\nx=1\r\n\r\n", kDefault},
    {"example_default_936", kExample, kDefault, 936, "[A]\r\nx=1\r\n\r\n", kDefault},
    {"example_no_encoding_given", kExample, {}, 1252, "[A]\r\nx=1\r\n\r\n", kDefault},
    {"example_default_65001", kExample, kDefault, 65001, "\xEF\xBB\xBF[A]\r\nx=1\r\n\r\n", kDefault},
    {"example_utf8", kExample, kUtf8, 1252, "\xEF\xBB\xBF[A]\r\nx=1\r\n\r\n", kUtf8},
    {"example_utf16le", kExample, kLE, 1252, "\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0" "1\0\r\0\n\0\r\0\n\0"s, kLE},
    {"example_utf16be", kExample, kBE, 1252, "\xFE\xFF\0[\0A\0]\0\r\0\n\0x\0=\0" "1\0\r\0\n\0\r\0\n"s, kBE},
    // No lines.
    {"nothing_default_1252", {}, kDefault, 1252, "", kDefault},
    {"nothing_default_65001", {}, kDefault, 65001, "\xEF\xBB\xBF", kDefault},
    {"nothing_utf8", {}, kUtf8, 1252, "\xEF\xBB\xBF", kUtf8},
    {"nothing_utf16le", {}, kLE, 1252, "\xFF\xFE", kLE},
    {"one_empty_line", {u""}, kDefault, 1252, "\r\n", kDefault},
    // Text the code page can represent is written byte for byte, without a mark.
    {"representable_in_1252", {U("é€")}, kDefault, 1252, "\xE9\x80\r\n", kDefault},
    {"representable_in_936", {U("中")}, kDefault, 936, "\xD6\xD0\r\n", kDefault},
    {"nul_unit_written", {u"a\0b"s}, kDefault, 1252, "a\0b\r\n"s, kDefault},
    {"representable_in_65001", {U("[中]"), U("😀=é")}, kDefault, 65001, "\xEF\xBB\xBF[\xE4\xB8\xAD]\r\n\xF0\x9F\x98\x80=\xC3\xA9\r\n", kDefault},
    {"lone_surrogate_in_65001", {u"a\xD800" "b", u"\xDC00"}, kDefault, 65001, "\xEF\xBB\xBF" "a\xEF\xBF\xBD" "b\r\n\xEF\xBF\xBD\r\n", kDefault},
    // Text it cannot represent is written as UTF-8 with its mark instead.
    {"unrepresentable_in_1252", {U("[中]"), U("é=1")}, kDefault, 1252, "\xEF\xBB\xBF[\xE4\xB8\xAD]\r\n\xC3\xA9=1\r\n", kUtf8},
    {"unrepresentable_in_936", {U("ก")}, kDefault, 936, "\xEF\xBB\xBF\xE0\xB8\x81\r\n", kUtf8},
    {"lone_surrogate_in_1252", {u"a\xD800"}, kDefault, 1252, "\xEF\xBB\xBF" "a\xEF\xBF\xBD\r\n", kUtf8},
    {"lone_surrogate_in_utf8", {u"\xDC00"}, kUtf8, 1252, "\xEF\xBB\xBF\xEF\xBF\xBD\r\n", kUtf8},
    {"lone_surrogate_in_utf16be_kept", {u"\xD800"}, kBE, 1252, "\xFE\xFF\xD8\x00\x00\r\x00\n"s, kBE},
    {"pair_in_utf16le", {U("😀")}, kLE, 1252, "\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0"s, kLE},
};
// clang-format on

// The lines a file in an encoding gives back: UTF-8, a UTF-8 code page's
// too, has no unpaired surrogates.
Lines ReadBack(const Lines& saved, TextEncoding written) {
  // Asks for the code page in force now, so the caller must still hold the CodePageScope under
  // which the lines were saved.
  const bool utf8 = written == kUtf8 || (written == kDefault && platform::DefaultCodePageIsUtf8());
  if (!utf8) return saved;
  Lines lines;
  // Sending the line through UTF-8 and back turns an unpaired surrogate into U+FFFD, as the file
  // does: "a", D800, "b" is stored as 61 EF BF BD 62 and returns as "a", U+FFFD, "b". Whole pairs
  // come back unchanged.
  for (const std::u16string& line : saved) lines.push_back(DecodeUtf8Lenient(EncodeUtf8(line)));
  return lines;
}

class SaveTable : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveTable, WritesTheBytes) {
  const SaveCase& row = GetParam();
  const CodePageScope scope(row.CodePage);
  // Set to something other than the expected encoding, so a save that reports nothing is noticed.
  TextEncoding written = row.Written == kDefault ? kUtf8 : kDefault;
  // The row is encoded in memory first and then saved to a file below. If the first check passes
  // and the second fails, the trouble lies in the writing rather than in the encoding.
  EXPECT_EQ(EncodeLines(Make(row.Given), row.Encoding.value_or(kDefault), &written), row.Bytes);
  EXPECT_EQ(written, row.Written);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  SaveToFile(Make(row.Given), file, row.Encoding);
  EXPECT_EQ(test::ReadBytes(file), row.Bytes);
  // The folder must hold the result alone, so a temporary file left behind by the save fails the
  // row.
  EXPECT_EQ(test::FolderNames(scratch.Path()), std::vector<std::string>{"ok.txt"});
}

// Whatever was loaded, a save in the encoding that the load reported reads back the same.
TEST_P(SaveTable, ReadsBackTheSameLines) {
  const SaveCase& row = GetParam();
  const CodePageScope scope(row.CodePage);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  SaveToFile(Make(row.Given), file, row.Encoding);
  TextEncoding used = kDefault;
  EXPECT_EQ(All(LoadFromFile(file, std::nullopt, &used)), ReadBack(row.Given, row.Written));
  // A file in a UTF-8 code page carries the UTF-8 mark, and loads as UTF-8.
  const bool marked = row.Written == kDefault && platform::DefaultCodePageIsUtf8();
  // A save through code page 65001 reports the default, yet it wrote EF BB BF, and the load goes
  // by that mark and reports UTF-8. Every other row must load in the encoding it was written in.
  EXPECT_EQ(used, marked ? kUtf8 : row.Written);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveTable, testing::ValuesIn(kSaveCases), test::RowName());

// --- A text saved in runs: no run ends between the halves of a pair ----------

struct RunCase {
  const char* Name;
  std::vector<std::u16string> Pieces;
};

// The two halves of U+1F600: less 10000 hex it is F600, whose upper ten bits 3D make D83D and
// whose lower ten bits 200 make DE00. In UTF-8 the pair is the four bytes F0 9F 98 80.
constexpr std::u16string_view kHigh = u"\xD83D";
constexpr std::u16string_view kLow = u"\xDE00";

std::u16string As(std::size_t count) { return std::u16string(count, u'a'); }

// The views may point into temporaries such as the result of As, which live until the calling
// expression ends; that is long enough, because the text is copied here.
std::u16string Cat(std::initializer_list<std::u16string_view> parts) {
  std::u16string text;
  for (const std::u16string_view part : parts) text += part;
  return text;
}

// The pieces' text of "a"s and U+1F600 pairs, in UTF-8 with its mark, built by hand.
std::string Utf8Of(const std::vector<std::u16string>& pieces) {
  // The pieces are joined before any pair is looked for, so a pair whose halves lie in two pieces
  // is still found whole.
  std::u16string text;
  for (const std::u16string& piece : pieces) text += piece;
  std::string bytes = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kHigh[0] && i + 1 < text.size() && text[i + 1] == kLow[0]) {
      bytes += "\xF0\x9F\x98\x80";
      ++i;
    } else {
      // The cast suits the plain ASCII letters of the run cases. Any other unit would be cut to
      // one byte and give wrong expected bytes, so a new case needs its own branch.
      bytes += static_cast<char>(text[i]);
    }
  }
  return bytes;
}

// Builds texts that put a surrogate pair across a run's end or a piece's end, wherever the encoder
// could cut between the halves. All lengths derive from kTextRunUnits, so the cases follow it when
// it changes.
std::vector<RunCase> RunCases() {
  constexpr std::size_t kRun = kTextRunUnits;
  // One unit first, so that a run of pairs ends on a first half.
  std::vector<std::u16string> split{As(1)};
  // High halves land at positions 1, 3, 5 and so on. With an even kRun, position kRun - 1, the
  // last unit of a full first run, is therefore a high half. The text has 2 * kRun + 1 units,
  // enough to reach the end of a second run too.
  for (std::size_t i = 0; i < kRun; ++i) {
    split.emplace_back(kHigh);
    split.emplace_back(kLow);
  }
  // In the second case 20000 + (kRun - 20001) + 1 is exactly kRun, so the high half takes the last
  // place of the run and its low half begins the next piece. That subtraction is unsigned and
  // needs kRun to be at least 20001. The long single pieces put a high half at kRun - 1 or 2 *
  // kRun - 1, the last unit of the first or second run.
  return {
      {"PairSplitBetweenTwoLongPieces", {Cat({As(kRun / 2 + 100), kHigh}), Cat({kLow, u"b"})}},
      {"PairSplitBetweenPiecesThatFillARunTogether",
       {As(20000), Cat({As(kRun - 20001), kHigh}), Cat({kLow, As(10)})}},
      {"PairAtTheEndOfAPieceLongerThanARun", {Cat({As(kRun - 1), kHigh, kLow})}},
      {"PairStraddlingTheEndOfAPieceLongerThanARun", {Cat({As(kRun + 7), kHigh}), Cat({kLow})}},
      {"PairStraddlingTheEndOfARunInsideALongPiece",
       {Cat({As(kRun - 1), kHigh, kLow, As(kRun / 2), kHigh, kLow, As(3)})}},
      {"PairStraddlingTheEndOfTheSecondRunOfALongPiece",
       {Cat({As(2 * kRun - 1), kHigh, kLow, As(kRun / 2 + 1)})}},
      {"EveryPairSplitBetweenTwoPieces", split},
  };
}

class SaveRuns : public testing::TestWithParam<RunCase> {};

TEST_P(SaveRuns, KeepEveryPairWhole) {
  const std::vector<std::u16string>& pieces = GetParam().Pieces;
  // Hands the pieces over one by one, as they are, so the encoder meets the piece boundaries of
  // the row and has to join split pairs by itself.
  const TextSource source = [&pieces](const TextSink& put) {
    for (const std::u16string& piece : pieces) put(piece);
  };
  TextEncoding written = kDefault;
  // Were a run to end inside a pair, each half would be encoded alone as EF BF BD, giving six
  // bytes in place of F0 9F 98 80, and the comparison would fail.
  EXPECT_EQ(EncodeTextSource(source, kUtf8, &written), Utf8Of(pieces));
  EXPECT_EQ(written, kUtf8);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveRuns, testing::ValuesIn(RunCases()), test::RowName());

// Lines gathered into runs give the bytes of each line and its CR LF, in order.
TEST(SaveRuns, GatherLinesOfEveryLengthInOrder) {
  Lines lines;
  std::string expected = "\xEF\xBB\xBF";
  // The lengths lie on both sides of 65536, and short lines stand beside long ones, so lines both
  // share a run and overflow one. The 1-unit and 5-unit lines at the two ends show that small ones
  // are neither lost nor moved.
  for (std::size_t length : {0u, 1u, 30000u, 40000u, 65534u, 65535u, 65536u, 70000u, 5u}) {
    // The closing "b" marks where a line stops, so units dropped, repeated or swapped at a join
    // change the bytes even though all the rest is "a".
    lines.push_back(As(length) + u"b");
    expected += std::string(length, 'a') + "b\r\n";
  }
  EXPECT_EQ(EncodeLines(Make(lines), kUtf8), expected);
}

struct RoundTripCase {
  const char* Name;
  // Each line must end in CR LF, since a save writes that after every line: "a\nb" would come back
  // as "a\r\nb\r\n". With code page 65001 the bytes must also begin with the UTF-8 mark, which a
  // save adds.
  std::string Bytes;
  unsigned CodePage;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// A file loaded and saved again in the encoding the load reported keeps its bytes.
TEST_P(RoundTrip, KeepsTheBytes) {
  const CodePageScope scope(GetParam().CodePage);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  test::WriteBytes(file, GetParam().Bytes);
  TextEncoding used = kDefault;
  const TLines lines = LoadFromFile(file, std::nullopt, &used);
  // Saves over the very file the lines came from, so the loaded lines must not depend on that file
  // any longer.
  SaveToFile(lines, file, used);
  EXPECT_EQ(test::ReadBytes(file), GetParam().Bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RoundTrip, testing::Values(
    RoundTripCase{"empty_file_in_1252", "", 1252},
    RoundTripCase{"only_utf8_mark", "\xEF\xBB\xBF", 1252},
    RoundTripCase{"utf8", "\xEF\xBB\xBF[\xE4\xB8\xAD]\r\nk=1\r\n", 1252},
    RoundTripCase{"utf16le", "\xFF\xFE" "a\0\r\0\n\0"s, 1252},
    RoundTripCase{"utf16be", "\xFE\xFF\0a\0\r\0\n"s, 1252},
    RoundTripCase{"utf16le_lone_surrogates", "\xFF\xFE\x00\xDC\r\0\n\0"s, 1252},
    RoundTripCase{"utf8_without_mark_in_1252", "caf\xC3\xA9\r\n", 1252},
    RoundTripCase{"gbk_in_936", "\xD6\xD0\r\n", 936},
    RoundTripCase{"utf8_file_in_65001", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", 65001}),
    test::RowName());
// clang-format on

TEST(SaveToFile, LeavesNothingOfALongerOldFile) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  test::WriteBytes(file, std::string(1000, 'o'));
  SaveToFile(Make({u"a"}), file, std::nullopt);
  // The new text has 3 bytes and the old file had 1000; writing over it without cutting it off
  // would leave 997 old bytes behind.
  EXPECT_EQ(test::ReadBytes(file), "a\r\n");
}

TEST(SaveToFile, RelativeNameCountsFromTheCurrentDirectory) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  const fs::path previous = fs::current_path();
  // The current directory is shared by the whole process and is put back before the checks. It
  // also has to leave the scratch folder before that is removed, as Windows does not delete a
  // process's current directory.
  fs::current_path(scratch.Path());
  SaveToFile(Make({u"a"}), u"ok.txt", std::nullopt);
  const Lines loaded = All(LoadFromFile(u"ok.txt", std::nullopt));
  fs::current_path(previous);
  EXPECT_EQ(loaded, Lines{u"a"});
  // Read through the full path, after the directory was changed back, which shows that the
  // relative name led into the scratch folder.
  EXPECT_EQ(test::ReadBytes(scratch.Path() / "ok.txt"), "a\r\n");
}

// --- Failures ----------------------------------------------------------------

TEST(LoadFailures, MissingFileNamesItsFullPath) {
  ScratchDir scratch;
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.Path());
  // Built from what the system reports rather than from the scratch path, because the system may
  // spell the same folder differently, for instance with symbolic links resolved.
  const std::u16string full =
      platform::CurrentDirectory() + platform::PathSeparator() + u"gone.txt";
  std::u16string message;
  try {
    LoadFromFile(u"gone.txt", std::nullopt);
  } catch (const OpenError& error) {
    message = error.Message();
  }
  fs::current_path(previous);
  const std::u16string prefix = u"Cannot open file \"" + full + u"\". ";
  // Must hold before the prefix is cut off, since substr throws when the message is shorter than
  // the prefix. It also catches a load that threw nothing, which leaves the message empty.
  ASSERT_TRUE(message.starts_with(prefix)) << EncodeUtf8(message);
  const std::u16string systemText = message.substr(prefix.size());
  ASSERT_FALSE(systemText.empty());
  // Windows ends its own error texts with a period and a line break. The message must arrive
  // without them, so its last character has to be above a space and, below, no period.
  EXPECT_GT(systemText.back(), u' ');
  EXPECT_NE(systemText.back(), u'.');
}

TEST(LoadFailures, FolderCannotBeOpened) {
  ScratchDir scratch;
  // POSIX systems let a folder be opened for reading and refuse only the read itself. The failure
  // must still be an OpenError and not a read error.
  EXPECT_THROW(LoadFromFile(test::Text(scratch.Path()), std::nullopt), OpenError);
}

TEST(SaveFailures, ReadOnlyTargetKeepsItsBytes) {
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  test::WriteBytes(file, "old");
  MakeReadOnly(test::PathOf(file));
  try {
    // On POSIX systems a rename over a read-only file needs write permission on the folder alone,
    // so replacing this target could succeed. The refusal therefore has to come from the save
    // itself.
    SaveToFile(Make({u"new"}), file, std::nullopt);
    FAIL() << "saved";
  } catch (const CreateError& error) {
    EXPECT_EQ(error.Message(), CannotCreate(file));
  }
  EXPECT_EQ(test::ReadBytes(file), "old");
  EXPECT_EQ(test::FolderNames(scratch.Path()), std::vector<std::string>{"ok.txt"});
}

TEST(SaveFailures, MessageNamesTheFullPathOfARelativeName) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "ok.txt", "old");
  MakeReadOnly(scratch.Path() / "ok.txt");
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.Path());
  const std::u16string full = platform::CurrentDirectory() + platform::PathSeparator() + u"ok.txt";
  std::u16string message;
  try {
    SaveToFile(Make({u"new"}), u"ok.txt", std::nullopt);
  } catch (const CreateError& error) {
    message = error.Message();
  }
  fs::current_path(previous);
  // Left empty if the save threw nothing, in which case this comparison fails as well.
  EXPECT_EQ(message, CannotCreate(full));
}

TEST(SaveFailures, MissingFolderCreatesNothing) {
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"gone") + platform::PathSeparator() + u"ok.txt";
  try {
    SaveToFile(Make({u"new"}), file, std::nullopt);
    FAIL() << "saved";
  } catch (const CreateError& error) {
    // Just the start is compared, because the system's wording for a missing folder differs from
    // the access error that CannotCreate builds.
    EXPECT_TRUE(error.Message().starts_with(u"Cannot create file \"" + file + u"\". "));
  }
  // Not even the missing folder may be made: the save creates files, never the path that leads to
  // them.
  EXPECT_TRUE(fs::is_empty(scratch.Path()));
}

// A folder that takes no new file still lets a writable target be overwritten
// in place; a missing target cannot be made there.
TEST(SaveFailures, UnwritableFolderOverwritesAWritableTargetInPlace) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  const fs::path folder = scratch.Path() / "locked";
  fs::create_directories(folder);
  test::WriteBytes(folder / "ok.txt", "old");
  // Execute permission stays so that names inside can still be reached, and read permission so
  // that the folder can be listed at the end. Without write permission no temporary file can be
  // made beside the target.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  std::error_code probeError;
  // Some users, such as root, and some systems do not heed the missing write permission. Making a
  // folder tells whether it counts here; if it does not, the test would prove nothing and is
  // skipped.
  fs::create_directory(folder / "probe", probeError);
  if (!probeError) {
    GTEST_SKIP() << "this user may write into a folder without write permission";
  }
  SaveToFile(Make({u"new"}), test::Text(folder / "ok.txt"), std::nullopt);
  EXPECT_EQ(test::ReadBytes(folder / "ok.txt"), "new\r\n");
  // Overwriting in place is a way out only for a target that exists; a new name would need the
  // write permission that the folder lacks.
  EXPECT_THROW(SaveToFile(Make({u"new"}), test::Text(folder / "missing.txt"), std::nullopt),
               CreateError);
  EXPECT_EQ(test::FolderNames(folder), std::vector<std::string>{"ok.txt"});
}

// --- Links and permissions ---------------------------------------------------

TEST(SaveToFile, SymbolicLinkStaysALinkAndItsTargetGetsTheText) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  fs::create_directories(scratch.Path() / "data");
  test::WriteBytes(scratch.Path() / "data" / "real.txt", "old");
  // A relative link target counts from the link's own folder, so the chain runs from ok.txt to
  // data/middle.txt to data/real.txt. This first link dangles until the next line makes the
  // second.
  MAKE_SYMLINK_OR_SKIP(fs::path("data") / "middle.txt", scratch.Path() / "ok.txt");
  MAKE_SYMLINK_OR_SKIP("real.txt", scratch.Path() / "data" / "middle.txt");
  SaveToFile(Make({u"new"}), scratch.File(u"ok.txt"), std::nullopt);
  // Renaming a new file onto the name ok.txt would replace the link by a plain file, so the save
  // has to follow the whole chain first and write to its end.
  EXPECT_TRUE(fs::is_symlink(scratch.Path() / "ok.txt"));
  EXPECT_TRUE(fs::is_symlink(scratch.Path() / "data" / "middle.txt"));
  EXPECT_EQ(test::ReadBytes(scratch.Path() / "data" / "real.txt"), "new\r\n");
  // Looks into the folder of the real file, where a temporary file made beside the final target
  // would have stayed.
  EXPECT_EQ(test::FolderNames(scratch.Path() / "data"),
            (std::vector<std::string>{"middle.txt", "real.txt"}));
}

TEST(SaveToFile, DanglingLinkGetsItsTargetCreated) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  MAKE_SYMLINK_OR_SKIP("real.txt", scratch.Path() / "ok.txt");
  SaveToFile(Make({u"new"}), scratch.File(u"ok.txt"), std::nullopt);
  // The link's target does not exist before the save; the new file must appear under the target's
  // name, with the link left as it was.
  EXPECT_TRUE(fs::is_symlink(scratch.Path() / "ok.txt"));
  EXPECT_EQ(test::ReadBytes(scratch.Path() / "real.txt"), "new\r\n");
}

TEST(SaveFailures, ReadOnlyLinkTargetIsNamedByTheLink) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "real.txt", "old");
  MakeReadOnly(scratch.Path() / "real.txt");
  MAKE_SYMLINK_OR_SKIP("real.txt", scratch.Path() / "ok.txt");
  try {
    SaveToFile(Make({u"new"}), scratch.File(u"ok.txt"), std::nullopt);
    FAIL() << "saved";
  } catch (const CreateError& error) {
    // The message must give the path the caller asked for, although the file that refused the
    // write is real.txt.
    EXPECT_EQ(error.Message(), CannotCreate(scratch.File(u"ok.txt")));
  }
  EXPECT_EQ(test::ReadBytes(scratch.Path() / "real.txt"), "old");
}

TEST(SaveToFile, KeepsTheTargetsPermissions) {
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  test::WriteBytes(file, "old");
  // A mode no new file gets by default, so a lost mode shows.
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
  fs::permissions(test::PathOf(file), mode);
  // Read back rather than taken from the value just set, because a system such as Windows keeps
  // only part of these bits. In octal the mode asked for is 604.
  const fs::perms before = fs::status(test::PathOf(file)).permissions();
  SaveToFile(Make({u"new"}), file, std::nullopt);
  EXPECT_EQ(fs::status(test::PathOf(file)).permissions(), before);
}

TEST(SaveToFile, NewFileGetsTheModeOfAnyNewFile) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "plain.txt", "p");
  SaveToFile(Make({u"new"}), scratch.File(u"ok.txt"), std::nullopt);
  // Temporary files are often made readable by their owner alone. One that was renamed into place
  // with such a mode would differ here from plain.txt, which was created in the ordinary way.
  EXPECT_EQ(fs::status(scratch.Path() / "ok.txt").permissions(),
            fs::status(scratch.Path() / "plain.txt").permissions());
}

// --- Injected faults ---------------------------------------------------------

enum class Fault {
  // Every call goes through to the system, so just the counting and recording remain.
  None,
  OpenFails,
  SizeFails,
  SizeTooSmall,
  SizeTooLarge,
  ReadFails,
  ReadInSmallParts,
  CreateTemporaryFails,  // for lack of permission, so the target is overwritten in place
  CreateTemporaryAndOverwriteFail,
  WriteFailsPartWay,
  WriteTakesNone,
  WriteInSmallParts,
  FlushFails,
  CloseFails,
  CopyPermissionsFails,
  ReplaceFails,
  FolderFlushFails,  // after the rename: the new file is in place
};

// The system's files with one fault; counts what it opened and closed.
class FaultyFiles final : public test::ForwardingFiles {
 public:
  // Installs itself for the whole process, and the destructor hands the system's files back, so
  // two of these must not overlap. The fixtures' own reads and writes use standard streams and
  // never pass through here.
  explicit FaultyFiles(Fault fault) : fault_(fault) { platform::SetFilesForTesting(this); }
  ~FaultyFiles() override { platform::SetFilesForTesting(nullptr); }
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // Counts successful opens only, whether for reading, a temporary file or overwriting. Closed
  // counts every close, so at the end of a test equal numbers mean that no file was left open.
  int Opened = 0;
  int Closed = 0;

  platform::ErrorCode OpenForReading(const std::u16string& path,
                                     platform::FileHandle& file) override {
    if (fault_ == Fault::OpenFails) return Denied();
    const platform::ErrorCode error = System().OpenForReading(path, file);
    if (error == 0) ++Opened;
    return error;
  }

  platform::ErrorCode Size(platform::FileHandle file, std::uint64_t& size) override {
    if (fault_ == Fault::SizeFails) return Denied();
    const platform::ErrorCode error = System().Size(file, size);
    // The wrong size is returned along with the system's own result code, so the loader cannot
    // tell that it is wrong. The 200010-byte file of LoadFaults is given as 1 byte or as 300010,
    // and must still be read to its real end.
    if (fault_ == Fault::SizeTooSmall) size = 1;
    if (fault_ == Fault::SizeTooLarge) size += 100000;
    return error;
  }

  platform::ErrorCode Read(platform::FileHandle file, char* buffer, std::size_t size,
                           std::size_t& read) override {
    if (fault_ == Fault::ReadFails) return Denied();
    // Hands over at most 3 bytes a call, so a loader that takes one short read for the end of the
    // file would lose the rest.
    if (fault_ == Fault::ReadInSmallParts) size = std::min<std::size_t>(size, 3);
    return System().Read(file, buffer, size, read);
  }

  platform::ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                                      platform::FileHandle& file) override {
    // Both faults refuse the temporary file for lack of permission, which sends the save on to
    // OpenForOverwrite. The second fault refuses that as well and leaves no way to write.
    if (fault_ == Fault::CreateTemporaryFails || fault_ == Fault::CreateTemporaryAndOverwriteFail) {
      return Denied();
    }
    const platform::ErrorCode error = System().CreateTemporary(target, temporary, file);
    if (error == 0) ++Opened;
    return error;
  }

  platform::ErrorCode OpenForOverwrite(const std::u16string& target,
                                       platform::FileHandle& file) override {
    if (fault_ == Fault::CreateTemporaryAndOverwriteFail) return Denied();
    const platform::ErrorCode error = System().OpenForOverwrite(target, file);
    if (error == 0) ++Opened;
    return error;
  }

  platform::ErrorCode Write(platform::FileHandle file, const char* data, std::size_t size,
                            std::size_t& written) override {
    ++writes_;
    // Reports success without taking a byte. A loop that just repeats until all is written would
    // never end, so the save has to treat no progress as a failure.
    if (fault_ == Fault::WriteTakesNone) {
      written = 0;
      return 0;
    }
    // The first call takes up to two bytes and succeeds, the second is refused, so the failure
    // comes when part of the text is already in the file.
    if (fault_ == Fault::WriteFailsPartWay && writes_ > 1) return Denied();
    if (fault_ == Fault::WriteFailsPartWay || fault_ == Fault::WriteInSmallParts) {
      // Two bytes a call make the 19 bytes saved by SaveFaults take at least ten calls, each of
      // which must go on where the last one stopped.
      size = std::min<std::size_t>(size, 2);
    }
    return System().Write(file, data, size, written);
  }

  platform::ErrorCode Flush(platform::FileHandle file) override {
    return fault_ == Fault::FlushFails ? Denied() : System().Flush(file);
  }

  platform::ErrorCode Close(platform::FileHandle file) override {
    ++Closed;
    // The file is really closed even when a failure is reported. Closing it again would use a dead
    // handle and would push Closed above Opened.
    const platform::ErrorCode error = System().Close(file);
    return fault_ == Fault::CloseFails ? Denied() : error;
  }

  platform::ErrorCode CopyPermissions(const std::u16string& target,
                                      const std::u16string& temporary) override {
    return fault_ == Fault::CopyPermissionsFails ? Denied()
                                                 : System().CopyPermissions(target, temporary);
  }

  platform::ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    // Counts attempts, including one that the fault then refuses.
    ++Replaced;
    return fault_ == Fault::ReplaceFails ? Denied() : System().Replace(source, target);
  }

  platform::ErrorCode FlushFolder(const std::u16string& path) override {
    // Reads the named file at the moment of the flush, which shows whether the new content was in
    // place by then. The reading throws if the file is missing.
    FoldersFlushed.push_back({path, Replaced, test::ReadBytes(path)});
    return fault_ == Fault::FolderFlushFails ? Denied() : System().FlushFolder(path);
  }

  // One flush of a folder: the file named, the renames before it, that file's bytes then.
  struct FolderFlush {
    std::u16string Path;
    int AfterReplaces;
    std::string Bytes;
    bool operator==(const FolderFlush&) const = default;
  };
  int Replaced = 0;
  std::vector<FolderFlush> FoldersFlushed;

 private:
  // The same code that CannotCreate puts into words, so the injected failures can be checked
  // against the complete message.
  static platform::ErrorCode Denied() { return platform::AccessDeniedCode(); }

  Fault fault_;
  int writes_ = 0;
};

// CreateFails covers copying the permissions and the final rename as well as opening the file to
// write. WriteFails covers writing, flushing and closing.
enum class Outcome { Saved, CreateFails, WriteFails };

struct SaveFaultCase {
  const char* Name;
  Fault Injected;
  Outcome Expected;
};

class SaveFaults : public testing::TestWithParam<SaveFaultCase> {};

// On every failure the old result stays byte for byte and no temporary file is left.
TEST_P(SaveFaults, KeepTheOldFileWhole) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"ok.txt");
  test::WriteBytes(file, "[Old]\r\nkey=1\r\n");
  FaultyFiles files(GetParam().Injected);
  std::u16string message;
  try {
    // Any exception other than the two caught below leaves the test body, and GoogleTest reports
    // it as a failure.
    SaveToFile(Make({u"[New]", u"key=2", u""}), file, TextEncoding::Utf8);
  } catch (const CreateError& error) {
    // Also fails a row that expected the save to succeed, since any throw lands in one of these
    // two handlers and is compared with the row's outcome.
    EXPECT_EQ(GetParam().Expected, Outcome::CreateFails);
    EXPECT_EQ(error.Message(), CannotCreate(file));
    message = error.Message();
  } catch (const WriteError& error) {
    EXPECT_EQ(GetParam().Expected, Outcome::WriteFails);
    EXPECT_EQ(error.Message(), u"Stream write error");
    message = error.Message();
  }
  if (GetParam().Expected == Outcome::Saved) {
    EXPECT_EQ(message, u"");
    EXPECT_EQ(test::ReadBytes(file), "\xEF\xBB\xBF[New]\r\nkey=2\r\n\r\n");
  } else {
    // Still empty when nothing was thrown, so a fault that the save passes over in silence fails
    // here.
    EXPECT_NE(message, u"");
    // The failing rows spoil a step that comes before the new file takes the old one's place, so
    // the old bytes must be untouched, down to the missing UTF-8 mark.
    EXPECT_EQ(test::ReadBytes(file), "[Old]\r\nkey=1\r\n");
  }
  EXPECT_EQ(test::FolderNames(scratch.Path()), std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(files.Opened, files.Closed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFaults,
    testing::Values(
        SaveFaultCase{"create_temporary_fails", Fault::CreateTemporaryFails, Outcome::Saved},
        SaveFaultCase{"create_temporary_and_overwrite_fail", Fault::CreateTemporaryAndOverwriteFail,
                      Outcome::CreateFails},
        SaveFaultCase{"write_fails_part_way", Fault::WriteFailsPartWay, Outcome::WriteFails},
        SaveFaultCase{"write_takes_none", Fault::WriteTakesNone, Outcome::WriteFails},
        SaveFaultCase{"write_in_small_parts", Fault::WriteInSmallParts, Outcome::Saved},
        SaveFaultCase{"flush_fails", Fault::FlushFails, Outcome::WriteFails},
        SaveFaultCase{"close_fails", Fault::CloseFails, Outcome::WriteFails},
        SaveFaultCase{"copy_permissions_fails", Fault::CopyPermissionsFails, Outcome::CreateFails},
        SaveFaultCase{"replace_fails", Fault::ReplaceFails, Outcome::CreateFails}),
    test::RowName());

struct LoadFaultCase {
  const char* Name;
  Fault Injected;
  // False asks for an error: an OpenError for the open fault and a ReadError for the other. A
  // wrong or unknown size is no reason to fail and is marked true.
  bool Loads;
};

class LoadFaults : public testing::TestWithParam<LoadFaultCase> {};

TEST_P(LoadFaults, ReadToTheRealEndOrFailAndClose) {
  const CodePageScope scope(1252);
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"in.txt");
  test::WriteBytes(file, "[A]\r\nx=1\r\n" + std::string(200000, 'y'));
  FaultyFiles files(GetParam().Injected);
  if (GetParam().Loads) {
    // The long last line makes any early stop visible, whether it comes from trusting the size or
    // from a short read.
    EXPECT_EQ(All(LoadFromFile(file, std::nullopt)),
              (Lines{u"[A]", u"x=1", std::u16string(200000, u'y')}));
  } else if (GetParam().Injected == Fault::OpenFails) {
    try {
      LoadFromFile(file, std::nullopt);
      FAIL() << "loaded";
    } catch (const OpenError& error) {
      EXPECT_EQ(error.Message(), u"Cannot open file \"" + file + u"\". " +
                                     platform::ErrorText(platform::AccessDeniedCode()));
    }
  } else {
    try {
      LoadFromFile(file, std::nullopt);
      FAIL() << "loaded";
    } catch (const ReadError& error) {
      EXPECT_EQ(error.Message(), u"Stream read error");
    }
  }
  EXPECT_EQ(files.Opened, files.Closed);
}

// The folder is flushed once the new file is in place, so that the rename
// outlives a power cut; a failing flush fails nothing, as the file is already new.
TEST(SaveToFile, FlushesTheFolderAfterTheRename) {
  const CodePageScope scope(1252);
  // Both passes share every expectation below, which is what shows that a failed folder flush
  // changes nothing for the caller.
  for (const Fault fault : {Fault::None, Fault::FolderFlushFails}) {
    SCOPED_TRACE(fault == Fault::FolderFlushFails ? "the flush fails" : "the flush succeeds");
    ScratchDir scratch;
    const std::u16string file = scratch.File(u"ok.txt");
    test::WriteBytes(file, "[Old]\r\nkey=1\r\n");
    // Declared after the scratch folder, so at the end of each pass it is taken out of service
    // before the folder is removed.
    FaultyFiles files(fault);
    std::u16string message;
    try {
      SaveToFile(Make({u"[New]", u"key=2", u""}), file, TextEncoding::Utf8);
    } catch (const CreateError& error) {
      message = error.Message();
    }
    const std::string saved = "\xEF\xBB\xBF[New]\r\nkey=2\r\n\r\n";
    // One flush after one rename, with the new bytes already readable. A flush made too early
    // would record 0 renames and the bytes of the old file.
    const std::vector<FaultyFiles::FolderFlush> flushes{{file, 1, saved}};
    EXPECT_EQ(files.FoldersFlushed, flushes) << "one flush, with the new file in place";
    EXPECT_EQ(message, u"");
    EXPECT_EQ(test::ReadBytes(file), saved);
    EXPECT_EQ(test::FolderNames(scratch.Path()), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(files.Opened, files.Closed);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LoadFaults,
                         testing::Values(LoadFaultCase{"open_fails", Fault::OpenFails, false},
                                         LoadFaultCase{"read_fails", Fault::ReadFails, false},
                                         LoadFaultCase{"size_fails", Fault::SizeFails, true},
                                         LoadFaultCase{"size_too_small", Fault::SizeTooSmall, true},
                                         LoadFaultCase{"size_too_large", Fault::SizeTooLarge, true},
                                         LoadFaultCase{"read_in_small_parts",
                                                       Fault::ReadInSmallParts, true}),
                         test::RowName());

TEST(LoadFailures, DecodingErrorClosesTheFile) {
  ScratchDir scratch;
  const std::u16string file = scratch.File(u"in.txt");
  test::WriteBytes(file, "\xEF\xBB\xBF\xFF");
  // At most 3 bytes a call split this 4-byte file into the mark and then FF, a byte that UTF-8
  // never uses, so the error can first show in the second part.
  FaultyFiles files(Fault::ReadInSmallParts);
  EXPECT_THROW(LoadFromFile(file, std::nullopt), DecodingError);
  // Exact counts, not just equal ones: they also show that the load opened the file once and
  // through the installed files.
  EXPECT_EQ(files.Opened, 1);
  EXPECT_EQ(files.Closed, 1);
}

// --- Arbitrary bytes ---------------------------------------------------------

// Random files of the bytes that matter: each loads or fails with the decoding
// error, and what loads is saved and read back unchanged.
TEST(ArbitraryBytes, LoadOrFailCleanlyAndRoundTrip) {
  static constexpr char kAlphabet[] = "\r\n\0a=[]\xEF\xBB\xBF\xFF\xFE\x80\xC3\xA9\xED\xA0\xF4\x90";
  // The fixed seed draws the same files on every run with one standard library, so a reported
  // round can be repeated. The distributions are not fixed by the standard, and another library
  // may draw other files.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  // Both ends of the range can be drawn. The array holds 19 bytes and the closing NUL, 20 in all,
  // so the last index to pick is 18, which is sizeof less 2.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  const std::vector<std::optional<TextEncoding>> encodings = {std::nullopt, kDefault, kUtf8, kLE,
                                                              kBE};
  ScratchDir scratch;
  const std::u16string in = scratch.File(u"in.txt");
  const std::u16string out = scratch.File(u"out.txt");
  for (const unsigned codePage : {1252u, 936u, 65001u}) {
    const CodePageScope scope(codePage);
    for (int round = 0; round < 150; ++round) {
      std::string bytes(length(random), ' ');
      for (char& byte : bytes) byte = kAlphabet[pick(random)];
      test::WriteBytes(in, bytes);
      for (const auto& given : encodings) {
        TextEncoding used = kDefault;
        Lines lines;
        try {
          lines = All(LoadFromFile(in, given, &used));
        } catch (const DecodingError&) {
          // Ill-formed bytes may be refused, but with a DecodingError alone; any other exception
          // leaves the loops and fails the test.
          continue;
        }
        for (const std::u16string& line : lines) {
          EXPECT_EQ(line.find_first_of(u"\r\n"), std::u16string::npos);
        }
        // With the default encoding forced in code page 1252, EF BB BF is read as three
        // characters. Saved again they are the same three bytes, which the load without a given
        // encoding would take for a UTF-8 mark and drop.
        if (given) continue;  // a forced encoding may not name the marks it read as text
        // Uses the encoding the load reported, not the one first guessed, because the read that
        // follows has nothing but the bytes to go by.
        SaveToFile(Make(lines), out, used);
        EXPECT_EQ(All(LoadFromFile(out, std::nullopt)), lines) << codePage << " " << round;
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
