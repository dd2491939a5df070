// The document parser and its reads on raw bytes. Properties: sections,
// entries and every read agree with the reference parse of the same lines;
// a save of the loaded document is a fixed point (save, load, save gives the
// same bytes, and the reload holds the same sections and entries); a write
// lands on the first matching entry and reads back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "document/section_value_document.h"
#include "document/text_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "platform/test_seams.h"
#include "tests/reference/reference_rules.h"
#include "tests/support/document_reads.h"

namespace {

using tarnwick::TSectionValueDocument;
using tarnwick::TStrings;
namespace fz = tarnwick::fuzz;
namespace ref = tarnwick::reference;

std::vector<std::u16string> Copy(const tarnwick::TLines& lines) {
  std::vector<std::u16string> copy;
  for (std::size_t i = 0; i < lines.Count(); ++i) copy.emplace_back(lines[i]);
  return copy;
}

// Compares a document with the reference through every read.
void CheckAgainst(const TSectionValueDocument& document, const ref::ReferenceDocument& reference) {
  TStrings names;
  document.ReadSections(names);
  fz::Check(names.size() == reference.Sections.size(), "as many sections as the reference");
  TStrings entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& expected = reference.Sections[i];
    fz::Check(names[i] == expected.Name, "section names and their order match the reference");
    document.ReadSectionValues(expected.Name, entries);
    fz::Check(entries == expected.Entries, "stored lines match the reference");
    for (const auto& stored : expected.Entries) {
      const std::u16string_view ident = ref::EntryName(stored);
      const auto value = reference.Value(expected.Name, ident);
      fz::Check(document.ReadString(expected.Name, ident, u"\u0001default") ==
                    value.value_or(u"\u0001default"),
                "ReadString gives the first matching entry's value");
      const auto wide = value ? ref::ReferenceInteger(*value, true) : std::nullopt;
      const auto narrow = value ? ref::ReferenceInteger(*value, false) : std::nullopt;
      fz::Check(tarnwick::test::ReadInt64(document, expected.Name, ident, INT64_MIN + 7) ==
                    wide.value_or(INT64_MIN + 7),
                "ReadInt64 converts as the reference");
      fz::Check(document.ReadInteger(expected.Name, ident, -77) ==
                    static_cast<std::int32_t>(narrow.value_or(-77)),
                "ReadInteger converts as the reference");
    }
  }
  fz::Check(Copy(tarnwick::test::SavedLines(document)) == reference.Lines(),
            "the lines to save match the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  tarnwick::platform::SetDefaultCodePageForTesting(fz::CodePageFor(data[0]));

  const auto input = fz::ScratchFolder() / "document.txt";
  fz::WriteBytes(input, bytes);
  std::vector<std::u16string> lines;
  try {
    lines = Copy(tarnwick::LoadFromFile(fz::Text(input), std::nullopt));
  } catch (const tarnwick::DecodingError&) {
    bool refused = false;
    try {
      TSectionValueDocument failing(fz::Text(input));
    } catch (const tarnwick::DecodingError&) {
      refused = true;
    }
    fz::Check(refused, "Create passes the loader's decoding error on");
    return 0;
  }
  const auto reference = ref::ReferenceDocument::Parse(lines);
  const std::string before = fz::ReadBytes(input);
  {
    TSectionValueDocument document(fz::Text(input));
    CheckAgainst(document, reference);

    // Saving normalises once; after that a save changes nothing.
    document.UpdateFile();
    const std::string first = fz::ReadBytes(input);
    TSectionValueDocument reloaded(fz::Text(input));
    CheckAgainst(reloaded, reference);
    reloaded.UpdateFile();
    fz::Check(fz::ReadBytes(input) == first, "a loaded and saved document saves to the same bytes");
  }
  fz::WriteBytes(input, before);

  // A write of each section's first entry lands on it and reads back.
  TSectionValueDocument document(fz::Text(input));
  auto expected = reference;
  std::int64_t value = INT64_MIN;
  for (const auto& section : reference.Sections) {
    if (section.Entries.empty()) continue;
    const std::u16string ident = ref::ReferenceUpper(ref::EntryName(section.Entries.front()));
    document.WriteInt64(ref::ReferenceUpper(section.Name), ident, value);
    expected.Write(ref::ReferenceUpper(section.Name), ident, ref::ReferenceDecimal(value));
    value = value / 3 + 12345;
  }
  document.WriteInt64(u"\u00E9new", u"key", 0);
  expected.Write(u"\u00E9new", u"key", u"0");
  CheckAgainst(document, expected);
  return 0;
}
