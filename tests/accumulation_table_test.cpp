/*
 * Tests the table that maps a section and key name to a record, from the hash of the joined name
 * to slot placement, growth, lookup, duplicates and the walk. Most table tests fill a table
 * through AddAll and then compare its raw slots, its walk order or its lookups with results worked
 * out by hand. The table stores pointers to records it does not own, so each test keeps its
 * records at fixed addresses for as long as the table is used. The program-wide operator new is
 * replaced by one that counts, which lets one test show that lookups leave the heap alone.
 */
#include "merge/accumulation_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "tests/test_support.h"

namespace tarnwick {

// The table's test seam: its slots, in slot order.
struct TableInspection {
  // Hands out a reference to the table's own slots, so the result must not be used after the table
  // is gone.
  static const TAccumulationTable::SlotList& Slots(const TAccumulationTable& table) {
    return table.slots_;
  }
};

}  // namespace tarnwick

namespace {
// Constant-initialized, so it is ready even for allocations made while other globals are
// constructed; atomic because operator new may run on any thread.
std::atomic<long> allocations{0};
}  // namespace

// Counts every allocation of the test program, so a test can see that a call made none.
// Kept out of line: inlined, GCC 12 pairs the malloc and free inside them with
// new and delete and calls them mismatched.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  // malloc may answer a request for zero bytes with null, which operator new must not return, so
  // one byte is asked for instead.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The library's nothrow form (std::stable_sort's buffer) would otherwise come from the
