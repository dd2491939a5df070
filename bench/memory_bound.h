// The peak memory one drop may reach, as the benchmarks check it.
#pragma once

#include <cstdint>

namespace tarnwick::bench {

constexpr double kMebibyte = 1024.0 * 1024.0;

// Returns the bound in MiB: 64 MiB, plus twice the largest input file, plus 150
// bytes for every distinct section and key of the drop.
inline double MemoryBoundMib(std::uint64_t largestInputBytes, std::uint64_t distinctPairs) {
  return 64.0 + (2.0 * static_cast<double>(largestInputBytes) +
                 150.0 * static_cast<double>(distinctPairs)) /
                    kMebibyte;
}

}  // namespace tarnwick::bench
