// Test seams of the merge: the suites and the fuzz targets set it up through
// these. No program calls them, and the programs' links drop them.
#pragma once

#include "merge/fast_paths.h"

namespace tarnwick {

// Makes the fast paths of the merges that start from now on these.
void SetFastPathsForTesting(const FastPaths& paths);

}  // namespace tarnwick
