#include "document/double_byte_text.h"

#include <cstddef>
#include <memory>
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

std::size_t PairAt(unsigned lead, unsigned trail) { return (lead - kFirstLead) * 0x100 + trail; }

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
    if (character) table[PairAt(lead, kFirstTrail + i)] = unit[0];
  }
}

std::shared_ptr<const PairTable> BuildPairs() {
  if (!platform::DefaultCodePageMapsAsciiToItself()) return nullptr;
  auto table = std::make_shared<PairTable>(std::size_t{0x100 - kFirstLead} * 0x100, u'\0');
  for (unsigned lead = kFirstLead; lead < 0x100; ++lead) AddPairsOf(lead, *table);
  return table;
}

// The table of the default code page, built when first asked for; null for a
// code page that is not double-byte and ASCII-compatible.
std::shared_ptr<const PairTable> PairsOfDefaultCodePage() {
  const platform::CodePageSize codePage = platform::DefaultCodePageSize();
  if (codePage.MaxCharSize != 2) return nullptr;
  static std::string builtFor;
  static std::shared_ptr<const PairTable> pairs;
  if (builtFor != codePage.Name) {
    pairs = BuildPairs();
    builtFor = codePage.Name;
  }
  return pairs;
}

}  // namespace

std::optional<std::u16string> DecodeDoubleByteText(std::string_view bytes) {
  const std::shared_ptr<const PairTable> pairs = PairsOfDefaultCodePage();
  if (pairs == nullptr) return std::nullopt;
  const PairTable& table = *pairs;
  std::u16string text(bytes.size(), u'\0');
  char16_t* out = text.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      *out++ = *p++;
      continue;
    }
    if (end - p < 2) return std::nullopt;
    const char16_t unit = table[PairAt(p[0], p[1])];
    if (unit == u'\0') return std::nullopt;
    *out++ = unit;
    p += 2;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace tarnwick
