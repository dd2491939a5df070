#include "document/double_byte_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/avx2_target.h"
#include "platform/per_code_page.h"
#include "platform/platform.h"
#include "platform/processor_level.h"

namespace tarnwick {

namespace {

constexpr unsigned kFirstLead = 0x80;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrails = 0x100 - kFirstTrail;

// The code unit of each two-byte character, by lead byte (from 0x80) and
// trail byte; 0 where the pair is no character of the code page.
using PairTable = std::vector<char16_t>;

// The pieces of a text between its line feeds.
template <typename Text>
std::vector<Text> PiecesBetweenLineFeeds(const Text& text) {
  std::vector<Text> pieces(1);
  for (const auto unit : text) {
    if (unit == '\n') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(unit);
    }
  }
  return pieces;
}

// Every pair of one lead byte, each followed by a line feed, decoded in one
// call and encoded back in another. A pair is a character when it decodes to
// one unit past ASCII that encodes back to the pair; a line feed stands for
// itself in an ASCII-compatible code page, so the pieces between them line up
// with the pairs unless a conversion swallowed one, and then no pair of the
// lead counts.
void AddPairsOf(unsigned lead, PairTable& table) {
  std::string bytes;
  for (unsigned trail = kFirstTrail; trail < 0x100; ++trail) {
    bytes += static_cast<char>(lead);
    bytes += static_cast<char>(trail);
    bytes += '\n';
  }
  const std::u16string text = platform::DecodeDefaultCodePage(bytes);
  std::string back;
  platform::EncodeDefaultCodePage(text, back);
  const std::vector<std::u16string> units = PiecesBetweenLineFeeds(text);
  const std::vector<std::string> encoded = PiecesBetweenLineFeeds(back);
  if (units.size() != kTrails + 1 || encoded.size() != kTrails + 1) return;
  for (unsigned i = 0; i < kTrails; ++i) {
    const std::u16string& unit = units[i];
    const bool character = unit.size() == 1 && unit[0] >= 0x80 &&
                           (unit[0] < 0xD800 || unit[0] > 0xDFFF) &&
                           encoded[i] == bytes.substr(std::size_t{i} * 3, 2);
    if (character) table[DoubleBytePairs::PairAt(lead, kFirstTrail + i)] = unit[0];
  }
}

std::shared_ptr<const DoubleBytePairs> BuildPairs() {
  if (!platform::DefaultCodePageMapsAsciiToItself()) return nullptr;
  PairTable table(std::size_t{0x100 - kFirstLead} * 0x100, u'\0');
  for (unsigned lead = kFirstLead; lead < 0x100; ++lead) AddPairsOf(lead, table);
  return std::make_shared<const DoubleBytePairs>(std::move(table));
}

}  // namespace

std::shared_ptr<const DoubleBytePairs> PairsOfDefaultCodePage() {
  if (platform::DefaultCodePageSize().MaxCharSize != 2) return nullptr;
  static platform::PerCodePage<std::shared_ptr<const DoubleBytePairs>> pairs;
  return pairs.Get(BuildPairs);
}

DoubleBytePairs::DoubleBytePairs(std::vector<char16_t> units) : units_(std::move(units)) {
  for (unsigned lead = kFirstLead; lead < 0x100; ++lead) {
    bool full = true;
    for (unsigned trail = kFirstTrail; trail < 0xFF && full; ++trail) {
      full = trail == 0x7F || units_[PairAt(lead, trail)] != u'\0';
    }
    if (full) fullLeads_[lead & 0x0FU] |= static_cast<std::uint8_t>(1U << ((lead >> 4U) - 8));
    everyLeadFull_ = everyLeadFull_ && (full || lead == kFirstLead || lead == 0xFF);
  }
}

const unsigned char* DoubleBytePairs::CheckFrom(const unsigned char* p, const unsigned char* stop,
                                                const unsigned char* end, unsigned avoided,
                                                bool& ascii) const {
  const char16_t* const units = units_.data();
  while (p < stop) {
    if (*p >= 0x80) {
      // A byte past ASCII at the last place leads no pair.
      if (end - p < 2 || p[1] == avoided || units[PairAt(p[0], p[1])] == u'\0') return nullptr;
      ascii = false;
      p += 2;
    } else if (stop - p >= 8) {
      // ASCII eight bytes a step, up to the next byte past it (the first in
      // memory is the lowest on the little-endian processors we build for).
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t high = word & 0x8080808080808080ULL;
      p += high == 0 ? 8 : std::countr_zero(high) / 8;
    } else {
      ++p;
    }
  }
  return p;
}

