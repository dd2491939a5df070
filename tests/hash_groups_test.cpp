/*
 * Checks the grouping of equal hashes: a group lists the places where one hash occurs more than
 * once, in rising order, and the groups follow the order of their hashes. GroupsOf turns the flat
 * result, one list of places and the end of each group, into nested lists that a table row can
 * spell out. Hashes that occur once belong to no group.
 */
#include "merge/hash_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using Groups = std::vector<std::vector<std::uint32_t>>;

Groups GroupsOf(const std::vector<std::uint64_t>& hashes) {
  const HashGroups found = GroupByHash(hashes);
  Groups groups;
  std::size_t start = 0;
  for (const std::size_t end : found.Ends) {
    // Ends are exclusive: places 1, 3, 0, 2, 4 with ends 2 and 5 give {1, 3} and {0, 2, 4}.
    groups.emplace_back(found.Places.begin() + static_cast<std::ptrdiff_t>(start),
                        found.Places.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  EXPECT_EQ(start, found.Places.size()) << "every place belongs to a group";
  return groups;
}

struct GroupCase {
  std::string Name;
  std::vector<std::uint64_t> Hashes;
  Groups Expected;
};

void PrintTo(const GroupCase& row, std::ostream* out) { *out << row.Name; }

// count distinct hashes, ascending from base, that differ in both halves.
std::vector<std::uint64_t> Distinct(std::uint64_t count, std::uint64_t base) {
  std::vector<std::uint64_t> hashes;
  // Each step adds 1 to both 32-bit halves: from base 7 come 0x100000008 and 0x200000009.
  for (std::uint64_t i = 0; i < count; ++i) hashes.push_back(base + i * 0x100000001ULL);
  return hashes;
}

// A thousand distinct hashes, then two of them repeated further on.
std::vector<std::uint64_t> WithRepeats() {
  std::vector<std::uint64_t> hashes = Distinct(1000, 7);
  hashes[999] = hashes[3];
  hashes[500] = hashes[3];
  // Place 1 holds a smaller hash than place 3, so its group is expected first.
  hashes[600] = hashes[1];
  return hashes;
}

class GroupByHashTable : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupByHashTable, GroupsSharedHashesInHashOrderEachInPlaceOrder) {
  EXPECT_EQ(GroupsOf(GetParam().Hashes), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupByHashTable,
    testing::Values(
        GroupCase{"NoHashes", {}, {}}, GroupCase{"EveryHashAlone", {4, 1, 3, 2}, {}},
        GroupCase{"OneSharedHash", {5, 3, 5}, {{0, 2}}},
        GroupCase{"GroupsByTheirHashNotByTheirFirstPlace", {9, 1, 9, 1, 9}, {{1, 3}, {0, 2, 4}}},
        // Hashes whose low halves agree are still different hashes.
        GroupCase{"SameLowHalf",
                  {0x100000007ULL, 0x200000007ULL, 0x100000007ULL, 0x300000007ULL},
                  {{0, 2}}},
        GroupCase{"SameHighHalf", {0x500000001ULL, 0x500000002ULL, 0x500000001ULL}, {{0, 2}}},
        GroupCase{"SharedHashesAmongManyDistinctOnes", WithRepeats(), {{1, 600}, {3, 500, 999}}}),
    [](const testing::TestParamInfo<GroupCase>& row) { return row.param.Name; });

}  // namespace
}  // namespace tarnwick
