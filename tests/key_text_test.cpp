#include "document/key_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "document/key_forms.h"
#include "document/name_match.h"
#include "tests/test_support.h"
#include "tests/upper_name.h"

namespace tarnwick {
namespace {

using test::U;

}  // namespace

// Shows a name as its text when a check fails.
void PrintTo(const KeyText& key, std::ostream* out) { *out << EncodeUtf8(key.Text()); }

namespace {

struct KeyCase {
  const char* Utf8;
  bool OneByte;  // every unit below U+0100
};

// The forms a name takes: nothing, ASCII, Latin-1 past ASCII, the last unit
// that fits a byte, the first that does not, CJK, a surrogate pair, and a mix.
const KeyCase kKeyCases[] = {
    {"", true},
    {"count", true},
    {"caf\xC3\xA9", true},                // café
    {"\xC3\xBF", true},                   // ÿ, U+00FF
    {"\xC4\x80", false},                  // Ā, U+0100
    {"\xE9\x87\x91\xE5\xB8\x81", false},  // 金币
    {"\xF0\x9F\x98\x80", false},          // U+1F600, two surrogates
    {"a\xC3\xA9\xE9\x87\x91", false},     // a, é, 金
};

bool IsOneByte(const KeyText& key) {
  return key.Visit([](auto units) { return sizeof(units[0]) == 1; });
}

class KeyTextForms : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTextForms, HoldsTheUnitsOneByteEachWhereTheyAllFit) {
  const KeyCase& c = GetParam();
  const std::u16string units = U(c.Utf8);
  const KeyText fromUnits(units);
  const KeyText fromUtf8 = KeyText::FromUtf8(c.Utf8);
  for (const KeyText* key : {&fromUnits, &fromUtf8}) {
    EXPECT_EQ(IsOneByte(*key), c.OneByte);
    EXPECT_EQ(key->Text(), units);
    EXPECT_EQ(key->Size(), units.size());
    EXPECT_TRUE(SameKeyText(*key, std::u16string_view(units)));
  }
  EXPECT_EQ(fromUnits, fromUtf8);
  if (IsAscii(c.Utf8)) {
    EXPECT_EQ(KeyText::FromAscii(c.Utf8), fromUnits);
  }
}

TEST_P(KeyTextForms, WritesItsUnitsInTheRoomGivenAndNoFurther) {
  const std::u16string units = U(GetParam().Utf8);
  std::u16string text(units.size() + 2, u'#');
  const char16_t* end = KeyText(units).CopyTo(text.data() + 1);
  EXPECT_EQ(end, text.data() + 1 + units.size());
  EXPECT_EQ(text, u"#" + units + u"#");
}

TEST_P(KeyTextForms, DiffersFromEveryOtherName) {
  const std::u16string units = U(GetParam().Utf8);
  const KeyText key(units);
  EXPECT_NE(key, KeyText(units + u"x"));
  EXPECT_NE(key, KeyText(u"\u0100" + units));
  EXPECT_FALSE(SameKeyText(key, std::u16string_view(units + u"\u00E9")));
  if (!units.empty()) {
    std::u16string changed = units;
    changed.back() = static_cast<char16_t>(changed.back() ^ 0x0100);
    EXPECT_NE(key, KeyText(changed));
    EXPECT_FALSE(SameKeyText(key, std::u16string_view(changed)));
    EXPECT_FALSE(SameKeyText(key, std::u16string_view(units).substr(1)));
  }
}

TEST_P(KeyTextForms, HashesAndMatchesAsItsUtf16Text) {
  const std::u16string units = U(GetParam().Utf8);
  const KeyText key(units);
  EXPECT_EQ(NameHash(key), NameHash(units));
  const std::u16string upper = UpperName(units);
  EXPECT_EQ(NameHash(KeyText(upper)), NameHash(units));
  // The upper case may take the other form: U+00FF's is U+0178.
  EXPECT_TRUE(NamesMatch(upper, key));
  EXPECT_TRUE(NamesMatch(KeyText(upper), key));
  EXPECT_TRUE(NamesMatch(key, KeyText(upper)));
  EXPECT_TRUE(SameEntry(u"s", key, u"S", KeyText(upper)));
  EXPECT_FALSE(SameEntry(u"s", key, u"T", KeyText(upper)));
  EXPECT_FALSE(NamesMatch(upper + u"\u00E9", key));
  EXPECT_FALSE(NamesMatch(KeyText(u"\u4E2D" + units), key));
}

INSTANTIATE_TEST_SUITE_P(EveryForm, KeyTextForms, testing::ValuesIn(kKeyCases));

// Names of one byte a unit compare as bytes, a word at a time with an
// overlapping last word: a difference at any place of any length is seen.
TEST(KeyTextCompare, SeesADifferenceAtEveryPlaceOfEveryLength) {
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string name(length, 'k');
    const std::string same = name;
    EXPECT_TRUE(SameKeyText(std::string_view(name), std::string_view(same)));
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = name;
      other[at] = 'K';
      EXPECT_FALSE(SameKeyText(std::string_view(name), std::string_view(other)))
          << "length " << length << ", place " << at;
      EXPECT_FALSE(SameKeyText(KeyText::FromAscii(other), std::string_view(name)))
          << "length " << length << ", place " << at;
    }
  }
}

