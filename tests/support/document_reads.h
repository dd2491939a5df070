// Reads of a section-value document that the suites, the fuzz targets and the
// benchmarks make, built on its operations alone. (Header-only: the support
// library links the platform layer alone, and a program that reads documents
// links the document library itself.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/integer_text.h"
#include "document/section_value_document.h"
#include "document/text_file.h"

namespace tarnwick::test {

// ReadString converted by TextToInt64, or def when it does not convert.
inline std::int64_t ReadInt64(const TSectionValueDocument& document, std::u16string_view section,
                              std::u16string_view ident, std::int64_t def) {
  return TextToInt64(document.ReadString(section, ident, u"")).value_or(def);
}

// The lines UpdateFile saves: for every section its header, the stored line
// of each of its entries and an empty line.
inline TLines SavedLines(const TSectionValueDocument& document) {
  TLines lines;
  TStrings sections;
  TStrings entries;
  document.ReadSections(sections);
  for (const std::u16string& section : sections) {
    lines.Add(u"[" + section + u"]");
    document.ReadSectionValues(section, entries);
    for (const std::u16string& entry : entries) lines.Add(entry);
    lines.Add(u"");
  }
  return lines;
}

}  // namespace tarnwick::test
