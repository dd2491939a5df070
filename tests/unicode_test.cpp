/*
 * Tests the UTF-8 decoders, the encoder and the block-wise validator against tables of well-formed
 * and ill-formed sequences. Each sequence is tried alone and then shifted through ASCII or CJK
 * text, so that it crosses the word and block boundaries of the fast paths. Validator tests repeat
 * at each processor level the machine offers. Beyond the tables, ValidateUtf8 must agree with the
 * simpler CheckUtf8 on byte pairs and seeded random texts, and the encoder is tested on all scalar
 * values and on unpaired surrogates.
 */
#include "base/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "document/utf8_validation.h"
#include "platform/processor_level.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

// Shows a table row by its name in test listings and failure reports.
template <class Row>
requires requires(const Row& row) { row.Name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

// Bytes and Text must be exact counterparts, because the rows are used for decoding and for
// encoding alike.
struct WellFormedCase {
  const char* Name;
  std::string Bytes;
  std::u16string Text;
};

// The rows sit on both sides of each change in length: DF BF is U+07FF, the last in two bytes, and
// E0 A0 80 is U+0800, the first in three. The byte_order_mark row shows that these decoders keep
// U+FEFF as text and do not strip it.
const std::vector<WellFormedCase> kWellFormed = {
    {"empty", "", u""},
    {"ascii", "abc", u"abc"},
    {"nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"two_bytes_lowest", "\xC2\x80", u"\u0080"},
    {"two_bytes_highest", "\xDF\xBF", u"\u07FF"},
    {"three_bytes_lowest", "\xE0\xA0\x80", u"\u0800"},
    {"below_surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"above_surrogates", "\xEE\x80\x80", u"\uE000"},
    {"three_bytes_highest", "\xEF\xBF\xBF", u"\uFFFF"},
    {"byte_order_mark", "\xEF\xBB\xBF", u"\uFEFF"},
    {"four_bytes_lowest", "\xF0\x90\x80\x80", u"\U00010000"},
    {"four_bytes_highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"mixed", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", u"a\u00E9\u4E2D\U0001F600z"},
};

struct IllFormedCase {
  const char* Name;
  std::string Bytes;
  std::u16string Lenient;  // each maximal ill-formed subpart as U+FFFD
};

const std::vector<IllFormedCase> kIllFormed = {
    {"stray_continuation", "\x80", u"\uFFFD"},
    {"stray_last_continuation", "\xBF", u"\uFFFD"},
    {"two_stray_continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"overlong_nul_c0", "\xC0\x80", u"\uFFFD\uFFFD"},
    {"overlong_c1", "\xC1\xBF", u"\uFFFD\uFFFD"},
    {"overlong_three_bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong_three_bytes_highest", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong_four_bytes", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong_four_bytes_highest", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"high_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"low_surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
    {"surrogate_pair_as_six_bytes", "\xED\xA0\xBD\xED\xB8\x80", std::u16string(6, u'\uFFFD')},
    {"past_10ffff", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead_f5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"five_byte_form", "\xF8\x88\x80\x80\x80", std::u16string(5, u'\uFFFD')},
    {"byte_fe", "\xFE", u"\uFFFD"},
    {"byte_ff", "\xFF", u"\uFFFD"},
    {"truncated_two_bytes", "\xC3", u"\uFFFD"},
    {"truncated_three_bytes", "\xE4\xB8", u"\uFFFD"},
    {"truncated_four_bytes", "\xF0\x9F\x98", u"\uFFFD"},
    {"lead_then_ascii", "\xC2\x41", u"\uFFFDA"},
    {"two_of_three_then_ascii", "\xE4\xB8\x41", u"\uFFFDA"},
    {"lead_then_lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
    // The example of the Unicode standard for maximal subparts.
    {"standard_example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
};

class WellFormedUtf8 : public testing::TestWithParam<WellFormedCase> {};

TEST_P(WellFormedUtf8, DecodesStrictlyAndLeniently) {
  std::u16string text;
  // ASSERT, because the text has a meaning to compare only when strict decoding succeeds.
  ASSERT_TRUE(DecodeUtf8Strict(GetParam().Bytes, text));
  EXPECT_EQ(text, GetParam().Text);
  EXPECT_EQ(DecodeUtf8Lenient(GetParam().Bytes), GetParam().Text);
  EXPECT_EQ(EncodeUtf8(GetParam().Text), GetParam().Bytes);
}

// The encoder's ASCII runs are found four units at a time: every offset must still see the text.
TEST_P(WellFormedUtf8, EncodesAtEveryOffsetInAscii) {
  // Ten offsets meet each remainder of four at least twice, and the five units after the sequence
  // are more than one step, so the encoder must find its way back to ASCII.
  for (std::size_t before = 0; before <= 9; ++before) {
    const std::u16string prefix(before, u'p');
    const std::u16string suffix(5, u's');
    EXPECT_EQ(EncodeUtf8(prefix + GetParam().Text + suffix),
              std::string(before, 'p') + GetParam().Bytes + std::string(5, 's'))
        << before;
  }
}

// The ASCII fast path reads eight bytes at a time: every offset must still see the sequence.
TEST_P(WellFormedUtf8, DecodesAtEveryOffsetInAscii) {
  // Goes past two eight-byte steps, and the nine bytes after the sequence are more than one step.
  // The output string is new on each turn, so no earlier result can hide a failure.
  for (std::size_t before = 0; before <= 17; ++before) {
    const std::string prefix(before, 'p');
    const std::string suffix(9, 's');
    std::u16string text;
    ASSERT_TRUE(DecodeUtf8Strict(prefix + GetParam().Bytes + suffix, text)) << before;
    EXPECT_EQ(text, std::u16string(before, u'p') + GetParam().Text + std::u16string(9, u's'));
  }
}

// The text around a sequence: ASCII, which the block checks step over, or
// three-byte sequences, which they look at; before bytes come first.
std::string Around(std::size_t before, const std::string& bytes, bool wide) {
  // The prefix is exactly before bytes long: for 8 in the wide form, two CJK characters make 6 and
  // "pp" fills the rest. It ends on a whole character and the suffix starts with one, so the
  // surroundings can neither complete a truncated sequence nor take up a stray continuation byte.
  std::string prefix;
  if (wide) {
    for (std::size_t i = 0; i < before / 3; ++i) prefix += "\xE4\xB8\xAD";
    prefix.append(before % 3, 'p');
  } else {
    prefix.assign(before, 'p');
  }
  std::string suffix;
  // Twelve pieces are 12 bytes of ASCII or 36 bytes of CJK, the latter more than a 32-byte block.
  for (int i = 0; i < 12; ++i) suffix += wide ? "\xE4\xB8\xAD" : "s";
  return prefix + bytes + suffix;
}

// Calls check with each processor level this machine runs in force.
template <typename Check>
void AtEveryLevel(const Check& check) {
  for (const platform::ProcessorLevel level : test::ProcessorLevelsHere()) {
    SCOPED_TRACE(test::LevelName(level));
    // Holds for one turn of the loop. A fatal assertion inside check leaves only that call, so the
    // remaining levels still run.
    const test::ProcessorLevelScope scope(level);
    check();
  }
}

// Up to 70 bytes before the sequence: every place of two 32-byte blocks and their seams.
constexpr std::size_t kPlaces = 70;

TEST_P(WellFormedUtf8, ValidatesAtEveryLevelAndEveryPlaceOfABlock) {
  const std::string& bytes = GetParam().Bytes;
  // The empty row counts as ASCII, since all_of is true for no elements. The cast is needed where
  // char is signed and bytes from 80 up would be negative.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
  AtEveryLevel([&] {
    for (const bool wide : {false, true}) {
      for (std::size_t before = 0; before <= kPlaces; ++before) {
        const Utf8Check check = ValidateUtf8(Around(before, GetParam().Bytes, wide));
        ASSERT_TRUE(check.WellFormed) << before << (wide ? " among CJK" : " among ASCII");
        // In the wide form the suffix is CJK even when before is 0, so the text as a whole is not
        // ASCII, whatever the row holds.
        EXPECT_EQ(check.Ascii, ascii && !wide) << before;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Table, WellFormedUtf8, testing::ValuesIn(kWellFormed), test::RowName());

class IllFormedUtf8 : public testing::TestWithParam<IllFormedCase> {};

TEST_P(IllFormedUtf8, FailsStrictAndReplacesMaximalSubparts) {
  std::u16string text;
  EXPECT_FALSE(DecodeUtf8Strict(GetParam().Bytes, text));
  EXPECT_EQ(DecodeUtf8Lenient(GetParam().Bytes), GetParam().Lenient);
}

TEST_P(IllFormedUtf8, FailsAtEveryOffsetInAscii) {
  for (std::size_t before = 0; before <= 17; ++before) {
    const std::string prefix(before, 'p');
    const std::string suffix(9, 's');
    std::u16string text;
    EXPECT_FALSE(DecodeUtf8Strict(prefix + GetParam().Bytes + suffix, text)) << before;
    EXPECT_EQ(DecodeUtf8Lenient(prefix + GetParam().Bytes + suffix),
              std::u16string(before, u'p') + GetParam().Lenient + std::u16string(9, u's'));
  }
}

// A long well-formed text with one bad byte at its very end still fails.
TEST_P(IllFormedUtf8, FailsAtTheEndOfALongText) {
  // The long ASCII run must not let the decoder report success before it reaches the last bytes.
  std::u16string text;
  EXPECT_FALSE(DecodeUtf8Strict(std::string(100000, 'a') + GetParam().Bytes, text));
}

TEST_P(IllFormedUtf8, FailsValidationAtEveryLevelAndEveryPlaceOfABlock) {
  AtEveryLevel([&] {
    for (const bool wide : {false, true}) {
      for (std::size_t before = 0; before <= kPlaces; ++before) {
        const Utf8Check check = ValidateUtf8(Around(before, GetParam().Bytes, wide));
        EXPECT_FALSE(check.WellFormed) << before << (wide ? " among CJK" : " among ASCII");
        // Holds for each row, because each has at least one byte of 80 or above; lead_then_ascii,
        // C2 41, has just one.
        EXPECT_FALSE(check.Ascii) << before;
      }
      // At the very end, where no byte follows to show what is missing.
      for (std::size_t before = 0; before <= kPlaces; ++before) {
        // The empty sequence leaves prefix and suffix together as filler, so the row's bytes start
        // 12 or 36 bytes later than before says. The 71 successive starts still meet each place of
        // a 32-byte block.
        const std::string text = Around(before, "", wide) + GetParam().Bytes;
        EXPECT_FALSE(ValidateUtf8(text).WellFormed) << before << " bytes, then the end";
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Table, IllFormedUtf8, testing::ValuesIn(kIllFormed), test::RowName());

bool SameCheck(const Utf8Check& a, const Utf8Check& b) {
  return a.WellFormed == b.WellFormed && a.Ascii == b.Ascii;
}

// Every pair of bytes at the places where blocks meet, against the check one
// sequence at a time.
TEST(Utf8Validation, EveryBytePairWhereBlocksMeet) {
  AtEveryLevel([] {
    // Places 14 and 30 fill the last two bytes of a 16-byte and a 32-byte block, 15 and 31
    // straddle the seam after them, and 0 and 62 are the two ends of the 64-byte text.
    for (const std::size_t at : {std::size_t{0}, std::size_t{14}, std::size_t{15}, std::size_t{30},
                                 std::size_t{31}, std::size_t{62}}) {
      std::string text(64, 'a');
      for (unsigned pair = 0; pair < 0x10000; ++pair) {
        // The high half goes first: pair C280 at 31 puts C2 at the end of one block and 80 at the
        // start of the next, which is well-formed. Both bytes are overwritten on each turn, so the
        // rest stays "a".
        text[at] = static_cast<char>(pair >> 8);
        text[at + 1] = static_cast<char>(pair & 0xFF);
        if (!SameCheck(ValidateUtf8(text), CheckUtf8(text))) {
          // Stops this level at the first mismatch, which avoids thousands of reports for one
          // cause.
          FAIL() << "bytes " << std::hex << pair << " at " << std::dec << at;
        }
      }
    }
  });
}

// Seeded texts of every length up to three blocks: well-formed sequences at
// the edges of their ranges, now and then one of the bytes that break the rules.
TEST(Utf8Validation, SeededTextsAgreeWithTheSequenceCheck) {
  const std::vector<std::string> sequences = {"a",
                                              "\xC2\x80",
                                              "\xDF\xBF",
                                              "\xE0\xA0\x80",
                                              "\xE4\xB8\xAD",
                                              "\xED\x9F\xBF",
                                              "\xEE\x80\x80",
                                              "\xF0\x90\x80\x80",
                                              "\xF4\x8F\xBF\xBF"};
  // Holds the continuation bytes at the edges of the narrower ranges after E0, ED, F0 and F4, lead
  // bytes that arrive without their followers, and C0, C1, F5 and FF, which no well-formed text
  // contains.
  const std::string breaking = "\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xE0\xED\xF0\xF4\xF5\xFF";
  AtEveryLevel([&] {
    // Seeded inside the lambda, so each level sees the same texts. The standard fixes the output
    // of mt19937, and plain remainders keep the choices equal across libraries, which
    // distributions would not.
    std::mt19937 engine(20261217);
    int wellFormed = 0;
    for (int round = 0; round < 20000; ++round) {
      const std::size_t length = engine() % 100;
      std::string text;
      // Whole pieces are added, so a text can pass its target: 98 bytes plus a four-byte sequence
      // make 102.
      while (text.size() < length) {
        // Breaking bytes are rare, about one piece in 60, so that many texts stay well-formed and
        // bad ones mostly have good text around the break.
        if (engine() % 60 == 0) {
          text += breaking[engine() % breaking.size()];
        } else {
          text += sequences[engine() % sequences.size()];
        }
      }
      const Utf8Check expected = CheckUtf8(text);
      wellFormed += expected.WellFormed ? 1 : 0;
      if (!SameCheck(ValidateUtf8(text), expected)) {
        FAIL() << "round " << round << ", " << text.size() << " bytes";
      }
    }
    // The texts must test both answers.
    EXPECT_GT(wellFormed, 2000);
    EXPECT_LT(wellFormed, 18000);
  });
}

TEST(Utf8Validation, AsciiOfEveryLengthIsWellFormedAndAscii) {
  AtEveryLevel([] {
    for (std::size_t length = 0; length <= kPlaces; ++length) {
      // 7F is the highest ASCII byte, one below the first that needs the sequence checks. Length 0
      // is included and must also count as ASCII.
      const Utf8Check check = ValidateUtf8(std::string(length, '\x7F'));
      EXPECT_TRUE(check.WellFormed && check.Ascii) << length;
    }
  });
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  std::u16string text;
  for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
    // Surrogates are no scalar values, and one left in the text would be encoded as U+FFFD and
    // spoil the comparison.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    if (codePoint < 0x10000) {
      text += static_cast<char16_t>(codePoint);
    } else {
      // For U+1F600 the remainder is F600: its upper ten bits, 3D, give D83D, and its lower ten,
      // 200, give DE00.
      text += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    }
  }
  std::u16string decoded;
  ASSERT_TRUE(DecodeUtf8Strict(EncodeUtf8(text), decoded));
  EXPECT_EQ(decoded, text);
  EXPECT_EQ(DecodeUtf8Lenient(EncodeUtf8(text)), text);
}

// These rows are tested in one direction, because an unpaired surrogate becomes U+FFFD and cannot
// be had back from the bytes.
struct EncodeCase {
  const char* Name;
  std::u16string Text;
  std::string Bytes;
};

class EncodeUtf8Table : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeUtf8Table, GivesTheBytes) { EXPECT_EQ(EncodeUtf8(GetParam().Text), GetParam().Bytes); }

INSTANTIATE_TEST_SUITE_P(Table, EncodeUtf8Table,
                         testing::Values(EncodeCase{"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
                                         EncodeCase{"lone_high",
                                                    u"a\xD800"
                                                    u"b",
                                                    "a\xEF\xBF\xBD"
                                                    "b"},
                                         EncodeCase{"lone_low", u"\xDC00", "\xEF\xBF\xBD"},
                                         EncodeCase{"high_at_end", u"a\xDBFF", "a\xEF\xBF\xBD"},
                                         EncodeCase{"reversed_pair", u"\xDC00\xD800",
                                                    "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         EncodeCase{"two_highs_then_low", u"\xD800\xD83D\xDE00",
                                                    "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
                         test::RowName());

}  // namespace
}  // namespace tarnwick
