// The command line's standard streams: text out as the system's console or a
// file expects it, a check for a terminal, and all of standard input.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tarnwick {

enum class Stream { Out, Err };

// Writes text as it is and flushes it: through the console as UTF-16 when the
// stream is one (each LF as CR LF), else as platform::OutputBytes gives it
// (the locale's character set on POSIX, UTF-8 on Windows).
void WriteText(Stream stream, std::u16string_view text);

// Writes text and a line end.
void WriteLine(Stream stream, std::u16string_view text);

// True when the stream is a terminal (a console on Windows).
bool IsTerminal(Stream stream);

// Reads standard input to its end; 0 or the system's error code.
platform::ErrorCode ReadStandardInput(std::string& bytes);

}  // namespace tarnwick
