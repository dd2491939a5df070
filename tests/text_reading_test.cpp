#include "document/text_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

#include "base/failure.h"
#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

// Shows a table row by its name in test listings and failure reports.
template <class Row>
requires requires(const Row& row) { row.Name; }
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// types.
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

FileBytes BytesOf(std::string_view bytes) {
  FileBytes file;
  file.Data = std::make_unique<char[]>(bytes.size());  // NOLINT(modernize-avoid-c-arrays)
  // An empty string_view may hold a null pointer, which memcpy must not get even for zero bytes.
  // No terminator is added: the length is in Size alone.
  if (!bytes.empty()) std::memcpy(file.Data.get(), bytes.data(), bytes.size());
  file.Size = bytes.size();
  return file;
}

// The form the parser is handed: bytes with their piece decoder, or code units.
std::string FormOf(const TextToRead& text) {
  return text.Visit([](auto view, const auto& pieces) -> std::string {
    using Pieces = std::decay_t<decltype(pieces)>;
    if constexpr (std::is_same_v<Pieces, SameUnits>) {
      // Units that need no piece decoder must come as UTF-16; a byte view paired with SameUnits
      // would stop the build here.
      static_assert(std::is_same_v<decltype(view), std::u16string_view>);
      return "units";
    } else if constexpr (std::is_same_v<Pieces, Utf8Pieces>) {
      return "UTF-8 bytes";
    } else if constexpr (std::is_same_v<Pieces, DoubleBytePieces>) {
      return "double-byte bytes";
    } else {
      return "code page bytes";
    }
  });
}

struct ReadingCase {
  const char* Name;
  unsigned CodePage;
  std::string Bytes;
  // Without a value, the encoding is left to ReadingOf. With one, it wins even over a mark of
  // another encoding, whose bytes then count as text.
  std::optional<TextEncoding> Given;
  TextEncoding Chosen;
  std::string Form;
  std::u16string Text;
};

const std::vector<ReadingCase> kReadings = {
    {"empty", 1252, "", std::nullopt, TextEncoding::DefaultCodePage, "code page bytes", u""},
    {"single_byte_code_page", 1252, "[Caf\xE9]\r\n", std::nullopt, TextEncoding::DefaultCodePage,
     "code page bytes", u"[Caf\u00E9]\r\n"},
    {"utf8_mark", 1252, "\xEF\xBB\xBF[\xE5\x9F\x8E]\n", std::nullopt, TextEncoding::Utf8,
     "UTF-8 bytes", u"[\u57CE]\n"},
    {"utf8_mark_under_gbk", 936, "\xEF\xBB\xBF\xE9\x87\x91=1", std::nullopt, TextEncoding::Utf8,
     "UTF-8 bytes", u"\u91D1=1"},
    {"ascii_under_gbk", 936, "[A]\nx=1\n", std::nullopt, TextEncoding::DefaultCodePage,
     "UTF-8 bytes", u"[A]\nx=1\n"},
    // In GBK, trail bytes can be "[" or "]": such text is decoded first.
    {"gbk_names", 936, "[\x81\x5D]\n", std::nullopt, TextEncoding::DefaultCodePage, "units",
     u"[\u4E5A]\n"},
    // 城 B3C7, 金 BDF0, 乕 815B, ［ A3DB: their trail bytes are never "]".
    {"gbk_names_as_bytes", 936, "[\xB3\xC7]\r\n\xBD\xF0\x81[=1\n\xA3\xDB=2", std::nullopt,
     TextEncoding::DefaultCodePage, "double-byte bytes", u"[\u57CE]\r\n\u91D1\u4E55=1\n\uFF3B=2"},
    {"gbk_trail_bracket_in_a_key", 936, "[\xB3\xC7]\n\x81\x5D=1\n", std::nullopt,
     TextEncoding::DefaultCodePage, "units", u"[\u57CE]\n\u4E5A=1\n"},
    {"utf8_code_page_unmarked", 65001, "\xC3\xA9=1", std::nullopt, TextEncoding::DefaultCodePage,
     "UTF-8 bytes", u"\u00E9=1"},
    {"ill_formed_under_utf8_code_page", 65001, "a\xC0\xAF", std::nullopt,
     TextEncoding::DefaultCodePage, "units", u"a\uFFFD\uFFFD"},
    {"utf16le_of_ascii", 1252, std::string("\xFF\xFE[\0A\0]\0", 8), std::nullopt,
     TextEncoding::Utf16LE, "UTF-8 bytes", u"[A]"},
    {"utf16be_of_ascii", 1252,
     std::string("\xFE\xFF\0x\0=\0"
                 "1",
                 8),
     std::nullopt, TextEncoding::Utf16BE, "UTF-8 bytes", u"x=1"},
    {"utf16le_of_cjk", 1252, "\xFF\xFE\x4E\x57", std::nullopt, TextEncoding::Utf16LE, "units",
     u"\u574E"},
    // UTF-16 past ASCII is read where it lies, its units put in the host's order.
    {"utf16be_of_cjk", 1252, std::string("\xFE\xFF\x57\x4E\0=", 6), std::nullopt,
     TextEncoding::Utf16BE, "units", u"\u574E="},
    {"utf16be_of_cjk_odd_last_byte", 1252, std::string("\xFE\xFF\x57\x4E\0=\x01", 7), std::nullopt,
     TextEncoding::Utf16BE, "units", u"\u574E="},
    {"utf16le_of_cjk_given_without_its_mark", 1252, "\x4E\x57", TextEncoding::Utf16LE,
     TextEncoding::Utf16LE, "units", u"\u574E"},
    {"utf16be_odd_last_byte", 1252, std::string("\xFE\xFF\0x\x01", 5), std::nullopt,
     TextEncoding::Utf16BE, "UTF-8 bytes", u"x"},
    {"given_encoding_without_its_mark", 1252, std::string("x\0", 2), TextEncoding::Utf16LE,
     TextEncoding::Utf16LE, "UTF-8 bytes", u"x"},
    {"given_encoding_over_another_mark", 1252, "\xEF\xBB\xBF\xE9", TextEncoding::DefaultCodePage,
     TextEncoding::DefaultCodePage, "code page bytes", u"\u00EF\u00BB\u00BF\u00E9"},
};

