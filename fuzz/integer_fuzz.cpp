// ReadInteger and ReadInt64 on arbitrary text. Property: both agree with the
// reference conversion, directly and through a document entry, and a number
// that converts prints back to text that converts to the same number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/integer_text.h"
#include "document/section_value_document.h"
#include "fuzz/fuzz_support.h"
#include "tests/reference/reference_rules.h"
#include "tests/support/document_reads.h"

namespace fz = tarnwick::fuzz;
namespace ref = tarnwick::reference;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Odd selectors read UTF-16 pairs, even ones one unit per byte.
  const std::u16string text =
      (data[0] & 1u) != 0 ? fz::UnitsOfPairs(bytes) : fz::UnitsOfBytes(bytes);

  const auto narrow = ref::ReferenceInteger(text, false);
  const auto wide = ref::ReferenceInteger(text, true);
  const auto actualNarrow = tarnwick::TextToInt32(text);
  const auto actualWide = tarnwick::TextToInt64(text);
  fz::Check(actualNarrow.has_value() == narrow.has_value(),
            "TextToInt32 accepts what the reference accepts");
  fz::Check(!narrow || *actualNarrow == *narrow, "TextToInt32 gives the reference's number");
  fz::Check(actualWide.has_value() == wide.has_value(),
            "TextToInt64 accepts what the reference accepts");
  fz::Check(!wide || *actualWide == *wide, "TextToInt64 gives the reference's number");

  // The document's reads take the stored value as it is, untrimmed.
  tarnwick::TSectionValueDocument document(u"");
  document.WriteString(u"s", u"k", text);
  fz::Check(
      document.ReadInteger(u"S", u"K", 4242) == static_cast<std::int32_t>(narrow.value_or(4242)),
      "ReadInteger gives the reference's number or the default");
  fz::Check(tarnwick::test::ReadInt64(document, u"S", u"K", -4242) == wide.value_or(-4242),
            "ReadInt64 gives the reference's number or the default");

  if (wide) {
    const std::u16string printed = tarnwick::Int64ToText(*wide);
    fz::Check(printed == ref::ReferenceDecimal(*wide), "Int64ToText prints plain decimal");
    fz::Check(tarnwick::TextToInt64(printed) == wide, "printed numbers read back");
  }
  return 0;
}
