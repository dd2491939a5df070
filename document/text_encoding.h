// The encodings a text file is read and written in.
#pragma once

namespace tarnwick {

enum class TextEncoding { DefaultCodePage, Utf8, Utf16LE, Utf16BE };

}  // namespace tarnwick
