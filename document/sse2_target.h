// Whether the build may use SSE2, and how a function that does is marked. The
// 64-bit build always has it; the 32-bit one compiles it per function and asks
// the processor at run time, since 32-bit Windows still runs without it.
#pragma once

#include "platform/processor_level.h"

#if defined(__SSE2__) || defined(__i386__)
#include <emmintrin.h>
#define TARNWICK_HAS_SSE2_SCAN 1
#endif

#ifdef TARNWICK_HAS_SSE2_SCAN
#if defined(__SSE2__)
// Inlined into the parser's loop, where it runs once a line or once a block.
#define TARNWICK_SSE2_TARGET __attribute__((always_inline))
#else
#define TARNWICK_SSE2_TARGET __attribute__((target("sse2")))
#endif
#endif

namespace tarnwick {

// Whether the processor runs SSE2 (and no test lowered its level).
inline bool ProcessorHasSse2() {
  return platform::CurrentProcessorLevel() >= platform::ProcessorLevel::Sse2;
}

}  // namespace tarnwick
