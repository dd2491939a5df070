#include "document/double_byte_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/processor_level.h"
#include "tests/support/processor_levels.h"
#include "tests/support/scopes.h"

namespace tarnwick {
namespace {

struct Row {
  const char* Name;
  std::string Bytes;
  bool Decoded;  // by the table; otherwise left to the platform
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class DoubleByteTextUnderGbk : public testing::TestWithParam<Row> {};

TEST_P(DoubleByteTextUnderGbk, GivesThePlatformsTextOrLeavesItToThePlatform) {
  const test::CodePageScope gbk(936);
  const Row& row = GetParam();
  const std::optional<std::u16string> text = DecodeDoubleByteText(row.Bytes);
  ASSERT_EQ(text.has_value(), row.Decoded);
  if (text) {
    EXPECT_EQ(*text, platform::DecodeDefaultCodePage(row.Bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DoubleByteTextUnderGbk,
    testing::Values(Row{"Empty", "", true}, Row{"Ascii", "[S]\r\nkey=1\n\t x=-2 ;note\r", true},
                    Row{"PairsAmongAscii", "[\xB3\xC7\xD2\xBB]\r\n\xBD\xF0\xB1\xD2=-1000\r\n",
                        true},
                    // "]" (0x5D) as a trail byte stays part of its character.
                    Row{"TrailByteThatLooksLikeABracket", "[\x81\x5D]\n", true},
                    Row{"LoneLeadAtTheEnd", "a=\xD6", false},
                    Row{"LeadBeforeALineFeed", "\xD6\nx", false},
                    Row{"LeadBeforeTheUnusedTrail7F", "\x81\x7F", false},
                    Row{"Byte80", "a\x80z", false}, Row{"ByteFF", "\xFF\x41", false}),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.Name); });

// Every pair, between ASCII: the table decodes it exactly as the platform
// does, or leaves it to the platform; and it knows GBK's 21,886 characters.
TEST(DoubleByteText, DecodesEveryGbkPairAsThePlatformDoes) {
  const test::CodePageScope gbk(936);
  int decoded = 0;
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const std::string bytes{'a', static_cast<char>(lead), static_cast<char>(trail), 'z'};
      const std::optional<std::u16string> text = DecodeDoubleByteText(bytes);
      if (!text) continue;
      ++decoded;
      ASSERT_EQ(*text, platform::DecodeDefaultCodePage(bytes)) << lead << " " << trail;
    }
  }
  EXPECT_GE(decoded, 21000);
}

// What the reading step asks of GBK bytes: every pair known, none ending in
// the trail byte it avoids, and whether all is ASCII.
TEST(DoubleByteText, ChecksThePairsOfGbkBytes) {
  const test::CodePageScope gbk(936);
  const std::shared_ptr<const DoubleBytePairs> pairs = PairsOfDefaultCodePage();
  ASSERT_NE(pairs, nullptr);
  struct Case {
    std::string Bytes;
    bool Known;
    bool Ascii;
  };
  for (const Case& c : std::vector<Case>{{"", true, true},
                                         {"[A]\r\nlong ascii line=1", true, true},
                                         {"[\xB3\xC7]\n\xBD\xF0=1\n\x81[", true, false},
                                         {"ascii run of eight\xB3\xC7", true, false},
                                         {"[\x81\x5D]", false, false},
                                         {"\xB3\xC7\xD6", false, false},
                                         {"twelve bytes\xD6", false, false},
                                         {"\x81\x7F", false, false},
                                         {"\xD6\n", false, false}}) {
    const DoubleBytePairs::Check check = pairs->CheckBytes(c.Bytes, ']');
    EXPECT_EQ(check.Known, c.Known) << testing::PrintToString(c.Bytes);
    EXPECT_EQ(check.Ascii, c.Ascii) << testing::PrintToString(c.Bytes);
  }
}

// A name of bytes is the stored text exactly when it decodes to it.
TEST(DoubleByteText, SpellsTextUnitForUnit) {
  const test::CodePageScope gbk(936);
  const std::shared_ptr<const DoubleBytePairs> pairs = PairsOfDefaultCodePage();
  ASSERT_NE(pairs, nullptr);
  const std::vector<std::string> names = {"",
                                          "a",
                                          "ab",
                                          "\xBD\xF0",
                                          "\xBD\xF0\xB1\xD2",
                                          "\xBD\xF0\xD2\xF8",
                                          "\xBD\xF0"
                                          "a",
                                          "\xBD\xF0"
                                          "b",
                                          "a\xBD\xF0",
                                          "\x81[",
                                          "\x81\x40",
                                          "ab\xBD\xF0"};
  for (const std::string& bytes : names) {
    for (const std::string& other : names) {
      const std::u16string text = platform::DecodeDefaultCodePage(other);
      EXPECT_EQ(pairs->Spell(bytes, std::u16string_view(text)), bytes == other)
          << testing::PrintToString(bytes) << " " << testing::PrintToString(other);
    }
  }
}

// The check of every processor level gives what the check one character at
// a time gives: each kind of character put at every place of three blocks,
// among ASCII and among pairs in either alignment, with more pairs after it
// or not, read from a buffer of exactly its size.
void ExpectEveryLevelToCheckAsOneCharacterAtATime(const DoubleBytePairs& pairs) {
  const std::vector<std::string> probes = {
      "",
      "\xB3\xC7",  // a hanzi, whose lead every trail continues
      "\xA3\xAC",  // a full-width comma, whose lead some trails may not continue
      "\xA3\xAD",  // the pair the lead 0xA3 lacks where some leads are not full
      "\x81\x40",  // an ASCII trail
      "\xB0\x80",  // the trail 0x80, which leads no pair itself
      "\xFE\xFE",  // the last lead and trail
      "\x81\x5D",  // the avoided trail
      "\x81\x7F",  // the trail no lead takes
      "\xB0\xFF",  // nor this one
      "\xB0\x3D",  // a trail below 0x40
      "\x80",      // a byte past ASCII that leads no pair
      "\xFF",      // nor this one
      "\xD6",      // a lead, alone at the end or before ASCII
      "\xD6\n"};
  const std::vector<std::string> fills = {"x", "\xBD\xF0"};
  std::vector<std::string> texts;
  for (const std::string& fill : fills) {
    for (std::size_t at = 0; at < 3 * 64; ++at) {
      std::string before;
      while (before.size() + fill.size() <= at) before += fill;
      before.resize(at, 'y');
      for (const std::string& probe : probes) {
        for (const std::string_view after : {"", "z", "\xB1\xD2\xB1\xD2\xB1\xD2\xB1\xD2"}) {
          texts.push_back(before + probe + std::string(after) + (after.empty() ? "" : before));
        }
      }
    }
  }
  std::vector<DoubleBytePairs::Check> scalar;
  {
    const test::ProcessorLevelScope limited(platform::ProcessorLevel::Scalar);
    for (const std::string& text : texts) scalar.push_back(pairs.CheckBytes(text, ']'));
  }
  int known = 0;
  for (const DoubleBytePairs::Check& check : scalar) known += check.Known ? 1 : 0;
  // The texts are known and unknown alike, and where known, ASCII and not.
  EXPECT_GT(known, static_cast<int>(texts.size()) / 4);
  EXPECT_LT(known, static_cast<int>(texts.size()) * 3 / 4);
  for (const platform::ProcessorLevel level : test::ProcessorLevelsHere()) {
    const test::ProcessorLevelScope limited(level);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::unique_ptr<char[]> exact = std::make_unique<char[]>(texts[i].size());
      std::copy(texts[i].begin(), texts[i].end(), exact.get());
      const DoubleBytePairs::Check check =
          pairs.CheckBytes(std::string_view(exact.get(), texts[i].size()), ']');
      ASSERT_EQ(check.Known, scalar[i].Known)
          << test::LevelName(level) << " " << testing::PrintToString(texts[i]);
      ASSERT_EQ(check.Ascii, scalar[i].Ascii)
          << test::LevelName(level) << " " << testing::PrintToString(texts[i]);
    }
  }
}

TEST(DoubleByteText, ChecksEveryPlaceOfABlockAsOneCharacterAtATime) {
  const test::CodePageScope gbk(936);
  const std::shared_ptr<const DoubleBytePairs> pairs = PairsOfDefaultCodePage();
  ASSERT_NE(pairs, nullptr);
  ExpectEveryLevelToCheckAsOneCharacterAtATime(*pairs);
}

// Whether every lead from 0x81 to 0xFE is full, as the rows of full leads tell.
bool EveryLeadFull(const DoubleBytePairs& pairs) {
  for (unsigned lead = 0x81; lead < 0xFF; ++lead) {
    if ((pairs.FullLeads()[lead & 0x0FU] & (1U << ((lead >> 4U) - 8))) == 0) return false;
  }
  return true;
}

// The same where every lead from 0x81 to 0xFE takes every trail, as GBK's
// do under some conversions, and a block is checked by its bytes alone; and
// where some of them do not, and a block's leads are looked up.
TEST(DoubleByteText, ChecksEveryPlaceOfABlockWhetherOrNotEveryLeadIsFull) {
  for (const bool everyLeadFull : {true, false}) {
    std::vector<char16_t> units(std::size_t{0x80} * 0x100, u'\0');
    for (unsigned lead = 0x81; lead < 0xFF; ++lead) {
      for (unsigned trail = 0x40; trail < 0xFF; ++trail) {
        // Otherwise the leads 0xA3, 0xB3, ... lack the trail 0xAD.
        const bool lacking = !everyLeadFull && (lead & 0x0FU) == 3 && trail == 0xAD;
        if (trail != 0x7F && !lacking) units[DoubleBytePairs::PairAt(lead, trail)] = u'\u4E00';
      }
    }
    const DoubleBytePairs pairs(std::move(units));
    ASSERT_EQ(EveryLeadFull(pairs), everyLeadFull);
    ExpectEveryLevelToCheckAsOneCharacterAtATime(pairs);
  }
}

TEST(DoubleByteText, LeavesOtherCodePagesToThePlatform) {
  for (const unsigned codePage : {1252U, 65001U}) {
    const test::CodePageScope scope(codePage);
    EXPECT_FALSE(DecodeDoubleByteText("abc").has_value()) << codePage;
  }
}

}  // namespace
}  // namespace tarnwick
