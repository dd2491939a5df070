// A run of the engine's merge, told as an outcome that the model's can be
// compared with.
#pragma once

#include <string>
#include <vector>

#include "tests/reference/reference_merge.h"

namespace tarnwick::reference {

// Runs MergeFiles and tells how it ended: its failure, the result file's
// bytes and the names in the result file's folder.
MergeOutcome EngineMerge(const std::vector<std::u16string>& fileList,
                         const std::u16string& outputPath);

}  // namespace tarnwick::reference