// sanitizer's own new and be given back to free here.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Reports failure by returning null, as callers of the nothrow form expect; throwing from here
  // would end the program.
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
// Both forms of delete must end in free, because the compiler may pick the sized one and the
// memory came from malloc.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace tarnwick {
namespace {

using test::U;

struct Pair {
  std::u16string Section;
  std::u16string Ident;
};

// A record refers to the text of its section, which the merge keeps; here
// the names live for the whole run, as the pairs may be temporaries.
std::u16string_view KeptSection(const std::u16string& name) {
  // A deque never moves its elements when it grows at the end. In a vector, growth would move
  // short names, whose characters lie inside the string object, and leave earlier views dangling.
  static std::deque<std::u16string> kept;
  return kept.emplace_back(name);
}

// Inserts every pair with a record of its own, as the merge does.
void AddAll(TAccumulationTable& table, const std::vector<Pair>& pairs,
            std::deque<TConfig>& records) {
  for (const Pair& pair : pairs) {
    // The record is stored before Add is called because the table keeps its address. The deque
    // leaves that address valid while later records are appended, and callers can rely on
    // records[i] belonging to pairs[i].
    records.push_back(TConfig{KeptSection(pair.Section), KeyText(pair.Ident), 0});
    table.Add(pair.Section, pair.Ident, &records.back());
  }
}

// The merge key of every slot, "-" for a free one.
std::vector<std::string> SlotKeys(const TAccumulationTable& table) {
  std::vector<std::string> keys;
  for (const TAccumulationTable::Slot& slot : TableInspection::Slots(table)) {
    // A free slot is known by hash -1 alone, since 0 is a valid stored hash. The check comes first
    // so that the record pointer is read only in occupied slots.
    if (slot.HashCode == -1) {
      keys.push_back("-");
      continue;
    }
    std::u16string key(slot.Value->Section);
    key += u"_";
    key += slot.Value->Ident.Text();
    keys.push_back(EncodeUtf8(key));
  }
  return keys;
}

// The merge keys of the records in the order of a Values walk.
std::vector<std::string> WalkOrder(const TAccumulationTable& table) {
  std::vector<std::string> keys;
  auto cursor = table.Values();
  // The cursor starts before the first entry, so MoveNext has to succeed before Current is read.
  while (cursor.MoveNext())
    keys.push_back(EncodeUtf8(std::u16string(cursor.Current()->Section) + u"_" +
                              cursor.Current()->Ident.Text()));
  return keys;
}

// One key with its full 32-bit hash, the 31-bit form kept in the slot, and the slot where probing
// starts in tables of 4 and 8 slots.
struct HashCase {
  const char* Section;
  const char* Ident;
  std::uint32_t KeyHash;
  std::int32_t Stored;
  std::size_t HomeAt4;
  std::size_t HomeAt8;
};

class KeyHash : public testing::TestWithParam<HashCase> {};

TEST_P(KeyHash, IsFnv1aOverUtf16LeOfSectionUnderscoreIdent) {
  const HashCase& c = GetParam();
  const std::uint32_t hash = MergeKeyHash(U(c.Section), U(c.Ident));
  EXPECT_EQ(hash, c.KeyHash);
  // FNV-1a takes one byte after another, so the hash of the section can be kept and carried on
  // over each key name. The result must equal hashing the whole key at once, for UTF-16 and UTF-8
  // names alike.
  EXPECT_EQ(MergeKeyHashFrom(SectionHashPrefix(U(c.Section)), U(c.Ident)), c.KeyHash);
  EXPECT_EQ(MergeKeyHashFrom(SectionHashPrefix(U(c.Section)), Utf8Ident{c.Ident}), c.KeyHash);
  EXPECT_EQ(StoredHash(hash), c.Stored);
  // Capacities are powers of two, so the home slot is the stored hash masked with capacity minus
  // one: 3 for four slots, 7 for eight.
  EXPECT_EQ(static_cast<std::size_t>(StoredHash(hash)) & 3u, c.HomeAt4);
  EXPECT_EQ(static_cast<std::size_t>(StoredHash(hash)) & 7u, c.HomeAt8);
}

// S_b shows the steps: 0xB6FA4F9B without its top bit is 0x36FA4F9B, and one more gives
// 0x36FA4F9C. Its low bits make the home slot 0 of 4 but 4 of 8, so growth moves the key. S_c and
// S_s share home 3 at both sizes, which the layout cases use to force a collision.
INSTANTIATE_TEST_SUITE_P(
    SixKeysAndEdges, KeyHash,
    testing::Values(HashCase{"S", "a", 0x44F2E060u, 0x44F2E061, 1, 1},
                    HashCase{"S", "b", 0xB6FA4F9Bu, 0x36FA4F9C, 0, 4},
                    HashCase{"T", "a", 0xA699184Fu, 0x26991850, 0, 0},
                    HashCase{"S", "c", 0x90F7D532u, 0x10F7D533, 3, 3},
                    HashCase{"S", "s", 0xF11F7BC2u, 0x711F7BC3, 3, 3},
                    HashCase{"参数", "a", 0xC702C63Fu, 0x4702C640, 0, 0},
                    // All low 31 bits set: stored hash 0, home slot 0.
                    HashCase{"K", "ikvfyjw", 0x7FFFFFFFu, 0, 0, 0},
                    // The joined text decides the hash, wherever the "_" stands.
                    HashCase{"a_b", "c", 0x247C119Du, 0x247C119E, 2, 6},
                    HashCase{"a", "b_c", 0x247C119Du, 0x247C119E, 2, 6}));

TEST(KeyHash, CountsACharacterBeyondTheBmpAsItsTwoSurrogates) {
  // U+1F600 is D83D DE00; the hash runs over 3D D8 00 DE 5F 00 78 00.
  EXPECT_EQ(MergeKeyHash(u"\U0001F600", u"x"), 0x0A3DE70Du);
  // Computes FNV-1a by hand from its 32-bit offset basis and prime, so the expected value does not
  // depend on the function under test. Each byte is xored in before the multiplication, which
  // wraps modulo 2 to the 32nd.
  std::uint32_t expected = 0x811C9DC5u;
  for (const unsigned byte : {0x3Du, 0xD8u, 0x00u, 0xDEu, 0x5Fu, 0x00u, 0x78u, 0x00u}) {
    expected = (expected ^ byte) * 0x01000193u;
  }
  EXPECT_EQ(MergeKeyHash(u"\U0001F600", u"x"), expected);
}

// UTF-8 bytes hash, compare and find as the code units they stand for,
// a character beyond the BMP as its two surrogates.
TEST(KeyHash, OfUtf8BytesIsTheHashOfTheirCodeUnits) {
  const std::uint32_t prefix = SectionHashPrefix(u"参数");
  // The samples cover UTF-8 sequences of one to four bytes and their edges: U+10FFFF, the last
  // code point, and U+07FF next to U+0800, where two bytes become three. One begins with U+FEFF,
  // which must count like other characters.
  for (const std::string bytes : {"", "x", "\xC3\xA9", "金币", "a\xF0\x9F\x98\x80z",
                                  "\xF4\x8F\xBF\xBF", "\xEF\xBB\xBF=", "\xDF\xBF\xE0\xA0\x80"}) {
    SCOPED_TRACE(bytes);
    const std::u16string units = U(bytes);
    EXPECT_EQ(MergeKeyHashFrom(prefix, Utf8Ident{bytes}), MergeKeyHashFrom(prefix, units));
    EXPECT_TRUE(SameKeyText(units, Utf8Ident{bytes}));
    // Near misses: one unit too many at the end, then at the front, one too few, and the right
    // length with other content. Cutting the last unit of U+10FFFF leaves a lone high surrogate,
    // which must not match the whole character.
    EXPECT_FALSE(SameKeyText(units + u"x", Utf8Ident{bytes}));
    EXPECT_FALSE(SameKeyText(u"x" + units, Utf8Ident{bytes}));
    // An empty name has no shorter or different text of its own length; both checks below would
    // compare empty with empty and fail.
    if (!units.empty()) {
      EXPECT_FALSE(SameKeyText(units.substr(0, units.size() - 1), Utf8Ident{bytes}));
      EXPECT_FALSE(SameKeyText(std::u16string(units.size(), u'\uFFFF'), Utf8Ident{bytes}));
    }
  }
}

// A record's key name, in either of its forms, hashes and compares as its
// code units, whatever form the line's name comes in.
TEST(KeyHash, OfAStoredNameIsTheHashOfItsCodeUnits) {
  const std::uint32_t prefix = SectionHashPrefix(u"参数");
  // U+00FF and U+0100 lie on either side of the largest code unit that fits in one byte.
  for (const std::string bytes :
       {"", "count", "caf\xC3\xA9", "\xC3\xBF", "\xC4\x80", "金币", "a\xF0\x9F\x98\x80z"}) {
    SCOPED_TRACE(bytes);
    const std::u16string units = U(bytes);
    const KeyText key(units);
    EXPECT_EQ(MergeKeyHashFrom(prefix, key), MergeKeyHashFrom(prefix, units));
    EXPECT_TRUE(SameKeyText(key, std::u16string_view(units)));
    EXPECT_TRUE(SameKeyText(key, Utf8Ident{bytes}));
    EXPECT_TRUE(SameKeyText(key, KeyText::FromUtf8(bytes)));
    EXPECT_FALSE(SameKeyText(key, std::u16string_view(units + u"x")));
    EXPECT_FALSE(SameKeyText(key, Utf8Ident{"x" + bytes}));
    EXPECT_FALSE(SameKeyText(key, KeyText(units + u"\u00E9")));
    // No sample consists only of x, so a run of x of equal length differs from each nonempty one.
    if (!units.empty()) {
      EXPECT_FALSE(SameKeyText(key, KeyText(std::u16string(units.size(), u'x'))));
    }
    // Plain bytes equal the code units one for one only in ASCII, so this overload is tried with
    // such names alone.
    if (IsAscii(bytes)) {
      EXPECT_TRUE(SameKeyText(key, std::string_view(bytes)));
      EXPECT_FALSE(SameKeyText(key, std::string_view(bytes + "x")));
    }
  }
}

TEST(TableLookup, FindsARecordByEveryFormOfItsName) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  for (const char* bytes : {"count", "caf\xC3\xA9", "\xC4\x80", "金币"}) {
    records.push_back(TConfig{u"S", KeyText::FromUtf8(bytes), 0});
    // Passes the hash in ready-made, so the lookups below work only if each form of a name leads
    // to this same value.
    table.Add(MergeKeyHash(u"S", U(bytes)), u"S", records.back().Ident, &records.back());
  }
  for (const TConfig& record : records) {
    const std::u16string units = record.Ident.Text();
    const std::string bytes = EncodeUtf8(units);
    const std::uint32_t hash = MergeKeyHash(u"S", units);
    TConfig* found = nullptr;
    ASSERT_TRUE(table.TryGetValue(hash, u"S", std::u16string_view(units), found)) << bytes;
    EXPECT_EQ(found, &record);
    ASSERT_TRUE(table.TryGetValue(hash, u"S", Utf8Ident{bytes}, found)) << bytes;
    EXPECT_EQ(found, &record);
    TConfig duplicate;
    // The duplicate comes in as a KeyText built from UTF-16, while the stored name was built from
    // UTF-8; the table must still see one key.
    EXPECT_THROW(table.Add(hash, u"S", KeyText(units), &duplicate), ListError) << bytes;
  }
  // Another name of one length under the same hash is another key.
  TConfig other{u"S", KeyText(u"COUNT"), 0};
  EXPECT_NO_THROW(table.Add(MergeKeyHash(u"S", u"count"), u"S", other.Ident, &other));
  TConfig* found = nullptr;
  // Both entries carry the same hash and length, so only comparing the text can tell count from
  // COUNT.
  ASSERT_TRUE(
      table.TryGetValue(MergeKeyHash(u"S", u"count"), u"S", std::string_view("count"), found));
  EXPECT_EQ(found, &records[0]);
}

