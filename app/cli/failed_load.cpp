/*
 * Turns a caught merge failure into a report of the file that could not be loaded, as a text line
 * or as JSON. FailedLoadOf sorts the failure by its type, settles which file it concerns and, for
 * a decoding failure, reads that file again to find the bad bytes. Both output functions work from
 * its result alone, and the place is left out when it could not be found.
 */
#include "app/cli/failed_load.h"

#include "app/cli/json_writer.h"
#include "app/cli/messages.h"
#include "app/cli/number_text.h"
#include "base/failure.h"
#include "document/text_file.h"

namespace tarnwick {

namespace {

bool IsLoadFailure(const std::exception_ptr& failure) {
  return FailureIs<OpenError>(failure) || FailureIs<ReadError>(failure) ||
         FailureIs<DecodingError>(failure);
}

// The file's bytes read again; none when they cannot be read any more.
std::optional<DecodingFault> FaultIn(const std::u16string& file) {
  try {
    // The bytes are a temporary that lives until the end of this statement, long enough for the
    // view the search runs over.
    return FindDecodingFault(ReadFileBytes(file).View());
  } catch (const Failure&) {
    // The file may be gone or locked by now; the report then names it without a place, rather than
    // failing in turn.
    return std::nullopt;
  }
}

// Bytes as upper-case hexadecimal pairs, one blank between them.
std::u16string Hex(std::string_view bytes) {
  constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
  std::u16string text;
  for (const char c : bytes) {
    // Where char is signed, the byte E0 would be negative and index far outside the digits. As
    // unsigned it gives 14 and 0, thus "E0".
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text += u' ';
    text += kDigits[byte >> 4U];
    text += kDigits[byte & 0xFU];
  }
  return text;
}

// These names are fixed words for scripts and so are not translated, unlike the sentences of
// FailedLoadText.
std::u16string_view ReasonName(DecodingFaultKind kind) {
  return kind == DecodingFaultKind::IllFormedUtf8 ? u"ill-formed-utf-8"
                                                  : u"lone-byte-after-utf-16-mark";
}

}  // namespace

std::optional<FailedLoad> FailedLoadOf(const std::exception_ptr& failure,
                                       const std::u16string* reading,
                                       const std::u16string& outputPath) {
  // The null test must come first: IsLoadFailure rethrows the failure, and rethrowing a null
  // exception_ptr is undefined.
  if (!failure || !IsLoadFailure(failure)) return std::nullopt;
  FailedLoad load{reading != nullptr ? *reading : outputPath, std::nullopt};
  if (FailureIs<DecodingError>(failure)) load.Fault = FaultIn(load.File);
  return load;
}

std::u16string FailedLoadText(const FailedLoad& load) {
  if (!load.Fault) return Format(Tr("In file \"%s\""), {load.File});
  const DecodingFault& fault = *load.Fault;
  const char* pattern =
      fault.Kind == DecodingFaultKind::IllFormedUtf8
          ? N_("In file \"%1$s\", line %2$s, byte offset %3$s: ill-formed UTF-8 sequence %4$s")
          : N_("In file \"%1$s\", line %2$s, byte offset %3$s: lone byte after the UTF-16 mark "
               "%4$s");
  // The arguments are numbered in the patterns, so a translation may put them in another order;
  // both patterns must take the same four.
  return Format(Tr(pattern), {load.File, Number(fault.Line), Number(fault.Byte), Hex(fault.Bytes)});
}

std::u16string FailureJson(std::u16string_view message, const std::optional<FailedLoad>& load) {
  JsonWriter json;
  json.BeginObject();
  json.Key(u"error");
  json.String(message);
  if (load) {
    json.Key(u"file");
    json.String(load->File);
    if (load->Fault) {
      json.Key(u"line");
      json.Integer(static_cast<std::int64_t>(load->Fault->Line));
      json.Key(u"byte");
      json.Integer(static_cast<std::int64_t>(load->Fault->Byte));
      json.Key(u"bytes");
      json.String(Hex(load->Fault->Bytes));
      json.Key(u"reason");
      json.String(ReasonName(load->Fault->Kind));
    }
  }
  json.EndObject();
  return json.Text();
}

}  // namespace tarnwick
