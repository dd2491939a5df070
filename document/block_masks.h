// The structure of 64 code units at once, as bit masks: where the CRs and the
// LFs are, where the "=" signs are and which units are no blanks. The parser walks
// its lines from these masks (document/line_walk.h) instead of looking at each
// unit of each line. AVX2 or SSE2 build a block's masks with a few loads; the
// scalar form gives the same masks on processors without SSE2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "document/avx2_target.h"
#include "document/sse2_target.h"
#include "platform/processor_level.h"

namespace tarnwick {

// The number of code units that one block's masks stand for, one bit each.
inline constexpr std::size_t kBlockUnits = 64;

// Bit i stands for unit i of the block.
struct BlockMasks {
  std::uint64_t Returns;  // CR
  std::uint64_t Feeds;    // LF
  std::uint64_t Equals;   // "="
  std::uint64_t Marks;    // above U+0020, so no blank
};

// The line ends alone, for a reader that needs no more of a block (LineEnds);
// such a reader asks for the marks alone when it needs them too (Marks).
struct LineEndMasks {
  std::uint64_t Returns;  // CR
  std::uint64_t Feeds;    // LF
};

// Whether trimming removes a unit: U+0000 to U+0020, which lines, names and values lose at
// their ends. (The integer syntax skips U+0020 alone: kIntegerBlank.)
template <typename Unit>
constexpr bool IsTrimmable(Unit unit) {
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit)) <= 0x20U;
}

// The masks one unit at a time.
struct ScalarBlockMasks {
  template <typename Unit>
  [[gnu::noinline]] BlockMasks operator()(const Unit* units) const {
    BlockMasks masks{0, 0, 0, 0};
    for (std::size_t at = 0; at < kBlockUnits; ++at) {
      const Unit unit = units[at];
      const std::uint64_t bit = std::uint64_t{1} << at;
      if (unit == Unit('\r')) masks.Returns |= bit;
      if (unit == Unit('\n')) masks.Feeds |= bit;
      if (unit == Unit('=')) masks.Equals |= bit;
      if (!IsTrimmable(unit)) masks.Marks |= bit;
    }
    return masks;
  }
  template <typename Unit>
  LineEndMasks LineEnds(const Unit* units) const {
    const BlockMasks masks = (*this)(units);
    return {masks.Returns, masks.Feeds};
  }
  template <typename Unit>
  std::uint64_t Marks(const Unit* units) const {
    return (*this)(units).Marks;
  }
};

#ifdef TARNWICK_HAS_SSE2_SCAN

namespace block_detail {

// The three kinds of unit among 16 bytes, one byte of 0xFF each where it is one.
struct Lanes {
  __m128i Returns;
  __m128i Feeds;
  __m128i Equals;
  __m128i Marks;
};

TARNWICK_SSE2_TARGET inline Lanes LanesAt(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return {_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')),
          // A byte of at least 0x21 is its own maximum with 0x21.
          _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x21)), bytes)};
}

// Where two runs of 8 units equal one unit, one byte each.
TARNWICK_SSE2_TARGET inline __m128i WideUnitsEqual(__m128i low, __m128i high, char16_t unit) {
  const __m128i units = _mm_set1_epi16(static_cast<short>(unit));
  return _mm_packs_epi16(_mm_cmpeq_epi16(low, units), _mm_cmpeq_epi16(high, units));
}

// A unit of at most 0x20 comes to nothing when 0x20 is taken from it.
TARNWICK_SSE2_TARGET inline __m128i WideBlanks(__m128i units) {
  return _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x20)), _mm_setzero_si128());
}

// The same for 16 code units, each narrowed to one byte.
TARNWICK_SSE2_TARGET inline Lanes LanesAt(const char16_t* p) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  return {WideUnitsEqual(low, high, u'\r'), WideUnitsEqual(low, high, u'\n'),
          WideUnitsEqual(low, high, u'='),
          _mm_xor_si128(_mm_packs_epi16(WideBlanks(low), WideBlanks(high)), _mm_set1_epi8(-1))};
}

// The 16 bits of one lane's flags, moved to the lane's place in the block.
TARNWICK_SSE2_TARGET inline std::uint64_t LaneBits(__m128i flags, unsigned lane) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(flags))} << (lane * 16);
}

template <typename Unit>
TARNWICK_SSE2_TARGET inline BlockMasks Sse2MasksAt(const Unit* units) {
  const Lanes a = LanesAt(units);
  const Lanes b = LanesAt(units + 16);
  const Lanes c = LanesAt(units + 32);
  const Lanes d = LanesAt(units + 48);
  return {
      LaneBits(a.Returns, 0) | LaneBits(b.Returns, 1) | LaneBits(c.Returns, 2) |
          LaneBits(d.Returns, 3),
      LaneBits(a.Feeds, 0) | LaneBits(b.Feeds, 1) | LaneBits(c.Feeds, 2) | LaneBits(d.Feeds, 3),
      LaneBits(a.Equals, 0) | LaneBits(b.Equals, 1) | LaneBits(c.Equals, 2) | LaneBits(d.Equals, 3),
      LaneBits(a.Marks, 0) | LaneBits(b.Marks, 1) | LaneBits(c.Marks, 2) | LaneBits(d.Marks, 3)};
}

}  // namespace block_detail

// Out of line, like the scalar form: it runs once a block, not once a line.
struct Sse2BlockMasks {
  template <typename Unit>
  [[gnu::noinline]] BlockMasks operator()(const Unit* units) const {
    return block_detail::Sse2MasksAt(units);
  }
  template <typename Unit>
  [[gnu::noinline]] LineEndMasks LineEnds(const Unit* units) const {
    const BlockMasks masks = block_detail::Sse2MasksAt(units);
    return {masks.Returns, masks.Feeds};
  }
  template <typename Unit>
  [[gnu::noinline]] std::uint64_t Marks(const Unit* units) const {
    return block_detail::Sse2MasksAt(units).Marks;
  }
};

