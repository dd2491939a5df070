// Finding where a line ends and where its first "=" stands, over bytes or
// UTF-16 code units. SSE2 looks at 16 bytes at a time; the scalar form gives
// the same answers on processors without SSE2, which 32-bit Windows still runs on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/sse2_target.h"

namespace tarnwick {

// The end of a line (the first CR or LF at or after its start, or the end of
// the text), its first "=" (End when the line holds none) and whether another
// "=" follows that one.
struct LineScan {
  std::size_t End;
  std::size_t Equals;
  bool SeveralEquals;
};

template <typename Unit>
LineScan ScanLineScalar(const Unit* text, std::size_t start, std::size_t size) {
  auto equals = static_cast<std::size_t>(-1);
  bool several = false;
  std::size_t at = start;
  for (; at < size; ++at) {
    const Unit unit = text[at];
    if (unit == Unit('\r') || unit == Unit('\n')) break;
    if (unit == Unit('=')) {
      several = equals != static_cast<std::size_t>(-1);
      if (several) break;
      equals = at;
    }
  }
  if (several) {
    while (at < size && text[at] != Unit('\r') && text[at] != Unit('\n')) ++at;
  }
  return {at, equals == static_cast<std::size_t>(-1) ? at : equals, several};
}

#ifdef TARNWICK_HAS_SSE2_SCAN

namespace scan_detail {

// Bit i stands for byte i of the 16 at p: one mask of line ends, one of "=".
struct Masks {
  unsigned Ends;
  unsigned Equals;
};

TARNWICK_SSE2_TARGET inline Masks MasksAt(const char* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
  return {static_cast<unsigned>(_mm_movemask_epi8(ends)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('='))))};
}

// The same for the 8 code units at p: each unit gives two equal bits.
TARNWICK_SSE2_TARGET inline Masks MasksAt(const char16_t* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('\r')),
                                    _mm_cmpeq_epi16(block, _mm_set1_epi16('\n')));
  return {static_cast<unsigned>(_mm_movemask_epi8(ends)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, _mm_set1_epi16('='))))};
}

}  // namespace scan_detail

template <typename Unit>
TARNWICK_SSE2_TARGET inline LineScan ScanLineSse2(const Unit* text, std::size_t start,
                                                  std::size_t size) {
  constexpr std::size_t kUnits = 16 / sizeof(Unit);
  constexpr auto kNone = static_cast<std::size_t>(-1);
  std::size_t equals = kNone;
  std::size_t second = kNone;
  std::size_t at = start;
  for (; at + kUnits <= size; at += kUnits) {
    const scan_detail::Masks masks = scan_detail::MasksAt(text + at);
    unsigned equalsMask = masks.Equals;
    if (equals == kNone && equalsMask != 0) {
      const auto bit = static_cast<unsigned>(__builtin_ctz(equalsMask));
      equals = at + bit / sizeof(Unit);
      // Keeps only the bits after that "=" (a code unit has two).
      const unsigned last = bit + static_cast<unsigned>(sizeof(Unit)) - 1;
      equalsMask &= ~((2U << last) - 1U);
    }
    if (equals != kNone && second == kNone && equalsMask != 0) {
      second = at + static_cast<std::size_t>(__builtin_ctz(equalsMask)) / sizeof(Unit);
    }
    if (masks.Ends != 0) {
      const std::size_t end =
          at + static_cast<std::size_t>(__builtin_ctz(masks.Ends)) / sizeof(Unit);
      return {end, equals < end ? equals : end, second < end};
    }
  }
  // The last few units of the text, one at a time.
  const LineScan tail = ScanLineScalar(text, at, size);
  if (equals == kNone) return tail;
  return {tail.End, equals, second != kNone || tail.Equals < tail.End};
}

#endif  // TARNWICK_HAS_SSE2_SCAN

// The two forms of the scan as objects, so that a loop over many lines picks
// one before it starts rather than once a line.
struct ScalarLineScan {
  template <typename Unit>
  LineScan operator()(const Unit* text, std::size_t start, std::size_t size) const {
    return ScanLineScalar(text, start, size);
  }
};

#ifdef TARNWICK_HAS_SSE2_SCAN
struct Sse2LineScan {
  template <typename Unit>
  LineScan operator()(const Unit* text, std::size_t start, std::size_t size) const {
    return ScanLineSse2(text, start, size);
  }
};
#endif

// Calls body with the fastest scan the processor runs and returns what it returns.
template <typename Body>
decltype(auto) WithLineScan(Body&& body) {
#ifdef TARNWICK_HAS_SSE2_SCAN
  if (ProcessorHasSse2()) return body(Sse2LineScan{});
#endif
  return body(ScalarLineScan{});
}

// Where the next line starts after a line that ends at end: past one CR,
// then one LF. So CR LF, a lone CR and a lone LF each end one line.
template <typename Unit>
inline std::size_t NextLineStart(const Unit* text, std::size_t end, std::size_t size) {
  if (end < size && text[end] == Unit('\r')) ++end;
  if (end < size && text[end] == Unit('\n')) ++end;
  return end;
}

// One line's scan with the fastest form; loops over many lines use WithLineScan.
template <typename Unit>
inline LineScan ScanLine(const Unit* text, std::size_t start, std::size_t size) {
  return WithLineScan([&](auto scan) { return scan(text, start, size); });
}

}  // namespace tarnwick