TEST(TableLookup, FindsAKeyByItsUtf8Bytes) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  // The last two names look alike on screen, as e with a combining accent and as the single
  // character U+00E9. They differ in code units and must stay two keys, since names are not
  // normalized.
  for (const std::u16string ident : {u"金币", u"银两", u"\U0001F600", u"e\u0301", u"\u00E9"}) {
    records.push_back(TConfig{u"城", KeyText(ident), 0});
    table.Add(u"城", ident, &records.back());
  }
  for (const TConfig& record : records) {
    const std::u16string ident = record.Ident.Text();
    const std::string bytes = EncodeUtf8(ident);
    TConfig* found = nullptr;
    ASSERT_TRUE(table.TryGetValue(MergeKeyHash(u"城", ident), u"城", Utf8Ident{bytes}, found))
        << bytes;
    EXPECT_EQ(found, &record);
  }
  TConfig* found = nullptr;
  EXPECT_FALSE(table.TryGetValue(MergeKeyHash(u"城", u"铜钱"), u"城", Utf8Ident{"铜钱"}, found));
}

// The top bit is dropped, so 0 and 0x80000000 both give 1. Adding one to 0x7FFFFFFF wraps to 0
// instead of turning negative, which keeps every stored hash apart from the -1 of a free slot.
TEST(StoredHash, KeepsLow31BitsPlusOneAndNeverMarksFree) {
  EXPECT_EQ(StoredHash(0x00000000u), 1);
  EXPECT_EQ(StoredHash(0x80000000u), 1);
  EXPECT_EQ(StoredHash(0x7FFFFFFEu), 0x7FFFFFFF);
  EXPECT_EQ(StoredHash(0x7FFFFFFFu), 0);
  EXPECT_EQ(StoredHash(0xFFFFFFFFu), 0);
}

