// Text of a double-byte default code page (GBK, Big5, ...) decoded through a
// table of its two-byte characters. The table is built once per code page
// from the platform's own conversion, which decodes such text a byte pair at
// a time many times slower.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnwick {

// The two-byte characters of one code page: the code unit of each pair of a
// lead byte (0x80 or past) and a trail byte.
class DoubleBytePairs {
 public:
  // Takes the unit of each pair at its PairAt, 0 where a pair is no character.
  explicit DoubleBytePairs(std::vector<char16_t> units);

  static std::size_t PairAt(unsigned lead, unsigned trail) { return (lead - 0x80) * 0x100 + trail; }

  // The code unit of the character at p: the byte itself below 0x80, else
  // the pair's (0 when it is none) of p[0] and p[1], which must be there.
  char16_t UnitAt(const unsigned char* p) const {
    return *p < 0x80 ? char16_t{*p} : units_[PairAt(p[0], p[1])];
  }

  // True when bytes of ASCII and pairs of the table are text, unit for unit.
  // Inline and without a call per unit: the merge compares a name once a line.
  // The text's units may be bytes, each the unit of its own value.
  template <typename Unit>
  bool Spell(std::string_view bytes, std::basic_string_view<Unit> text) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const char16_t* const units = units_.data();
    // Twice as many bytes as units: every unit must be a pair (a name of
    // CJK characters), one step each.
    if (bytes.size() == 2 * text.size()) {
      for (const auto textUnit : text) {
        const auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(textUnit));
        if (p[0] < 0x80 || units[PairAt(p[0], p[1])] != unit) return false;
        p += 2;
      }
      return true;
    }
    // A unit takes one byte or two.
    if (text.size() > bytes.size() || bytes.size() > 2 * text.size()) return false;
    const auto* const end = p + bytes.size();
    for (const auto textUnit : text) {
      const auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(textUnit));
      if (p == end) return false;
      if (*p < 0x80) {
        if (*p != unit) return false;
        ++p;
      } else {
        if (end - p < 2 || units[PairAt(p[0], p[1])] != unit) return false;
        p += 2;
      }
    }
    return p == end;
  }

  // What one check of bytes tells: whether each byte past ASCII leads a pair
  // of the table that does not end in the trail byte `avoided`, and whether
  // no byte is past ASCII.
  struct Check {
    bool Known;
    bool Ascii;
  };
  Check CheckBytes(std::string_view bytes, unsigned avoided) const;

  // The check one character at a time, from p, which starts one, up to stop:
  // where the last character that starts before stop ends (stop, or stop + 1
  // after a pair), or null when a byte past ASCII leads no pair of the table
  // or one that ends in `avoided`. Reads nothing at end or past it. Clears
  // ascii at a pair.
  const unsigned char* CheckFrom(const unsigned char* p, const unsigned char* stop,
                                 const unsigned char* end, unsigned avoided, bool& ascii) const;

  // The leads that every trail byte from 0x40 to 0xFE but 0x7F continues to a
  // character, as rows by a lead's low four bits: bit h - 8 of row l stands
  // for the lead 16 h + l. A block check takes them in one look each.
  using LeadRows = std::array<std::uint8_t, 16>;
  const LeadRows& FullLeads() const { return fullLeads_; }

 private:
  std::vector<char16_t> units_;
  LeadRows fullLeads_{};
  // Whether every byte from 0x81 to 0xFE is such a lead, as in GBK: a block
  // is then checked by its bytes alone.
  bool everyLeadFull_ = true;
};

// The pairs of the default code page, built when first asked for; null for a
// code page that is not double-byte and ASCII-compatible.
std::shared_ptr<const DoubleBytePairs> PairsOfDefaultCodePage();

// The text that the platform's conversion gives for bytes of ASCII and
// two-byte characters of the default code page; nothing when the code page
// is not double-byte or a byte past ASCII starts no such character, which
// leaves the text and its substitutes to the platform.
std::optional<std::u16string> DecodeDoubleByteText(std::string_view bytes);

// The same through pairs at hand, appended to text; false, with text
// unspecified, when a byte past ASCII starts no pair of them.
bool AppendDoubleByteText(std::string_view bytes, const DoubleBytePairs& pairs,
                          std::u16string& text);

}  // namespace tarnwick
