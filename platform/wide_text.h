// Engine text at the Win32 edge, for the Win32 backend and the Windows
// program: wchar_t and char16_t are both UTF-16 code units on Windows, so the
// conversions only reinterpret the pointer.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

// The engine text as a NUL-terminated wide string for a Win32 call.
inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }

// Engine text of count wide code units.
inline std::u16string Text(const wchar_t* text, std::size_t count) {
  return {reinterpret_cast<const char16_t*>(text), count};
}

// Engine text of a NUL-terminated wide string.
inline std::u16string Text(const wchar_t* text) {
  return {reinterpret_cast<const char16_t*>(text)};
}

}  // namespace tarnwick::platform
