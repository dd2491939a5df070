/*
 * Holds one program-wide set of switches and returns copies, which a later set leaves unchanged.
 */
#include "merge/fast_paths.h"

#include "merge/test_seams.h"

namespace tarnwick {

namespace {
FastPaths current;
}  // namespace

FastPaths CurrentFastPaths() { return current; }

void SetFastPathsForTesting(const FastPaths& paths) { current = paths; }

}  // namespace tarnwick
