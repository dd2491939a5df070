// The processor levels a test runs a rule at, one run each.
#pragma once

#include <string>
#include <vector>

#include "platform/processor_level.h"
#include "platform/test_seams.h"

namespace tarnwick::test {

// Keeps the processor level at or below a level for one scope.
class ProcessorLevelScope {
 public:
  explicit ProcessorLevelScope(platform::ProcessorLevel highest) {
    platform::LimitProcessorLevelForTesting(highest);
  }
  ~ProcessorLevelScope() {
    platform::LimitProcessorLevelForTesting(platform::ProcessorLevel::Avx2);
  }
  ProcessorLevelScope(const ProcessorLevelScope&) = delete;
  ProcessorLevelScope& operator=(const ProcessorLevelScope&) = delete;
};

// The levels this processor runs, from Scalar up to its own, each the highest of one run.
std::vector<platform::ProcessorLevel> ProcessorLevelsHere();
std::string LevelName(platform::ProcessorLevel level);

}  // namespace tarnwick::test
