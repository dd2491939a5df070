// Which of the processor's block instructions the engine's loops may use. Every
// path gives the same answers; the level only picks the fastest one that runs.
#pragma once

namespace tarnwick::platform {

// Each level includes the ones before it: SSE2 is the 16-byte base of x86,
// SSSE3 adds byte shuffles, AVX2 doubles the width. Other processors are Scalar.
enum class ProcessorLevel { Scalar, Sse2, Ssse3, Avx2 };

// The highest level the processor and its system run (asked once), lowered
// when a test limited it.
ProcessorLevel CurrentProcessorLevel();

}  // namespace tarnwick::platform
