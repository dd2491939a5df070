/*
 * Carries the command line's text to standard output and standard error, and takes in standard
 * input as undecoded bytes. On Windows each write first finds out whether the stream is a console:
 * if so the text goes there as UTF-16, else it is encoded and sent through the C stream, which is
 * the one path on POSIX. Reading goes straight to the system in blocks of 65536 bytes, past the C
 * library's buffering. No state is kept between calls.
 */
#include "app/cli/console.h"

#include <array>
#include <cstdio>

#include "base/utf8_sequence.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace tarnwick {

namespace {

std::FILE* FileOf(Stream stream) { return stream == Stream::Out ? stdout : stderr; }

void WriteBytes(Stream stream, std::u16string_view text) {
  std::FILE* file = FileOf(stream);
  const std::string bytes = platform::OutputBytes(text);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
}

#ifdef _WIN32
HANDLE HandleOf(Stream stream) {
  return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, so its success is the test; the mode itself is not
  // used.
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetConsoleMode(handle, &mode) != FALSE;
}
#endif

}  // namespace

#ifdef _WIN32
void WriteText(Stream stream, std::u16string_view text) {
  const HANDLE handle = HandleOf(stream);
  if (!IsConsole(handle)) {
    // The C stream is in text mode: it writes each LF as CR LF itself.
    WriteBytes(stream, text);
    return;
  }
  std::wstring wide;
  wide.reserve(text.size());
  for (const char16_t unit : text) {
    if (unit == u'\n') wide += L'\r';
    wide += static_cast<wchar_t>(unit);
  }
  // In pieces, since a console takes only so much in one call; never between
  // the two halves of a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t end = std::min(wide.size(), at + kPiece);
    // With a low surrogate at index 8192, the first piece ends at 8191 and the whole pair opens
    // the next one.
    if (end < wide.size() && utf8::IsLowSurrogate(static_cast<char16_t>(wide[end]))) --end;
    DWORD written = 0;
    WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(end - at), &written, nullptr);
    at = end;
  }
}

bool IsTerminal(Stream stream) { return IsConsole(HandleOf(stream)); }

platform::ErrorCode ReadStandardInput(std::string& bytes) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr) return ERROR_INVALID_HANDLE;
  std::array<char, std::size_t{1} << 16> buffer;
  for (;;) {
    DWORD read = 0;
    if (ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) ==
        FALSE) {
      const DWORD error = GetLastError();
      // A pipe whose writer has closed its end reports a broken pipe, which here is the normal end
      // of input.
      return error == ERROR_BROKEN_PIPE ? 0 : error;
    }
    if (read == 0) return 0;
    // Blocks are appended, so on a later error the bytes read so far stay in the caller's string.
    bytes.append(buffer.data(), read);
  }
}
#else
void WriteText(Stream stream, std::u16string_view text) { WriteBytes(stream, text); }

bool IsTerminal(Stream stream) { return isatty(stream == Stream::Out ? 1 : 2) == 1; }

platform::ErrorCode ReadStandardInput(std::string& bytes) {
  std::array<char, std::size_t{1} << 16> buffer;
  for (;;) {
    const ssize_t read = ::read(0, buffer.data(), buffer.size());
    // A signal that arrives before any data interrupts the call without ending the input, so it is
    // tried again.
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return static_cast<platform::ErrorCode>(errno);
    if (read == 0) return 0;
    bytes.append(buffer.data(), static_cast<std::size_t>(read));
  }
}
#endif

void WriteLine(Stream stream, std::u16string_view text) {
  WriteText(stream, std::u16string(text) + u"\n");
}

}  // namespace tarnwick
