// The merge's fast paths switched for one scope, and the switchings the
// suites run the merge with.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "merge/fast_paths.h"
#include "merge/test_seams.h"

namespace tarnwick::test {

class FastPathsScope {
 public:
  explicit FastPathsScope(const FastPaths& paths) { SetFastPathsForTesting(paths); }
  ~FastPathsScope() { SetFastPathsForTesting(FastPaths{}); }
  FastPathsScope(const FastPathsScope&) = delete;
  FastPathsScope& operator=(const FastPathsScope&) = delete;
};

// Every fast path's switch: a seam's bits take them in this order.
inline constexpr std::array<bool FastPaths::*, 7> kEveryFastPath = {
    &FastPaths::ExpectedRun, &FastPaths::ExpectedBlanks, &FastPaths::ExpectedIgnored,
    &FastPaths::Cursor,      &FastPaths::LayoutCache,    &FastPaths::HeldValues,
    &FastPaths::ForwardCount};

struct PathsCase {
  std::string Name;
  FastPaths Paths;
};

inline void PrintTo(const PathsCase& row, std::ostream* out) { *out << row.Name; }

// Every switching that counts differently: all fast paths on, all off, and
// each alone on with the paths it needs (the expected run's forms written by
// hand and its held values need the run, which needs the cursor, which needs
// the forward count and the layout cache). Other switchings count as one of these.
inline std::vector<PathsCase> PathSwitchings() {
  // A switching with the given paths on too.
  const auto with = [](FastPaths paths, auto... on) {
    ((paths.*on = true), ...);
    return paths;
  };
  FastPaths none;
  for (bool FastPaths::*path : kEveryFastPath) none.*path = false;
  const FastPaths forwardWithCache = with(none, &FastPaths::ForwardCount, &FastPaths::LayoutCache);
  const FastPaths cursor = with(forwardWithCache, &FastPaths::Cursor);
  const FastPaths expected = with(cursor, &FastPaths::ExpectedRun);
  return {{"AllOn", FastPaths{}},
          {"AllOff", none},
          {"ForwardCountAlone", with(none, &FastPaths::ForwardCount)},
          {"LayoutCacheAlone", with(none, &FastPaths::LayoutCache)},
          {"ForwardCountWithLayoutCache", forwardWithCache},
          {"CursorAlone", cursor},
          {"ExpectedRunAlone", expected},
          {"ExpectedBlanksAlone", with(expected, &FastPaths::ExpectedBlanks)},
          {"ExpectedIgnoredAlone", with(expected, &FastPaths::ExpectedIgnored)},
          {"HeldValuesAlone", with(expected, &FastPaths::HeldValues)}};
}

}  // namespace tarnwick::test