#ifdef TARNWICK_HAS_AVX2
namespace {

constexpr std::uint64_t kEvenBits = 0x5555555555555555ULL;

// The leads among the bytes past ASCII of a block (high), the first of which
// is a trail when firstIsTrail: a run of such bytes is pairs from its start,
// since a byte before it is ASCII or the trail of a pair, and no lead either way.
std::uint64_t LeadsOf(std::uint64_t high, bool firstIsTrail) {
  const std::uint64_t candidates = high & ~(firstIsTrail ? std::uint64_t{1} : 0);
  const std::uint64_t starts = candidates & ~(candidates << 1);
  // Adding a run's start clears the run: what stays is the runs that start at an odd place.
  const std::uint64_t fromEven = candidates & ~(candidates + (starts & kEvenBits));
  const std::uint64_t fromOdd = candidates & ~fromEven;
  return (fromEven & kEvenBits) | (fromOdd & ~kEvenBits);
}

// For 32 bytes, one bit each: a byte past ASCII; a byte no full lead may be
// followed by (below 0x40, 0x7F, 0xFF or avoided); and a byte that is no
// full lead.
struct Bits32 {
  std::uint32_t High;
  std::uint32_t BadTrail;
  std::uint32_t NotFullLead;
};

// Where every lead from 0x81 to 0xFE is full (GBK), a byte is no full lead
// when it is 0x80 or a bad trail past ASCII: two comparisons, where the rows
// of other code pages take a look-up by each half of the byte.
template <bool kEveryLeadFull>
TARNWICK_AVX2_TARGET inline Bits32 BitsAt(const unsigned char* p, __m256i avoided, __m256i rows) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i below40 = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(0x3F)), bytes);
  const __m256i unused = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(0x7F)),
                                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(-1)));
  const __m256i badTrail =
      _mm256_or_si256(_mm256_or_si256(unused, _mm256_cmpeq_epi8(bytes, avoided)), below40);
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  const auto badTrails = static_cast<std::uint32_t>(_mm256_movemask_epi8(badTrail));
  if constexpr (kEveryLeadFull) {
    const auto byte80 = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(-0x80))));
    return {high, badTrails, byte80 | (badTrails & high)};
  } else {
    // The row of the low four bits, and the bit of the high four within it (none below 8).
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i highNibbleBit =
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0,
                         0, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i row = _mm256_shuffle_epi8(rows, _mm256_and_si256(bytes, nibble));
    const __m256i bit =
        _mm256_shuffle_epi8(highNibbleBit, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    const __m256i notFull = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
    return {high, badTrails, static_cast<std::uint32_t>(_mm256_movemask_epi8(notFull))};
  }
}

// The check 64 bytes a step: a block whose every lead is full and whose
// every trail may follow one is known at once; any other is checked one
// character at a time, which tells for certain.
template <bool kEveryLeadFull>
TARNWICK_AVX2_TARGET DoubleBytePairs::Check CheckAvx2(const DoubleBytePairs& pairs,
                                                      const unsigned char* const begin,
                                                      const unsigned char* const end,
                                                      unsigned avoided) {
  const __m256i avoidedBytes = _mm256_set1_epi8(static_cast<char>(avoided));
  const __m256i rows = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.FullLeads().data())));
  bool ascii = true;
  bool firstIsTrail = false;  // the block's first byte ends a pair that the one before began
  const unsigned char* p = begin;
  for (; end - p >= 64; p += 64) {
    const Bits32 low = BitsAt<kEveryLeadFull>(p, avoidedBytes, rows);
    const Bits32 high = BitsAt<kEveryLeadFull>(p + 32, avoidedBytes, rows);
    const std::uint64_t bytesPast = low.High | std::uint64_t{high.High} << 32;
    if (bytesPast == 0 && !firstIsTrail) continue;
    const std::uint64_t leads = LeadsOf(bytesPast, firstIsTrail);
    const std::uint64_t trails = leads << 1 | (firstIsTrail ? std::uint64_t{1} : 0);
    const std::uint64_t notFullLeads = low.NotFullLead | std::uint64_t{high.NotFullLead} << 32;
    const std::uint64_t badTrails = low.BadTrail | std::uint64_t{high.BadTrail} << 32;
    if ((leads & notFullLeads) != 0 || (trails & badTrails) != 0) {
      // From the pair that the block's first byte ends, if it ends one.
      const unsigned char* const after =
          pairs.CheckFrom(firstIsTrail ? p - 1 : p, p + 64, end, avoided, ascii);
      if (after == nullptr) return {false, false};
      firstIsTrail = after != p + 64;
      continue;
    }
    ascii = ascii && bytesPast == 0;
    firstIsTrail = (leads >> 63) != 0;
  }
  if (pairs.CheckFrom(firstIsTrail ? p - 1 : p, end, end, avoided, ascii) == nullptr) {
    return {false, false};
  }
  return {true, ascii};
}

}  // namespace
#endif

DoubleBytePairs::Check DoubleBytePairs::CheckBytes(std::string_view bytes, unsigned avoided) const {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
#ifdef TARNWICK_HAS_AVX2
  if (platform::CurrentProcessorLevel() >= platform::ProcessorLevel::Avx2) {
    return everyLeadFull_ ? CheckAvx2<true>(*this, begin, end, avoided)
                          : CheckAvx2<false>(*this, begin, end, avoided);
  }
#endif
  bool ascii = true;
  if (CheckFrom(begin, end, end, avoided, ascii) == nullptr) return {false, false};
  return {true, ascii};
}

bool AppendDoubleByteText(std::string_view bytes, const DoubleBytePairs& pairs,
                          std::u16string& text) {
  // Never more units than bytes: one allocation, then no check of room.
  const std::size_t start = text.size();
  text.resize(start + bytes.size());
  char16_t* out = text.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    if (*p >= 0x80 && end - p < 2) return false;
    const char16_t unit = pairs.UnitAt(p);
    if (unit == u'\0' && *p >= 0x80) return false;
    *out++ = unit;
    p += *p < 0x80 ? 1 : 2;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

std::optional<std::u16string> DecodeDoubleByteText(std::string_view bytes) {
  const std::shared_ptr<const DoubleBytePairs> pairs = PairsOfDefaultCodePage();
  if (pairs == nullptr) return std::nullopt;
  std::u16string text;
  if (!AppendDoubleByteText(bytes, *pairs, text)) return std::nullopt;
  return text;
}

}  // namespace tarnwick
