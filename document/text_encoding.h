// The encodings a text file is read and written in.
#pragma once

namespace tarnwick {

enum class TextEncoding { DefaultCodePage, Utf8, Utf16LE, Utf16BE };

// Whether an encoding takes two bytes a code unit.
constexpr bool IsUtf16(TextEncoding encoding) {
  return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

}  // namespace tarnwick
