// The merge: sums every (section, key) over the listed files and writes the
// totals into the result file, keeping what it held.
#pragma once

#include <string>
#include <vector>

#include "merge/merge_observer.h"

namespace tarnwick {

// Reads every listed file in order as a section-value document (sections and
// lines from last to first), sums each line's own value per (section, key),
// then loads the result document from outputPath, writes every total in the
// accumulation table's order and saves it once. Pairs that land on one entry
// of the result (letter-case variants) write the sum of their totals.
// Throws what the documents throw (the listed files after a failing one are
// not read, the result file is untouched), and OverflowError "The total of
// key "%s" in section "%s" exceeds the 64-bit integer range" before anything
// is written. Frees every record, the table and every scratch list on every way out.
void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath);

// The same, telling options.Observer what it meets, and writing nothing when
// options.Save is false: the save is then only asked whether it could take
// place (TSectionValueDocument::CheckUpdateFile), so that the failures stay
// the same but for those only a write can meet.
void MergeFiles(const std::vector<std::u16string>& fileList, const std::u16string& outputPath,
                const MergeOptions& options);

}  // namespace tarnwick
