// A plain model of a text file's bytes: which mark picks which encoding,
// what fails to decode, where lines end, and the bytes a save writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::reference {

enum class Encoding { DefaultCodePage, Utf8, Utf16LE, Utf16BE };

struct LoadedText {
  Encoding Used = Encoding::DefaultCodePage;
  std::vector<std::u16string> Lines;
};

// The lines of a file's bytes and the encoding its mark chose, or nothing
// when bytes follow the mark and decode to no code unit at all.
std::optional<LoadedText> ReferenceLoad(std::string_view bytes);

// The bytes of a save: the encoding's mark (the default code page has one
// only when it is UTF-8), then every line followed by CR LF. Text that the
// default code page cannot represent is saved in UTF-8 instead.
std::string ReferenceSave(const std::vector<std::u16string>& lines, Encoding encoding);

// UTF-8 of text; an unpaired surrogate becomes U+FFFD.
std::string ReferenceUtf8Bytes(std::u16string_view text);

}  // namespace tarnwick::reference