// Keys in the order they are inserted, with the slots and the walk they must produce; the length
// of Slots also fixes the expected capacity.
struct LayoutCase {
  const char* Name;
  std::vector<Pair> Inserts;
  std::vector<std::string> Slots;
  std::vector<std::string> Walk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase; failures then show the row's name.
void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.Name; }

class TableLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(TableLayout, PlacesKeysInTheseSlotsAndWalksThem) {
  const LayoutCase& c = GetParam();
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, c.Inserts, records);
  EXPECT_EQ(SlotKeys(table), c.Slots);
  EXPECT_EQ(WalkOrder(table), c.Walk);
  EXPECT_EQ(WalkOrder(table), c.Walk) << "a second walk gives the same order";
}

// In ScSsSa, S_c takes slot 3 of 4 and S_s, with the same home, wraps to slot 0. The third key
// doubles the table, and the old slots are reinserted from slot 0 up: S_s now gets slot 3 first
// and S_c moves on to 4. Reinserting in insertion order would swap them and change the walk.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, TableLayout,
                         testing::Values(LayoutCase{"SaSbTa",
                                                    {{u"S", u"a"}, {u"S", u"b"}, {u"T", u"a"}},
                                                    {"T_a", "S_a", "-", "-", "S_b", "-", "-", "-"},
                                                    {"T_a", "S_a", "S_b"}},
                                         LayoutCase{"TaSbSa",
                                                    {{u"T", u"a"}, {u"S", u"b"}, {u"S", u"a"}},
                                                    {"T_a", "S_a", "-", "-", "S_b", "-", "-", "-"},
                                                    {"T_a", "S_a", "S_b"}},
                                         LayoutCase{"ScSsSa",
                                                    {{u"S", u"c"}, {u"S", u"s"}, {u"S", u"a"}},
                                                    {"-", "S_a", "-", "S_s", "S_c", "-", "-", "-"},
                                                    {"S_a", "S_s", "S_c"}},
                                         LayoutCase{"ProbePastTheLastSlotWrapsToSlotZero",
                                                    {{u"S", u"c"}, {u"S", u"s"}},
                                                    {"S_s", "-", "-", "S_c"},
                                                    {"S_s", "S_c"}},
                                         LayoutCase{"StoredHashZeroTakesSlotZero",
                                                    {{u"K", u"ikvfyjw"}},
                                                    {"K_ikvfyjw", "-", "-", "-"},
                                                    {"K_ikvfyjw"}}),
                         [](const testing::TestParamInfo<LayoutCase>& row) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique within the suite.
                           return std::string(row.param.Name);
                         });

