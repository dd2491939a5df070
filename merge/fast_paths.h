// The count's fast paths (merge/README.md), each of which a test may switch
// off: each accepts a subset of the lines the general path accepts and gives
// the same result, so that the suites can run the merge with any of them
// off against the model of its rules. A program never switches any off.
#pragma once

namespace tarnwick {

struct FastPaths {
  bool ExpectedRun = true;      // lines read without the parser's walk; needs the cursor
  bool ExpectedBlanks = true;   // and lines with blanks around their parts; needs the run
  bool ExpectedIgnored = true;  // and empty lines and comments passed over; needs the run
  bool Cursor = true;           // a line counted at its place's record; needs the layout cache
  bool LayoutCache = true;      // the last file's layout kept for the next file
  bool HeldValues = true;       // the expected run adds at places, not into records
  bool ForwardCount = true;     // off: every file is replayed backwards
};

// The fast paths a merge may take: all, unless a test switched some off.
FastPaths CurrentFastPaths();

}  // namespace tarnwick
