// Plain models of the engine's rules, written straight from their statement
// and kept slow and simple, so that the suites and the fuzz targets can compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::reference {

// The document's integer syntax; wide selects the 64-bit decimal range.
std::optional<std::int64_t> ReferenceInteger(std::u16string_view text, bool wide);

// Plain decimal text of a value.
std::u16string ReferenceDecimal(std::int64_t value);

// Lines of decoded text: CR LF, CR or LF ends a line; no empty last line.
std::vector<std::u16string> ReferenceLines(std::u16string_view text);

// Strict UTF-8 as the Unicode standard defines well-formed; nothing on error.
std::optional<std::u16string> ReferenceUtf8(std::string_view bytes);

// Code units of UTF-16 bytes; an odd last byte is dropped.
std::u16string ReferenceUtf16(std::string_view bytes, bool bigEndian);

// Upper case of every code unit: a to z for ASCII, the platform's one-unit
// mapping for the rest.
std::u16string ReferenceUpper(std::u16string_view name);

struct ReferenceSection {
  std::u16string Name;
  std::vector<std::u16string> Entries;  // stored lines
};

// A document parsed from lines by the rules of section-value files.
struct ReferenceDocument {
  std::vector<ReferenceSection> Sections;

  static ReferenceDocument Parse(const std::vector<std::u16string>& lines);

  const ReferenceSection* Find(std::u16string_view section) const;
  ReferenceSection* Find(std::u16string_view section);

  // The value of the first entry whose name matches, if that entry has one.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view ident) const;

  // Sets the value of the first matching entry or appends section and entry.
  void Write(std::u16string_view section, std::u16string_view ident, std::u16string_view value);

  // The lines a save hands over: header, entries, one empty line per section.
  std::vector<std::u16string> Lines() const;
};

// The name of a stored line: the text before its first "=", or all of it.
std::u16string_view EntryName(std::u16string_view stored);

}  // namespace tarnwick::reference
