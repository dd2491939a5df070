/*
 * Decodes bytes, splits text into lines, parses lines into sections and entries, and converts
 * integers to and from text. Decoded text goes through ReferenceLines to ReferenceDocument::Parse;
 * Find, Value and Write then work on the parsed sections, and Lines turns them back into lines.
 * Names are compared through ReferenceUpper on both sides, so the stored spelling survives and the
 * first match wins. The integer and UTF-8 readers give nothing on bad input rather than a partial
 * value.
 */
#include "tests/reference/reference_rules.h"

#include <utility>

#include "platform/platform.h"

namespace tarnwick::reference {

namespace {

int HexDigit(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  return -1;
}

// Control characters, NUL and tab among them, count as blank along with the space; U+00A0 does
// not.
bool IsTrimmed(char16_t unit) { return unit <= 0x20; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Hexadecimal digits as 32-bit two's complement: at most eight significant ones.
std::optional<std::int64_t> HexValue(std::u16string_view digits, bool negative) {
  std::uint32_t bits = 0;
  for (const char16_t unit : digits) {
    const int digit = HexDigit(unit);
    // The test comes before the shift: a value above 0x0FFFFFFF already fills eight digits, and a
    // ninth would push bits out. Leading zeros leave bits at 0, so 0000000001 passes.
    if (digit < 0 || bits > 0x0FFFFFFFU) return std::nullopt;
    bits = bits * 16U + static_cast<std::uint32_t>(digit);
  }
  // Unsigned negation wraps, and the 32-bit cast then extends the sign: FFFFFFFF gives -1, and the
  // same digits behind a minus give 1.
  if (negative) bits = 0U - bits;
  return static_cast<std::int32_t>(bits);
}

// Decimal digits within the signed range of 2^bits.
std::optional<std::int64_t> DecimalValue(std::u16string_view digits, bool negative, int bits) {
  // The magnitude may reach 2^63 (the smallest value's), which 64 unsigned bits hold.
  const std::uint64_t limit = std::uint64_t{1} << (bits - 1);
  std::uint64_t magnitude = 0;
  for (const char16_t unit : digits) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    // Refusing here keeps the multiplication from wrapping. For 32 bits the limit is 2147483648,
    // so the prefix 214748364 may take one more digit: 8 reaches the limit, 9 is refused below.
    if (magnitude > limit / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(unit - u'0');
    if (magnitude > limit) return std::nullopt;
  }
  // The limit itself exists only as a negative value: -2147483648 passes, 2147483648 does not.
  if (!negative && magnitude == limit) return std::nullopt;
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

}  // namespace

std::optional<std::int64_t> ReferenceInteger(std::u16string_view text, bool wide) {
  text = text.substr(0, text.find(u'\0'));
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  bool hex = false;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Text that stops after its spaces, sign or prefix has no digits, and the loops would otherwise
  // turn it into 0.
  if (i == text.size()) return std::nullopt;
  const std::u16string_view digits = text.substr(i);
  // Hexadecimal ignores wide: $FFFFFFFF is -1 either way.
  return hex ? HexValue(digits, negative) : DecimalValue(digits, negative, wide ? 64 : 32);
}

std::u16string ReferenceDecimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

std::vector<std::u16string> ReferenceLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.emplace_back(text.substr(i, end - i));
    i = end;
    // CR and a following LF go in one pass and make a single break. LF CR is two breaks, so
    // "a\n\rb" gives a, an empty line and b.
    if (i < text.size() && text[i] == u'\r') ++i;
    if (i < text.size() && text[i] == u'\n') ++i;
  }
  return lines;
}

namespace {

// Table 3-7 of the Unicode standard: how long the well-formed sequence that
// a lead byte starts is (0 for a byte that starts none), and the range of
// its second byte.
struct SequenceShape {
  std::size_t Length = 0;
  unsigned Low = 0x80;
  unsigned High = 0xBF;
};

// The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED, and code
// points above U+10FFFF after F4.
SequenceShape ShapeOf(unsigned lead) {
  SequenceShape shape;
  if (lead >= 0xC2 && lead <= 0xDF) {
    shape.Length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    shape.Length = 3;
    if (lead == 0xE0) shape.Low = 0xA0;
    if (lead == 0xED) shape.High = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    shape.Length = 4;
    if (lead == 0xF0) shape.Low = 0x90;
    if (lead == 0xF4) shape.High = 0x8F;
  }
  return shape;
}

// U+1F600 leaves 0xF600 after the subtraction; its upper bits 0x3D and lower ten bits 0x200 give
// D83D DE00.
void AppendCodePoint(unsigned code, std::u16string& text) {
  if (code >= 0x10000) {
    code -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(code));
  }
}

}  // namespace

