#include "platform/processor_level.h"

#include <algorithm>

#include "platform/test_seams.h"

namespace tarnwick::platform {

namespace {

// The 32-bit program runs on processors without SSE2 too, so x86 of either
// width asks the processor rather than trusting the compiler's target.
ProcessorLevel DetectedLevel() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  // AVX2 counts only where the system saves the wide registers, which the check includes.
  if (__builtin_cpu_supports("avx2")) return ProcessorLevel::Avx2;
  if (__builtin_cpu_supports("ssse3")) return ProcessorLevel::Ssse3;
  if (__builtin_cpu_supports("sse2")) return ProcessorLevel::Sse2;
#endif
  return ProcessorLevel::Scalar;
}

ProcessorLevel limit = ProcessorLevel::Avx2;

}  // namespace

ProcessorLevel CurrentProcessorLevel() {
  static const ProcessorLevel detected = DetectedLevel();
  return std::min(detected, limit);
}

void LimitProcessorLevelForTesting(ProcessorLevel highest) { limit = highest; }

}  // namespace tarnwick::platform
