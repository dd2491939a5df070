// Name matching of section-value documents: code unit by code unit, by the
// Unicode upper case of each unit taken by itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/key_text.h"

namespace tarnwick {

// The upper case of one code unit, from a table filled once from the system.
char16_t UpperUnit(char16_t unit);

// The name with every code unit upper-cased.
std::u16string UpperName(std::u16string_view name);

// True when both names are equal once upper-cased.
bool NamesMatch(std::u16string_view a, std::u16string_view b);
bool NamesMatch(std::u16string_view a, const KeyText& b);
bool NamesMatch(const KeyText& a, const KeyText& b);

// A hash that is equal for matching names.
std::uint32_t NameHash(std::u16string_view name);
std::uint32_t NameHash(const KeyText& name);

// True when two (section, key) pairs name one entry of a document: both
// names match.
bool SameEntry(std::u16string_view sectionA, std::u16string_view identA,
               std::u16string_view sectionB, std::u16string_view identB);
bool SameEntry(std::u16string_view sectionA, const KeyText& identA, std::u16string_view sectionB,
               const KeyText& identB);

// A hash that is equal for pairs that name one entry: the section's NameHash
// in the high 32 bits, the ident's in the low ones.
std::uint64_t EntryHash(std::u16string_view section, std::u16string_view ident);

}  // namespace tarnwick
