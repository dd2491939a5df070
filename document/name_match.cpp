#include "document/name_match.h"

#include <array>
#include <cstddef>
#include <type_traits>

#include "base/ascii_case.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

constexpr std::size_t kUnitCount = 0x10000;

// The upper case of every code unit, taken once from the system.
struct UpperTable {
  UpperTable() {
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
      Units[unit] = platform::UpperCaseUnit(static_cast<char16_t>(unit));
    }
    for (std::size_t byte = 0; byte < Bytes.size(); ++byte) {
      Bytes[byte] = Upper(static_cast<char16_t>(byte));
    }
  }
  // ASCII letters match by a to z alone, whatever the system's table says.
  char16_t Upper(char16_t unit) const { return unit < 0x80 ? AsciiUpper(unit) : Units[unit]; }

  std::array<char16_t, kUnitCount> Units{};
  // The upper case of the units a key name held one byte a unit can hold,
  // ASCII's by a to z: such names hash by one look-up a unit.
  std::array<char16_t, 0x100> Bytes{};
};

// The function-local static makes the first use thread-safe.
const UpperTable& Table() {
  static const UpperTable table;
  return table;
}

// Names of either form, one byte or two a unit, match unit by unit.
template <typename A, typename B>
bool UnitsMatch(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t unitA = UnitOf(a[i]);
    const char16_t unitB = UnitOf(b[i]);
    if (unitA != unitB && UpperUnit(unitA) != UpperUnit(unitB)) return false;
  }
  return true;
}

template <typename Unit>
std::uint32_t UnitsHash(std::basic_string_view<Unit> name) {
  // FNV-1a over the upper-cased units, then a finaliser so the low bits that
  // pick a slot depend on every unit.
  std::uint32_t hash = 2166136261U;
  if constexpr (std::is_same_v<Unit, char>) {
    const std::array<char16_t, 0x100>& bytes = Table().Bytes;
    for (const char each : name)
      hash = (hash ^ bytes[static_cast<unsigned char>(each)]) * 16777619U;
  } else {
    const UpperTable& table = Table();
    for (const Unit each : name) hash = (hash ^ table.Upper(UnitOf(each))) * 16777619U;
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6BU;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35U;
  hash ^= hash >> 16;
  return hash;
}

}  // namespace

char16_t UpperUnit(char16_t unit) { return Table().Upper(unit); }

bool NamesMatch(std::u16string_view a, std::u16string_view b) { return UnitsMatch(a, b); }

bool NamesMatch(std::u16string_view a, const KeyText& b) {
  return b.Visit([a](auto units) { return UnitsMatch(a, units); });
}

bool NamesMatch(const KeyText& a, const KeyText& b) {
  return a.Visit([&b](auto unitsA) {
    return b.Visit([unitsA](auto unitsB) { return UnitsMatch(unitsA, unitsB); });
  });
}

std::uint32_t NameHash(std::u16string_view name) { return UnitsHash(name); }

std::uint32_t NameHash(const KeyText& name) {
  return name.Visit([](auto units) { return UnitsHash(units); });
}

bool SameEntry(std::u16string_view sectionA, const KeyText& identA, std::u16string_view sectionB,
               const KeyText& identB) {
  return NamesMatch(sectionA, sectionB) && NamesMatch(identA, identB);
}

std::uint64_t EntryHash(std::u16string_view section, std::u16string_view ident) {
  return EntryHashFrom(NameHash(section), NameHash(ident));
}

}  // namespace tarnwick
