#include "document/utf8_validation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/avx2_target.h"
#include "platform/processor_level.h"

// The block checks take SSSE3 and AVX2, which a build for x86 compiles them for.
#ifdef TARNWICK_HAS_AVX2
#define TARNWICK_HAS_UTF8_BLOCKS 1
#endif

namespace tarnwick {

#ifdef TARNWICK_HAS_UTF8_BLOCKS

namespace {

// Every fault of UTF-8 shows in some pair of neighbouring bytes, or in a lead
// that the bytes two or three places on do not continue. Each pair is looked
// up by three nibbles (the first byte's high and low, the second's high); each
// table gives the faults its nibble allows, and a fault is real where all three allow it.
constexpr std::uint8_t kTooShort = 1U << 0;      // a lead, then no continuation
constexpr std::uint8_t kTooLong = 1U << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1U << 2;     // E0, then 80..9F
constexpr std::uint8_t kTooLarge = 1U << 3;      // F4, then 90..BF; F5..FF, then 90..BF
constexpr std::uint8_t kSurrogate = 1U << 4;     // ED, then A0..BF
constexpr std::uint8_t kOverlong2 = 1U << 5;     // C0 or C1, then a continuation
constexpr std::uint8_t kTooLarge1000 = 1U << 6;  // F5..FF, then 80..8F
constexpr std::uint8_t kOverlong4 = 1U << 6;     // F0, then 80..8F
// Two continuations in a row: right only as the third or fourth byte of a
// sequence, which the leads two and three places back decide.
constexpr std::uint8_t kTwoContinuations = 1U << 7;
// Faults that the first byte's high nibble decides alone.
constexpr std::uint8_t kAnyLow = kTooShort | kTooLong | kTwoContinuations;

alignas(16) constexpr std::array<std::uint8_t, 16> kFirstHigh = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTwoContinuations,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

constexpr std::uint8_t kPastF4 = kAnyLow | kTooLarge | kTooLarge1000;
alignas(16) constexpr std::array<std::uint8_t, 16> kFirstLow = {
    kAnyLow | kOverlong3 | kOverlong2 | kOverlong4,
    kAnyLow | kOverlong2,
    kAnyLow,
    kAnyLow,
    kAnyLow | kTooLarge,
    kPastF4,
    kPastF4,
    kPastF4,
    kPastF4,
    kPastF4,
    kPastF4,
    kPastF4,
    kPastF4,
    kPastF4 | kSurrogate,
    kPastF4,
    kPastF4};

constexpr std::uint8_t kAfterLead = kTooLong | kOverlong2 | kTwoContinuations;
alignas(16) constexpr std::array<std::uint8_t, 16> kSecondHigh = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kAfterLead | kOverlong3 | kTooLarge1000 | kOverlong4,
    kAfterLead | kOverlong3 | kTooLarge,
    kAfterLead | kSurrogate | kTooLarge,
    kAfterLead | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// The largest byte each of a block's last three places may hold when no byte
// follows: past it, a lead waits for bytes that never come.
alignas(32) constexpr std::array<std::uint8_t, 32> kLastAllowed = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};

#define TARNWICK_SSSE3 __attribute__((target("ssse3")))

TARNWICK_SSSE3 inline __m128i Load16(const std::uint8_t* table) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

// The faults of one 16-byte block, given the block before it; zero when none.
TARNWICK_SSSE3 inline __m128i BlockFaults16(__m128i block, __m128i before) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i first = _mm_alignr_epi8(block, before, 15);
  const __m128i firstHigh = _mm_and_si128(_mm_srli_epi16(first, 4), nibble);
  const __m128i secondHigh = _mm_and_si128(_mm_srli_epi16(block, 4), nibble);
  const __m128i pairs = _mm_and_si128(
      _mm_and_si128(_mm_shuffle_epi8(Load16(kFirstHigh.data()), firstHigh),
                    _mm_shuffle_epi8(Load16(kFirstLow.data()), _mm_and_si128(first, nibble))),
      _mm_shuffle_epi8(Load16(kSecondHigh.data()), secondHigh));
  // A continuation is due where the byte two back leads three bytes or more,
  // or the byte three back leads four.
  const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(block, before, 14), _mm_set1_epi8(0x60));
  const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(block, before, 13), _mm_set1_epi8(0x70));
  const __m128i due = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(-128));
  return _mm_xor_si128(pairs, due);
}

TARNWICK_SSSE3 inline __m128i Unfinished16(__m128i block) {
  return _mm_subs_epu8(block,
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastAllowed.data() + 16)));
}

// The check of one block: a block of ASCII only asks whether the one before
// it left a sequence unfinished.
struct Scan16 {
  __m128i Faults;
  __m128i Before;
  bool Ascii;
};

