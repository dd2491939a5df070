#include "document/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"

namespace tarnwick {
namespace {

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

struct Int32Case {
  std::u16string Text;
  std::optional<std::int32_t> Expected;  // nothing: the conversion fails
};

// The document's table of stored values, then the rules behind it.
const Int32Case kInt32Cases[] = {
    {u"12", 12},
    {u"+7", 7},
    {u"-15", -15},
    {u"007", 7},
    {u"0x1A", 26},
    {u"0X1a", 26},
    {u"$ff", 255},
    {u"x10", 16},
    {u"-0x10", -16},
    {u"$FFFFFFFF", -1},
    {u"0x80000000", std::numeric_limits<std::int32_t>::min()},
    {u"-$FFFFFFFF", 1},
    {u"$000000001", 1},
    {u"$100000000", std::nullopt},
    {u"2147483647", 2147483647},
    {u"2147483648", std::nullopt},
    {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {u"1.5", std::nullopt},
    {u"1,000", std::nullopt},
    {u"1e3", std::nullopt},
    {u"12abc", std::nullopt},
    {u"12 ;note", std::nullopt},
    {u"\"5\"", std::nullopt},
    {u"", std::nullopt},
    {u"0x", std::nullopt},
    {u"$", std::nullopt},
    {u"-", std::nullopt},
    {u"+", std::nullopt},
    // Blanks: U+0020 only, and only before the sign.
    {u"   12", 12},
    {u"  -5", -5},
    {u"\t5", std::nullopt},
    {u"\u30005", std::nullopt},
    {u"12 ", std::nullopt},
    {u"- 5", std::nullopt},
    {u" ", std::nullopt},
    // One sign at most, then a prefix.
    {u"+-5", std::nullopt},
    {u"--5", std::nullopt},
    {u"+$ff", 255},
    {u"-x1", -1},
    {u"X1F", 31},
    {u"$-1", std::nullopt},
    {u"0x+1", std::nullopt},
    {u"0X", std::nullopt},
    {u"x", std::nullopt},
    {u"$g", std::nullopt},
    {u"0xFG", std::nullopt},
    // "0" alone, and "0" not followed by x, is decimal.
    {u"0", 0},
    {u"-0", 0},
    {u"00x1A", std::nullopt},
    // Hexadecimal: at most eight significant digits, leading zeros free.
    {u"$0FFFFFFF", 0x0FFFFFFF},
    {u"$7FFFFFFF", 2147483647},
    {u"0x00000000FFFFFFFF", -1},
    {u"-0x80000000", std::numeric_limits<std::int32_t>::min()},
    {u"-$1", -1},
    {u"$123456789", std::nullopt},
    // Decimal: leading zeros are no octal, and the range is checked after them.
    {u"010", 10},
    {u"000000000002147483647", 2147483647},
    {u"-2147483649", std::nullopt},
    {u"4294967296", std::nullopt},
    {u"99999999999999999999", std::nullopt},
    // Only the digits 0 to 9 count.
    {u"\uFF11", std::nullopt},
    {u"\u0661", std::nullopt},
    {u"\u22125", std::nullopt},
    // A NUL ends the text for the conversion.
    {std::u16string(u"12\0abc", 6), 12},
    {std::u16string(u"$f\0z", 4), 15},
    {std::u16string(u"\0"
                    u"5",
                    2),
     std::nullopt},
    {std::u16string(u"-\0"
                    u"5",
                    3),
     std::nullopt},
};

TEST(TextToInt32, ConvertsByTheDocumentRules) {
  for (const Int32Case& c : kInt32Cases) {
    SCOPED_TRACE(EncodeUtf8(c.Text));
    EXPECT_EQ(TextToInt32(c.Text), c.Expected);
  }
}

struct Int64Case {
  std::u16string Text;
  std::optional<std::int64_t> Expected;
};

const Int64Case kInt64Cases[] = {
    {u"12", 12},
    {u"-15", -15},
    {u"2147483647", 2147483647},
    {u"2147483648", 2147483648},
    {u"-2147483649", -2147483649},
    {u"9223372036854775807", kInt64Max},
    {u"-9223372036854775808", kInt64Min},
    {u"+0009223372036854775807", kInt64Max},
    {u"9223372036854775808", std::nullopt},
    {u"-9223372036854775809", std::nullopt},
    {u"18446744073709551616", std::nullopt},
    {u"99999999999999999999", std::nullopt},
    {u"  42", 42},
    {u"42 ", std::nullopt},
    {u"1.5", std::nullopt},
    {u"", std::nullopt},
    {u"-", std::nullopt},
    // Hexadecimal stays 32-bit two's complement, widened with its sign.
    {u"$FFFFFFFF", -1},
    {u"0x80000000", -2147483648},
    {u"0x7FFFFFFF", 2147483647},
    {u"-$FFFFFFFF", 1},
    {u"-0x80000000", -2147483648},
    {u"-0x10", -16},
    {u"$000000001", 1},
    {u"$100000000", std::nullopt},
    {u"0x", std::nullopt},
    {std::u16string(u"2147483648\0"
                    u"9",
                    12),
     2147483648},
};

TEST(TextToInt64, ConvertsDecimalOverTheWholeRange) {
  for (const Int64Case& c : kInt64Cases) {
    SCOPED_TRACE(EncodeUtf8(c.Text));
    EXPECT_EQ(TextToInt64(c.Text), c.Expected);
  }
}

TEST(TextToInt64, AgreesWithTextToInt32WithinItsRange) {
  for (const Int32Case& c : kInt32Cases) {
    SCOPED_TRACE(EncodeUtf8(c.Text));
    const auto wide = TextToInt64(c.Text);
    if (c.Expected) {
      EXPECT_EQ(wide, std::int64_t{*c.Expected});
    } else if (wide) {
      // Only a decimal past the 32-bit range may convert in 64 bits.
      EXPECT_TRUE(*wide > std::numeric_limits<std::int32_t>::max() ||
                  *wide < std::numeric_limits<std::int32_t>::min());
    }
  }
}

// The word read of a merge's values gives what the rules give, with the
// units after the value readable or not, whatever those units are.
template <typename Unit>
void ExpectReadAsTheRules(const std::basic_string<Unit>& text) {
  SCOPED_TRACE(testing::PrintToString(text));
  const std::optional<std::int64_t> expected =
      TextToInt64(std::basic_string_view<Unit>(text.data(), text.size()));
  for (const std::string after : {"", "\r\n", "12345678", "\x39\x39\x39\x39\x39\x39\x39\x39"}) {
    const std::basic_string<Unit> buffer =
        text + std::basic_string<Unit>(after.begin(), after.end());
    const std::basic_string_view<Unit> value(buffer.data(), text.size());
    std::int64_t read = 1;
    const bool converted = ValueToInt64(value, read, buffer.data() + buffer.size());
    EXPECT_EQ(converted, expected.has_value()) << "followed by " << after.size() << " units";
    EXPECT_EQ(read, expected.value_or(0)) << "followed by " << after.size() << " units";
  }
}

TEST(ValueToInt64, ReadsAsTheRulesWithAndWithoutBytesAfter) {
  std::vector<std::string> texts = {"",
                                    "+",
                                    "-",
                                    "0",
                                    "7",
                                    "-0",
                                    "+12",
                                    "10",
                                    "-987",
                                    "1234",
                                    "9999",
                                    "00000000",
                                    "99999999",
                                    "12345678",
                                    "-9999999",
                                    "123456789",
                                    "-87654321",
                                    "1:",
                                    "/1",
                                    "12 3",
                                    "1\x80",
                                    "0x1A",
                                    "$1f",
                                    " 1",
                                    "1.5",
                                    "9223372036854775807",
                                    "-9223372036854775808",
                                    "9223372036854775808"};
  // Every count of digits with a non-digit at every place.
  for (std::size_t count = 1; count <= 8; ++count) {
    for (std::size_t place = 0; place < count; ++place) {
      for (const char other : {'/', ':', 'a', ' ', '\0'}) {
        std::string text(count, '5');
        text[place] = other;
        texts.push_back(text);
      }
    }
  }
  for (const std::string& text : texts) {
    ExpectReadAsTheRules(text);
    // The same text as UTF-16 units, each byte the unit of its own value.
    std::u16string wide;
    for (const char byte : text) wide += static_cast<char16_t>(static_cast<unsigned char>(byte));
    ExpectReadAsTheRules(wide);
  }
  // Units whose low byte is a digit's, or that look like digits, are none.
  for (const std::u16string text :
       {u"1\u0131", u"\u0135", u"12\uFF13", u"-\u0660", u"1234567\u0139"}) {
    ExpectReadAsTheRules(text);
  }
}

struct TextCase {
  std::int64_t Value;
  std::u16string Expected;
};

TEST(Int64ToText, WritesPlainDecimal) {
  const TextCase cases[] = {
      {0, u"0"},
      {7, u"7"},
      {-7, u"-7"},
      {10, u"10"},
      {99, u"99"},
      {100, u"100"},
      {-12345, u"-12345"},
      {1000000, u"1000000"},
      {2147483648, u"2147483648"},
      {-2147483648, u"-2147483648"},
      {kInt64Max, u"9223372036854775807"},
      {kInt64Min, u"-9223372036854775808"},
      {kInt64Min + 1, u"-9223372036854775807"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Int64ToText(c.Value), c.Expected);
    EXPECT_EQ(TextToInt64(c.Expected), c.Value) << "reads back";
  }
}

// The length of a total's text, asked before the text is written, at every
// change in its count of digits.
TEST(DecimalText, LengthOfIsTheLengthOfTheText) {
  std::vector<std::int64_t> values{0, 1, -1, kInt64Max, kInt64Min, kInt64Min + 1};
  for (std::int64_t power = 10;; power *= 10) {
    for (const std::int64_t value : {power - 1, power, power + 1}) {
      values.push_back(value);
      values.push_back(-value);
    }
    if (power > kInt64Max / 10) break;
  }
  for (const std::int64_t value : values) {
    EXPECT_EQ(DecimalText::LengthOf(value), DecimalText(value).View().size()) << value;
  }
}

}  // namespace
}  // namespace tarnwick