struct GrowthCase {
  int Keys;
  std::int32_t Capacity;
  std::int32_t GrowThreshold;
};

class TableGrowth : public testing::TestWithParam<GrowthCase> {};

// The threshold is half the capacity, and a table that has reached it grows before it takes
// another key. Two keys fit in 4 slots; the third makes 8, the fifth 16.
TEST_P(TableGrowth, DoublesBeforeTheKeyOneMoreThanAPowerOfTwo) {
  const GrowthCase& c = GetParam();
  TAccumulationTable table;
  std::deque<TConfig> records;
  std::vector<Pair> pairs;
  for (int i = 0; i < c.Keys; ++i) pairs.push_back({u"Section", U(std::to_string(i))});
  AddAll(table, pairs, records);
  EXPECT_EQ(table.Count(), c.Keys);
  EXPECT_EQ(table.Capacity(), c.Capacity);
  EXPECT_EQ(table.GrowThreshold(), c.GrowThreshold);
  // Looks up each key after the last growth, so one lost or misplaced while slots were reinserted
  // would show.
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    TConfig* found = nullptr;
    ASSERT_TRUE(table.TryGetValue(pairs[i].Section, pairs[i].Ident, found));
    EXPECT_EQ(found, &records[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, TableGrowth,
                         testing::Values(GrowthCase{0, 0, 0}, GrowthCase{1, 4, 2},
                                         GrowthCase{2, 4, 2}, GrowthCase{3, 8, 4},
                                         GrowthCase{4, 8, 4}, GrowthCase{5, 16, 8},
                                         GrowthCase{8, 16, 8}, GrowthCase{9, 32, 16},
                                         GrowthCase{17, 64, 32}, GrowthCase{1000, 2048, 1024},
                                         GrowthCase{1025, 4096, 2048}));

TEST(TableGrowth, CapacityRunsFromNoneToFourThenDoublesUpTo2Pow30) {
  EXPECT_EQ(GrownCapacity(0), 4);
  EXPECT_EQ(GrownCapacity(4), 8);
  EXPECT_EQ(GrownCapacity(1 << 29), 1 << 30);
  // Doubling 2 to the 30th would overflow the signed 32-bit capacity, so growth fails as an
  // allocation would.
  EXPECT_THROW(GrownCapacity(1 << 30), std::bad_alloc);
}

TEST(TableLookup, OnANewTableFindsNothingAndAllocatesNoSlots) {
  TAccumulationTable table;
  TConfig stale;
  // Starts out pointing at a real record, to show that a miss sets the result to null instead of
  // leaving it untouched.
  TConfig* found = &stale;
  // With no slots there is nothing to index, so the prefetches and the lookup must cope with a
  // capacity of 0 and must not create slots.
  table.PrefetchSlot(MergeKeyHash(u"S", u"a"));
  table.PrefetchEntry(MergeKeyHash(u"S", u"a"));
  EXPECT_FALSE(table.TryGetValue(u"S", u"a", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(table.Capacity(), 0);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.GrowThreshold(), 0);
  EXPECT_FALSE(table.Values().MoveNext());
}

TEST(TableLookup, NeverAllocatesWhetherTheKeyIsThereOrNot) {
  const std::u16string section = u"a section name longer than any short-string buffer";
  const std::u16string ident = u"a key name longer than any short-string buffer too";
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, {{section, ident}, {u"S", u"a"}, {u"S", u"b"}}, records);
  TConfig* present = nullptr;
  TConfig* absent = nullptr;
  // Only table calls and hashing stand between the two readings. The results are kept in variables
  // and checked afterwards, because the test macros may allocate themselves. The names exceed the
  // short-string buffer, so building a joined key or copying a name would be counted.
  const long before = allocations.load();
  table.PrefetchSlot(MergeKeyHash(section, ident));
  table.PrefetchEntry(MergeKeyHash(section, ident));
  const bool foundPresent = table.TryGetValue(section, ident, present);
  const bool foundAbsent =
      table.TryGetValue(section, u"another key longer than the buffer", absent);
  const long after = allocations.load();
  EXPECT_EQ(after, before);
  EXPECT_TRUE(foundPresent);
  EXPECT_EQ(present, &records[0]);
  EXPECT_FALSE(foundAbsent);
  EXPECT_EQ(absent, nullptr);
}

TEST(TableKeys, LetterCaseVariantsAreTwoEntries) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, {{u"Sec", u"a"}, {u"sec", u"a"}}, records);
  TConfig* upper = nullptr;
  TConfig* lower = nullptr;
  ASSERT_TRUE(table.TryGetValue(u"Sec", u"a", upper));
  ASSERT_TRUE(table.TryGetValue(u"sec", u"a", lower));
  EXPECT_EQ(upper, &records[0]);
  EXPECT_EQ(lower, &records[1]);
  EXPECT_FALSE(table.TryGetValue(u"SEC", u"a", upper));
}

