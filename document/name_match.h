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

// True when both names are equal once upper-cased.
bool NamesMatch(std::u16string_view a, std::u16string_view b);
bool NamesMatch(std::u16string_view a, const KeyText& b);
bool NamesMatch(const KeyText& a, const KeyText& b);

// A hash that is equal for matching names.
std::uint32_t NameHash(std::u16string_view name);
std::uint32_t NameHash(const KeyText& name);

// True when two (section, key) pairs name one entry of a document: both
// names match.
bool SameEntry(std::u16string_view sectionA, const KeyText& identA, std::u16string_view sectionB,
               const KeyText& identB);

// A hash that is equal for pairs that name one entry: the section's NameHash
// in the high 32 bits, the ident's in the low ones. A caller that writes many
// entries of one section hashes its name once (EntryHashFrom); the document
// takes the halves apart again where it looks the names up.
std::uint64_t EntryHash(std::u16string_view section, std::u16string_view ident);
inline std::uint64_t EntryHashFrom(std::uint32_t sectionHash, std::uint32_t identHash) {
  return (std::uint64_t{sectionHash} << 32U) | identHash;
}
inline std::uint32_t SectionHashOf(std::uint64_t entryHash) {
  return static_cast<std::uint32_t>(entryHash >> 32U);
}
inline std::uint32_t IdentHashOf(std::uint64_t entryHash) {
  return static_cast<std::uint32_t>(entryHash);
}

}  // namespace tarnwick
