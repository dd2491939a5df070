#include "document/double_byte_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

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
  const platform::CodePageSize codePage = platform::DefaultCodePageSize();
  if (codePage.MaxCharSize != 2) return nullptr;
  static std::string builtFor;
  static std::shared_ptr<const DoubleBytePairs> pairs;
  if (builtFor != codePage.Name) {
    pairs = BuildPairs();
    builtFor = codePage.Name;
  }
  return pairs;
}

DoubleBytePairs::Check DoubleBytePairs::CheckBytes(std::string_view bytes, unsigned avoided) const {
  if (bytes.empty()) return {true, true};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // A byte past ASCII at the last place leads no pair.
  const auto* const last = p + bytes.size() - 1;
  const char16_t* const units = units_.data();
  bool ascii = true;
  while (p < last) {
    if (*p >= 0x80) {
      if (p[1] == avoided || units[PairAt(p[0], p[1])] == u'\0') return {false, false};
      ascii = false;
      p += 2;
    } else if (last - p >= 8) {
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
  if (p == last && *p >= 0x80) return {false, false};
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