TEST(TableKeys, PairsJoiningToTheSameTextStaySeparate) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, {{u"a_b", u"c"}, {u"a", u"b_c"}}, records);
  EXPECT_EQ(table.Count(), 2);
  TConfig* first = nullptr;
  TConfig* second = nullptr;
  ASSERT_TRUE(table.TryGetValue(u"a_b", u"c", first));
  ASSERT_TRUE(table.TryGetValue(u"a", u"b_c", second));
  EXPECT_EQ(first, &records[0]);
  EXPECT_EQ(second, &records[1]);
  // Equal stored hashes put the later pair right after the earlier one.
  const std::size_t home = static_cast<std::size_t>(StoredHash(MergeKeyHash(u"a_b", u"c"))) & 3u;
  // The shared stored hash 0x247C119E gives home 2 of 4, so the pairs stand in slots 2 and 3. The
  // mask on the next index keeps it inside the table if the home were the last slot.
  EXPECT_EQ(TableInspection::Slots(table)[home].Value, &records[0]);
  EXPECT_EQ(TableInspection::Slots(table)[(home + 1) & 3u].Value, &records[1]);
}

// Two keys already meet the threshold of 4 slots, so Add doubles the table to 8 before it looks
// for the key and finds it present. S_a stays in slot 1 and S_b moves from 0 to 4, while the count
// and the stored record stay as they were.
TEST(TableAdd, OfAPresentKeyFailsAndKeepsTheGrownSlots) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, {{u"S", u"a"}, {u"S", u"b"}}, records);
  TConfig duplicate;
  // Caught by hand because EXPECT_THROW checks only the type, and the message matters here too.
  try {
    table.Add(u"S", u"a", &duplicate);
    FAIL() << "no error";
  } catch (const ListError& error) {
    EXPECT_EQ(error.Message(), u"Duplicates not allowed");
  }
  EXPECT_EQ(table.Capacity(), 8) << "the growth before the probe stays";
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(SlotKeys(table),
            (std::vector<std::string>{"-", "S_a", "-", "-", "S_b", "-", "-", "-"}));
  TConfig* found = nullptr;
  ASSERT_TRUE(table.TryGetValue(u"S", u"a", found));
  EXPECT_EQ(found, &records[0]);
}