#endif  // TARNWICK_HAS_SSE2_SCAN

#ifdef TARNWICK_HAS_AVX2

namespace block_detail {

// The four kinds of unit among 32, one byte of 0xFF each where it is one.
struct Lanes32 {
  __m256i Returns;
  __m256i Feeds;
  __m256i Equals;
  __m256i Marks;
};

TARNWICK_AVX2_TARGET inline Lanes32 LanesAt32(const char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return {_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
          _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
          _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('=')),
          _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, _mm256_set1_epi8(0x21)), bytes)};
}

// Narrows two runs of 16 flags of a unit each to 32 bytes in their order
// (the pack works within each half, so the middle quarters swap back).
TARNWICK_AVX2_TARGET inline __m256i Narrowed(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8);
}

TARNWICK_AVX2_TARGET inline __m256i WideUnitsEqual32(__m256i low, __m256i high, char16_t unit) {
  const __m256i units = _mm256_set1_epi16(static_cast<short>(unit));
  return Narrowed(_mm256_cmpeq_epi16(low, units), _mm256_cmpeq_epi16(high, units));
}

TARNWICK_AVX2_TARGET inline __m256i WideBlanks32(__m256i units) {
  return _mm256_cmpeq_epi16(_mm256_subs_epu16(units, _mm256_set1_epi16(0x20)),
                            _mm256_setzero_si256());
}

TARNWICK_AVX2_TARGET inline Lanes32 LanesAt32(const char16_t* p) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
  return {WideUnitsEqual32(low, high, u'\r'), WideUnitsEqual32(low, high, u'\n'),
          WideUnitsEqual32(low, high, u'='),
          _mm256_xor_si256(Narrowed(WideBlanks32(low), WideBlanks32(high)), _mm256_set1_epi8(-1))};
}

// The 32 bits of one half's flags, moved to the half's place in the block.
TARNWICK_AVX2_TARGET inline std::uint64_t HalfBits(__m256i flags, unsigned half) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flags))} << (half * 32);
}

}  // namespace block_detail

// Out of line and compiled for AVX2 alone, which the processor is asked for first.
struct Avx2BlockMasks {
  template <typename Unit>
  TARNWICK_AVX2_TARGET BlockMasks operator()(const Unit* units) const {
    const block_detail::Lanes32 a = block_detail::LanesAt32(units);
    const block_detail::Lanes32 b = block_detail::LanesAt32(units + 32);
    using block_detail::HalfBits;
    return {HalfBits(a.Returns, 0) | HalfBits(b.Returns, 1),
            HalfBits(a.Feeds, 0) | HalfBits(b.Feeds, 1),
            HalfBits(a.Equals, 0) | HalfBits(b.Equals, 1),
            HalfBits(a.Marks, 0) | HalfBits(b.Marks, 1)};
  }
  // The CRs and LFs alone: of bytes, two comparisons of 32 where the masks take four.
  template <typename Unit>
  TARNWICK_AVX2_TARGET LineEndMasks LineEnds(const Unit* units) const {
    using block_detail::HalfBits;
    if constexpr (sizeof(Unit) == 1) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + 32));
      const __m256i returns = _mm256_set1_epi8('\r');
      const __m256i feeds = _mm256_set1_epi8('\n');
      return {
          HalfBits(_mm256_cmpeq_epi8(low, returns), 0) |
              HalfBits(_mm256_cmpeq_epi8(high, returns), 1),
          HalfBits(_mm256_cmpeq_epi8(low, feeds), 0) | HalfBits(_mm256_cmpeq_epi8(high, feeds), 1)};
    } else {
      const block_detail::Lanes32 a = block_detail::LanesAt32(units);
      const block_detail::Lanes32 b = block_detail::LanesAt32(units + 32);
      return {HalfBits(a.Returns, 0) | HalfBits(b.Returns, 1),
              HalfBits(a.Feeds, 0) | HalfBits(b.Feeds, 1)};
    }
  }
  // The units trimming keeps alone.
  template <typename Unit>
  TARNWICK_AVX2_TARGET std::uint64_t Marks(const Unit* units) const {
    using block_detail::HalfBits;
    if constexpr (sizeof(Unit) == 1) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + 32));
      const __m256i least = _mm256_set1_epi8(0x21);
      return HalfBits(_mm256_cmpeq_epi8(_mm256_max_epu8(low, least), low), 0) |
             HalfBits(_mm256_cmpeq_epi8(_mm256_max_epu8(high, least), high), 1);
    } else {
      return HalfBits(block_detail::LanesAt32(units).Marks, 0) |
             HalfBits(block_detail::LanesAt32(units + 32).Marks, 1);
    }
  }
};

#endif  // x86

// Calls body with the fastest form of the masks that the processor runs (and
// no test forbade), so that a loop over many blocks picks one before it starts.
template <typename Body>
decltype(auto) WithBlockMasks(Body&& body) {
#ifdef TARNWICK_HAS_AVX2
  if (platform::CurrentProcessorLevel() >= platform::ProcessorLevel::Avx2) {
    return body(Avx2BlockMasks{});
  }
#endif
#ifdef TARNWICK_HAS_SSE2_SCAN
  if (ProcessorHasSse2()) return body(Sse2BlockMasks{});
#endif
  return body(ScalarBlockMasks{});
}

}  // namespace tarnwick