std::optional<std::u16string> ReferenceUtf8(std::string_view bytes) {
  std::u16string text;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < bytes.size()) {
    const unsigned lead = at(i);
    if (lead < 0x80) {
      text.push_back(static_cast<char16_t>(lead));
      ++i;
      continue;
    }
    const SequenceShape shape = ShapeOf(lead);
    const std::size_t length = shape.Length;
    // A sequence cut off by the end must fail here, before the checks below read past the bytes.
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    if (at(i + 1) < shape.Low || at(i + 1) > shape.High) return std::nullopt;
    for (std::size_t k = 2; k < length; ++k) {
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return std::nullopt;
    }
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // starts as 2, grows to 0x82 and ends as 0x20AC.
    unsigned code = lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (at(i + k) & 0x3FU);
    AppendCodePoint(code, text);
    i += length;
  }
  return text;
}

std::u16string ReferenceUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(
        static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return text;
}

// One unit in gives one unit out, so a name keeps its length, and the halves of a surrogate pair
// are mapped separately.
std::u16string ReferenceUpper(std::u16string_view name) {
  std::u16string upper;
  for (const char16_t unit : name) {
    const bool asciiLower = unit >= u'a' && unit <= u'z';
    upper.push_back(asciiLower    ? static_cast<char16_t>(unit - u'a' + u'A')
                    : unit < 0x80 ? unit
                                  : platform::UpperCaseUnit(unit));
  }
  return upper;
}

std::u16string_view EntryName(std::u16string_view stored) {
  return stored.substr(0, stored.find(u'='));
}

ReferenceDocument ReferenceDocument::Parse(const std::vector<std::u16string>& lines) {
  ReferenceDocument document;
  ReferenceSection* current = nullptr;
  bool repeated = false;
  for (const auto& raw : lines) {
    const std::u16string_view line = Trim(raw);
    if (line.empty() || line.front() == u';') continue;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      const std::u16string_view name = Trim(line.substr(1, line.size() - 2));
      // The first section of a name wins: under a second [s] after [S], entries are skipped until
      // the next header. current points into Sections, which push_back may move, so it is taken
      // anew after each one.
      current = document.Find(name);
      repeated = current != nullptr;
      if (current == nullptr) {
        document.Sections.push_back({std::u16string(name), {}});
        current = &document.Sections.back();
      }
      continue;
    }
    if (current == nullptr || repeated) continue;
    const auto equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
      current->Entries.emplace_back(line);
      continue;
    }
    // Only the first "=" splits, and the blanks around it go: "a = 1=2" is stored as "a=1=2".
    std::u16string_view name = line.substr(0, equals);
    std::u16string_view value = line.substr(equals + 1);
    while (!name.empty() && IsTrimmed(name.back())) name.remove_suffix(1);
    while (!value.empty() && IsTrimmed(value.front())) value.remove_prefix(1);
    current->Entries.push_back(std::u16string(name) + u"=" + std::u16string(value));
  }
  return document;
}

const ReferenceSection* ReferenceDocument::Find(std::u16string_view section) const {
  const std::u16string wanted = ReferenceUpper(section);
  for (const auto& candidate : Sections) {
    if (ReferenceUpper(candidate.Name) == wanted) return &candidate;
  }
  return nullptr;
}

ReferenceSection* ReferenceDocument::Find(std::u16string_view section) {
  return const_cast<ReferenceSection*>(std::as_const(*this).Find(section));
}

std::optional<std::u16string> ReferenceDocument::Value(std::u16string_view section,
                                                       std::u16string_view ident) const {
  const ReferenceSection* found = Find(section);
  if (found == nullptr) return std::nullopt;
  const std::u16string wanted = ReferenceUpper(ident);
  for (const auto& stored : found->Entries) {
    if (ReferenceUpper(EntryName(stored)) != wanted) continue;
    const auto equals = stored.find(u'=');
    // The first match settles the search even without a value: with "a" stored ahead of "a=5", the
    // answer is nothing. An entry "a=" gives an empty value instead.
    if (equals == std::u16string::npos) return std::nullopt;
    return stored.substr(equals + 1);
  }
  return std::nullopt;
}

void ReferenceDocument::Write(std::u16string_view section, std::u16string_view ident,
                              std::u16string_view value) {
  ReferenceSection* found = Find(section);
  if (found == nullptr) {
    Sections.push_back({std::u16string(section), {}});
    found = &Sections.back();
  }
  const std::u16string wanted = ReferenceUpper(ident);
  for (auto& stored : found->Entries) {
    if (ReferenceUpper(EntryName(stored)) != wanted) continue;
    // Only the value changes: writing 5 to X over "x=12" leaves "x=5", and an entry without "="
    // gains one. The right side is complete before stored, which EntryName views, is overwritten.
    stored = std::u16string(EntryName(stored)) + u"=" + std::u16string(value);
    return;
  }
  found->Entries.push_back(std::u16string(ident) + u"=" + std::u16string(value));
}

std::vector<std::u16string> ReferenceDocument::Lines() const {
  std::vector<std::u16string> lines;
  for (const auto& section : Sections) {
    lines.push_back(u"[" + section.Name + u"]");
    lines.insert(lines.end(), section.Entries.begin(), section.Entries.end());
    // The last section gets its empty line too; Parse skips these lines when it reads them back.
    lines.emplace_back();
  }
  return lines;
}

}  // namespace tarnwick::reference