// A name is held in place up to 12 bytes and in a block of its own past
// that: names either side of the edge, in both forms, keep their units
// through copies, moves and assignments between the two kinds.
TEST(KeyTextStorage, KeepsItsUnitsInPlaceAndInABlockThroughCopiesAndMoves) {
  std::vector<std::u16string> names;
  for (const std::size_t length : {0U, 1U, 5U, 6U, 7U, 11U, 12U, 13U, 40U}) {
    names.emplace_back(length, u'k');
    names.emplace_back(length, u'\u4E2D');
    if (length > 0) names.back().front() = u'a';
  }
  for (const std::u16string& name : names) {
    for (const std::u16string& other : names) {
      const KeyText original(name);
      KeyText copy(original);
      EXPECT_EQ(copy.Text(), name);
      KeyText target(other);
      target = copy;
      EXPECT_EQ(target.Text(), name);
      EXPECT_EQ(target, original);
      KeyText moved(std::move(copy));
      EXPECT_EQ(moved.Text(), name);
      EXPECT_EQ(copy.Size(), 0U);  // NOLINT(bugprone-use-after-move): a move leaves it empty
      KeyText assigned(other);
      assigned = std::move(moved);
      EXPECT_EQ(assigned.Text(), name);
      EXPECT_EQ(assigned == KeyText(other), name == other);
    }
  }
}

// The short compare of a line's bytes gives what the compare of units gives,
// whatever a name's form and history: a wide name whose units' bytes are
// ASCII's, a name moved from, and one that held a longer name before.
TEST(KeyTextShortBytes, HoldsTheBytesOfItsOneByteUnitsAlone) {
  const std::vector<std::string> lines = {"",     "a",     "ab",           "ba",
                                          "key1", "key12", "abcdefghijkl", "abcdefghijkm"};
  std::vector<KeyText> made;
  for (const std::string& line : lines) made.push_back(KeyText::FromAscii(line));
  made.emplace_back(u"\u6261");      // the bytes of "ab", little-endian
  made.emplace_back(u"key1\u00E9");  // one byte a unit, but no ASCII
  KeyText movedFrom = KeyText::FromAscii("abcdefghijkl");
  const KeyText movedTo(std::move(movedFrom));
  KeyText assignedFrom = KeyText::FromAscii("abcdefghijk");
  KeyText assignedTo;
  assignedTo = std::move(assignedFrom);
  KeyText reused = KeyText::FromAscii("abcdefghijkl");
  reused = KeyText::FromAscii("ab");
  // Looked at where they are: a copy would make them afresh.
  std::vector<const KeyText*> keys = {&movedFrom, &assignedFrom,
                                      &reused};  // NOLINT(bugprone-use-after-move)
  for (const KeyText& key : made) keys.push_back(&key);
  for (const KeyText* const keyAt : keys) {
    const KeyText& key = *keyAt;
    for (const std::string& line : lines) {
      ShortKeyName name;
      for (std::size_t i = 0; i < line.size(); ++i) {
        name.Words[i / 8] |= std::uint64_t{static_cast<unsigned char>(line[i])} << (8 * (i % 8));
      }
      name.Length = static_cast<std::uint8_t>(line.size());
      EXPECT_EQ(key.HoldsShort(name), SameKeyText(key, std::string_view(line)))
          << "name " << testing::PrintToString(key) << ", line \"" << line << "\"";
    }
  }
}

TEST(KeyTextMatch, TakesEachByteForTheUnitOfItsValue) {
  EXPECT_TRUE(NamesMatch(KeyText(u"caf\u00E9"), KeyText(u"CAF\u00C9")));
  EXPECT_TRUE(NamesMatch(u"CAF\u00C9", KeyText(u"caf\u00E9")));
  EXPECT_FALSE(NamesMatch(KeyText(u"caf\u00E9"), KeyText(u"CAFE")));
  EXPECT_FALSE(NamesMatch(KeyText(u"\u00E9"), KeyText(u"\uFFE9")));
  EXPECT_FALSE(NamesMatch(u"\uFFE9", KeyText(u"\u00E9")));
}

}  // namespace
}  // namespace tarnwick