class Reading : public testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, ChoosesTheFormAndGivesTheText) {
  const ReadingCase& row = GetParam();
  // Must be in force before ReadingOf runs and until the text is taken, because the same bytes
  // read differently under 936 and 1252.
  const test::CodePageScope scope(row.CodePage);
  TextToRead text = ReadingOf(BytesOf(row.Bytes), row.Given);
  EXPECT_EQ(text.Encoding(), row.Chosen);
  EXPECT_EQ(FormOf(text), row.Form);
  const std::u16string whole = text.TakeText();
  EXPECT_EQ(EncodeUtf8(whole), EncodeUtf8(row.Text));
}

// The document's own decoding of the body is the text, in whichever form it is read.
TEST_P(Reading, GivesWhatDecodingTheBodyGives) {
  const ReadingCase& row = GetParam();
  const test::CodePageScope scope(row.CodePage);
  // Uses the encoding the row expects, not the one ReadingOf chose, so a wrong choice shows up
  // here as different text.
  const std::u16string decoded = DecodeBody(BodyAfterMark(row.Bytes, row.Chosen), row.Chosen);
  EXPECT_EQ(ReadingOf(BytesOf(row.Bytes), row.Given).TakeText(), decoded);
}

// The prefix makes this suite Table/Reading, which keeps its fixture apart from that of the plain
// TEST(Reading, ...) cases below.
INSTANTIATE_TEST_SUITE_P(Table, Reading, testing::ValuesIn(kReadings), test::RowName());

// GBK whose bytes past ASCII are not all pairs of the code page is decoded
// first, with the platform's own substitutes.
TEST(Reading, DecodesGbkWithBytesThatArePairsOfNoCharacter) {
  const test::CodePageScope scope(936);
  // In turn: a lead byte at the end of the text, a lead before a line feed, 7F as a trail byte, a
  // lone 80, and FF before a letter. Each text also has the good pair B3 C7, so one bad place is
  // enough to turn the whole text into units.
  for (const std::string& bytes : {std::string("\xB3\xC7=\xD6"), std::string("\xB3\xC7\xD6\nx=1"),
                                   std::string("\xB3\xC7\x81\x7F=1"), std::string("\x80\xB3\xC7"),
                                   std::string("\xFF\x41\xB3\xC7")}) {
    TextToRead text = ReadingOf(BytesOf(bytes));
    EXPECT_EQ(FormOf(text), "units") << testing::PrintToString(bytes);
    EXPECT_EQ(text.TakeText(), platform::DecodeDefaultCodePage(bytes))
        << testing::PrintToString(bytes);
  }
}

TEST(Reading, FailsOnBytesThatDecodeToNothing) {
  const test::CodePageScope scope(1252);
  // After a UTF-8 mark, C0 AF throws, while the unmarked row under code page 65001 gets U+FFFD.
  // After a UTF-16 mark, a single byte makes no whole unit; in utf16be_odd_last_byte one unit
  // comes before the odd byte, and that text is accepted.
  for (const std::string& bytes : {std::string("\xEF\xBB\xBF"
                                               "a\xC0\xAF"),
                                   std::string("\xFF\xFE"
                                               "A"),
                                   std::string("\xFE\xFF"
                                               "A")}) {
    EXPECT_THROW(ReadingOf(BytesOf(bytes)), DecodingError) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tarnwick
