#include "document/name_match.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/upper_name.h"

namespace tarnwick {
namespace {

TEST(UpperUnit, MapsAsciiLettersOnlyAToZ) {
  for (char16_t unit = 0; unit < 0x80; ++unit) {
    const char16_t expected =
        (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    EXPECT_EQ(UpperUnit(unit), expected) << "unit " << static_cast<int>(unit);
  }
}

TEST(UpperUnit, TakesEveryOtherUnitFromTheSystem) {
  std::size_t differing = 0;
  for (std::uint32_t unit = 0x80; unit <= 0xFFFF; ++unit) {
    const auto u = static_cast<char16_t>(unit);
    if (UpperUnit(u) != platform::UpperCaseUnit(u)) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

struct UpperCase {
  char16_t Unit;
  char16_t Expected;
};

TEST(UpperUnit, CoversLettersBeyondAscii) {
  const UpperCase cases[] = {
      {u'\u00E9', u'\u00C9'},                // é
      {u'\u00E0', u'\u00C0'},                // à
      {u'\u00F1', u'\u00D1'},                // ñ
      {u'\u0436', u'\u0416'},                // ж
      {u'\u03C9', u'\u03A9'},                // ω
      {u'\uFF41', u'\uFF21'},                // fullwidth a
      {u'\u00C9', u'\u00C9'},                // already upper
      {u'\u00DF', u'\u00DF'},                // ß has no single-unit upper case
      {u'\u4E2D', u'\u4E2D'},                // 中
      {u'\u3000', u'\u3000'},                // ideographic space
      {char16_t{0xD83D}, char16_t{0xD83D}},  // a lone surrogate unit
  };
  for (const UpperCase& c : cases) {
    EXPECT_EQ(UpperUnit(c.Unit), c.Expected) << "unit " << static_cast<int>(c.Unit);
  }
}

TEST(UpperUnit, FillsItsTableOnceAcrossThreads) {
  // Natively each test runs in a fresh process, so these threads race for the first use.
  std::vector<std::size_t> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([t, &wrong] {
      for (std::uint32_t unit = 0xFFFF; unit >= 0x80; --unit) {
        const auto u = static_cast<char16_t>(unit);
        if (UpperUnit(u) != platform::UpperCaseUnit(u)) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0u) << "thread " << t;
}

TEST(UpperName, UpperCasesEveryUnit) {
  EXPECT_EQ(UpperName(u"Gold count"), u"GOLD COUNT");
  EXPECT_EQ(UpperName(u"caf\u00E9 stra\u00DFe"), u"CAF\u00C9 STRA\u00DFE");
  EXPECT_EQ(UpperName(u""), u"");
  EXPECT_EQ(UpperName(std::u16string(u"a\0b", 3)), std::u16string(u"A\0B", 3));
}

struct MatchCase {
  std::u16string A;
  std::u16string B;
  bool Match;
};

const MatchCase kMatchCases[] = {
    {u"Gold", u"GOLD", true},
    {u"gold", u"Gold", true},
    {u"GoLd", u"gOlD", true},
    {u"", u"", true},
    {u"caf\u00E9", u"CAF\u00C9", true},
    {u"\u0436\u0438\u0442\u044C", u"\u0416\u0418\u0422\u042C", true},
    {std::u16string(u"a\0b", 3), std::u16string(u"A\0B", 3), true},
    {u"count", u"count", true},
    {u"Gold", u"Gol", false},
    {u"Gold", u"Golds", false},
    {u"", u"a", false},
    {u"a b", u"ab", false},
    {u" x", u"x", false},
    {u"x\u3000", u"x", false},
    {u"x\u00A0", u"x ", false},
    {u"stra\u00DFe", u"STRASSE", false},
    {u"\u00DF", u"SS", false},
    {u"caf\u00E9", u"cafe", false},
    // Punctuation one case bit apart is no letter pair.
    {u"[", u"{", false},
    {u"@", u"`", false},
    {u"^", u"~", false},
    {u"]", u"}", false},
    {u"1", u"\u0011", false},
};

TEST(NamesMatch, ComparesUpperCasedUnits) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(EncodeUtf8(c.A) + " / " + EncodeUtf8(c.B));
    EXPECT_EQ(NamesMatch(c.A, c.B), c.Match);
    EXPECT_EQ(NamesMatch(c.B, c.A), c.Match);
  }
}

TEST(NameHash, IsEqualForMatchingNames) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(EncodeUtf8(c.A) + " / " + EncodeUtf8(c.B));
    if (c.Match) {
      EXPECT_EQ(NameHash(c.A), NameHash(c.B));
    }
  }
}

TEST(NameHash, SpreadsSimilarNames) {
  // Keys that differ in one digit, as a large section holds them, rarely collide,
  // and not in the low bits that pick a slot either.
  std::set<std::uint32_t> hashes;
  std::set<std::uint32_t> lowBits;
  constexpr int kNames = 10000;
  for (int i = 0; i < kNames; ++i) {
    const std::uint32_t hash = NameHash(DecodeUtf8Lenient("key" + std::to_string(i)));
    hashes.insert(hash);
    lowBits.insert(hash & 0x3FFF);
  }
  EXPECT_GE(hashes.size(), kNames - 2u);
  // 10000 names in 16384 slots fill about 7500 of them when spread at random.
  EXPECT_GT(lowBits.size(), 7000u);
}

}  // namespace
}  // namespace tarnwick
