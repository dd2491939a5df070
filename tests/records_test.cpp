#include "merge/records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "merge/config.h"

namespace tarnwick {
namespace {

// The table points at records while more are made: across many blocks each
// record stays where it was made, with its own section text and values.
TEST(MergeRecords, StayInPlaceWhileMoreAreMadeAcrossBlocks) {
  Records records;
  std::vector<TConfig*> made;
  for (std::size_t i = 0; i < 200000; ++i) {
    const std::u16string section = i % 1000 < 500 ? u"Gold" : u"Silver";
    TConfig& record = records.Add(section);
    record.Value = static_cast<std::int64_t>(i);
    made.push_back(&record);
  }
  EXPECT_EQ(records.Count(), made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(made[i]->Value, static_cast<std::int64_t>(i)) << i;
    ASSERT_EQ(made[i]->Section, i % 1000 < 500 ? u"Gold" : u"Silver") << i;
  }
  // A run of records in one section shares one kept name.
  EXPECT_EQ(made[0]->Section.data(), made[499]->Section.data());
  EXPECT_NE(made[499]->Section.data(), made[500]->Section.data());
}

// A file that stops counting takes back its new records, across the edge
// of a block; the records before them stay, and new ones follow them.
TEST(MergeRecords, TakeBackTheLastOnesAcrossABlockEdge) {
  Records records;
  std::vector<TConfig*> made;
  for (int i = 0; i < 100; ++i) {
    TConfig& record = records.Add(u"S");
    record.Value = i;
    made.push_back(&record);
  }
  while (records.Count() > 10) records.RemoveLast();
  EXPECT_EQ(records.Count(), 10U);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(made[static_cast<std::size_t>(i)]->Value, i);
  TConfig& next = records.Add(u"T");
  EXPECT_EQ(next.Section, u"T");
  EXPECT_EQ(next.Value, 0);
  EXPECT_EQ(&next, made[9] + 1);
  EXPECT_EQ(records.Count(), 11U);
}

}  // namespace
}  // namespace tarnwick