// One key is below the threshold of 2, so the failing Add has no growth to leave behind.
TEST(TableAdd, OfAPresentKeyWithoutGrowthLeavesTheTableAsItWas) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, {{u"S", u"a"}}, records);
  TConfig duplicate;
  EXPECT_THROW(table.Add(u"S", u"a", &duplicate), ListError);
  EXPECT_EQ(table.Capacity(), 4);
  EXPECT_EQ(SlotKeys(table), (std::vector<std::string>{"-", "S_a", "-", "-"}));
}

// S_c sits in slot 3, the last of 4, so the walk skips three free slots and then has to stop at
// the very end of the array. A further MoveNext must return false again and not run past it.
TEST(TableWalk, EndsAfterTheLastSlotAndStaysEnded) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  AddAll(table, {{u"S", u"c"}}, records);
  auto cursor = table.Values();
  ASSERT_TRUE(cursor.MoveNext());
  EXPECT_EQ(cursor.Current(), &records[0]);
  EXPECT_FALSE(cursor.MoveNext());
  EXPECT_FALSE(cursor.MoveNext());
}

TEST(TableLifetime, DestroyingTheTableLeavesItsRecordsAlone) {
  // The vector is filled at once and never grows, so the addresses given to the table stay valid.
  // Its elements are not separate heap objects, so a table that deleted its records would break
  // here.
  std::vector<TConfig> records{{u"S", KeyText(u"a"), 5}, {u"S", KeyText(u"b"), -7}};
  {
    TAccumulationTable table;
    table.Add(u"S", u"a", &records[0]);
    table.Add(u"S", u"b", &records[1]);
  }
  EXPECT_EQ(records[0].Section, u"S");
  EXPECT_EQ(records[0].Value, 5);
  EXPECT_EQ(records[1].Ident.Text(), u"b");
  EXPECT_EQ(records[1].Value, -7);
}

}  // namespace
}  // namespace tarnwick
