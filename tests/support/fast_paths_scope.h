// The merge's fast paths switched for one scope, and the switchings the
// suites run the merge with.
#pragma once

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
  FastPaths none;
  none.ExpectedRun = false;
  none.ExpectedBlanks = false;
  none.ExpectedIgnored = false;
  none.Cursor = false;
  none.LayoutCache = false;
  none.HeldValues = false;
  none.ForwardCount = false;
  FastPaths forward = none;
  forward.ForwardCount = true;
  FastPaths cache = none;
  cache.LayoutCache = true;
  FastPaths forwardWithCache = forward;
  forwardWithCache.LayoutCache = true;
  FastPaths cursor = forwardWithCache;
  cursor.Cursor = true;
  FastPaths expected = cursor;
  expected.ExpectedRun = true;
  FastPaths blanks = expected;
  blanks.ExpectedBlanks = true;
  FastPaths ignored = expected;
  ignored.ExpectedIgnored = true;
  FastPaths held = expected;
  held.HeldValues = true;
  return {{"AllOn", FastPaths{}},
          {"AllOff", none},
          {"ForwardCountAlone", forward},
          {"LayoutCacheAlone", cache},
          {"ForwardCountWithLayoutCache", forwardWithCache},
          {"CursorAlone", cursor},
          {"ExpectedRunAlone", expected},
          {"ExpectedBlanksAlone", blanks},
          {"ExpectedIgnoredAlone", ignored},
          {"HeldValuesAlone", held}};
}

}  // namespace tarnwick::test
