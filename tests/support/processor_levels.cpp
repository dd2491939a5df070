/*
 * Lists the processor levels that can run here, lowest first, and gives each a printable name.
 */
#include "tests/support/processor_levels.h"

namespace tarnwick::test {

std::vector<platform::ProcessorLevel> ProcessorLevelsHere() {
  using platform::ProcessorLevel;
  std::vector<ProcessorLevel> levels;
  for (const ProcessorLevel level : {ProcessorLevel::Scalar, ProcessorLevel::Sse2,
                                     ProcessorLevel::Ssse3, ProcessorLevel::Avx2}) {
    // Relies on the enumeration rising from Scalar to Avx2: when the current level is Ssse3, the
    // list is Scalar, Sse2, Ssse3.
    if (level <= platform::CurrentProcessorLevel()) levels.push_back(level);
  }
  return levels;
}

std::string LevelName(platform::ProcessorLevel level) {
  switch (level) {
    case platform::ProcessorLevel::Scalar:
      return "scalar";
    case platform::ProcessorLevel::Sse2:
      return "SSE2";
    case platform::ProcessorLevel::Ssse3:
      return "SSSE3";
    case platform::ProcessorLevel::Avx2:
      return "AVX2";
  }
  // Reached only by a value outside the cases above.
  return "?";
}

}  // namespace tarnwick::test