TARNWICK_SSSE3 inline void Step16(Scan16& scan, __m128i block) {
  if (_mm_movemask_epi8(block) == 0) {
    scan.Faults = _mm_or_si128(scan.Faults, Unfinished16(scan.Before));
  } else {
    scan.Ascii = false;
    scan.Faults = _mm_or_si128(scan.Faults, BlockFaults16(block, scan.Before));
  }
  scan.Before = block;
}

TARNWICK_SSSE3 Utf8Check ValidateSsse3(const std::uint8_t* p, std::size_t size) {
  Scan16 scan{_mm_setzero_si128(), _mm_setzero_si128(), true};
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    Step16(scan, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
  }
  if (at < size) {
    // The last bytes, followed by zeros: ASCII, which finishes no sequence.
    alignas(16) std::array<std::uint8_t, 16> last{};
    std::memcpy(last.data(), p + at, size - at);
    Step16(scan, _mm_load_si128(reinterpret_cast<const __m128i*>(last.data())));
  }
  const __m128i faults = _mm_or_si128(scan.Faults, Unfinished16(scan.Before));
  const bool ascii = scan.Ascii;
  const bool wellFormed = _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) == 0xFFFF;
  return {wellFormed, wellFormed && ascii};
}

TARNWICK_AVX2_TARGET inline __m256i Load32(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// BlockFaults16 over 32 bytes: the shifts reach across the two 16-byte lanes.
TARNWICK_AVX2_TARGET inline __m256i BlockFaults32(__m256i block, __m256i before) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i seam = _mm256_permute2x128_si256(before, block, 0x21);
  const __m256i first = _mm256_alignr_epi8(block, seam, 15);
  const __m256i firstHigh = _mm256_and_si256(_mm256_srli_epi16(first, 4), nibble);
  const __m256i secondHigh = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
  const __m256i pairs = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(Load32(kFirstHigh.data()), firstHigh),
          _mm256_shuffle_epi8(Load32(kFirstLow.data()), _mm256_and_si256(first, nibble))),
      _mm256_shuffle_epi8(Load32(kSecondHigh.data()), secondHigh));
  const __m256i third =
      _mm256_subs_epu8(_mm256_alignr_epi8(block, seam, 14), _mm256_set1_epi8(0x60));
  const __m256i fourth =
      _mm256_subs_epu8(_mm256_alignr_epi8(block, seam, 13), _mm256_set1_epi8(0x70));
  const __m256i due = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(-128));
  return _mm256_xor_si256(pairs, due);
}

TARNWICK_AVX2_TARGET inline __m256i Unfinished32(__m256i block) {
  return _mm256_subs_epu8(block,
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(kLastAllowed.data())));
}

struct Scan32 {
  __m256i Faults;
  __m256i Before;
  bool Ascii;
};

TARNWICK_AVX2_TARGET inline void Step32(Scan32& scan, __m256i block) {
  if (_mm256_movemask_epi8(block) == 0) {
    scan.Faults = _mm256_or_si256(scan.Faults, Unfinished32(scan.Before));
  } else {
    scan.Ascii = false;
    scan.Faults = _mm256_or_si256(scan.Faults, BlockFaults32(block, scan.Before));
  }
  scan.Before = block;
}

TARNWICK_AVX2_TARGET Utf8Check ValidateAvx2(const std::uint8_t* p, std::size_t size) {
  Scan32 scan{_mm256_setzero_si256(), _mm256_setzero_si256(), true};
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    Step32(scan, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at)));
  }
  if (at < size) {
    alignas(32) std::array<std::uint8_t, 32> last{};
    std::memcpy(last.data(), p + at, size - at);
    Step32(scan, _mm256_load_si256(reinterpret_cast<const __m256i*>(last.data())));
  }
  const __m256i faults = _mm256_or_si256(scan.Faults, Unfinished32(scan.Before));
  const bool ascii = scan.Ascii;
  const bool wellFormed = _mm256_testz_si256(faults, faults) != 0;
  return {wellFormed, wellFormed && ascii};
}

}  // namespace

#endif  // TARNWICK_HAS_UTF8_BLOCKS

Utf8Check ValidateUtf8(std::string_view bytes) {
#ifdef TARNWICK_HAS_UTF8_BLOCKS
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  switch (platform::CurrentProcessorLevel()) {
    case platform::ProcessorLevel::Avx2:
      return ValidateAvx2(p, bytes.size());
    case platform::ProcessorLevel::Ssse3:
      return ValidateSsse3(p, bytes.size());
    case platform::ProcessorLevel::Sse2:
    case platform::ProcessorLevel::Scalar:
      break;
  }
#endif
  return CheckUtf8(bytes);
}

}  // namespace tarnwick
