// Whether the build may compile functions for AVX2, and how one is marked.
// Such a function is compiled for AVX2 alone and runs only after the
// processor said it has it (platform::CurrentProcessorLevel).
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define TARNWICK_HAS_AVX2 1
#define TARNWICK_AVX2_TARGET __attribute__((target("avx2")))
#endif
