#include "app/win/drop_handle.h"

#include <array>

#include "app/win/wide_text.h"

namespace tarnwick::win {

namespace {

constexpr UINT PathBufferSize = 256;
constexpr UINT CountQuery = 0xFFFFFFFF;

// The text of a zeroed buffer after DragQueryFileW: up to its first NUL.
std::u16string TextBeforeNul(const wchar_t* buffer, std::size_t size) {
  std::size_t length = 0;
  while (length < size && buffer[length] != L'\0') ++length;
  return Text(buffer, length);
}

}  // namespace

std::vector<std::u16string> DropHandle::Paths() const {
  const UINT count = DragQueryFileW(drop_, CountQuery, nullptr, 0);
  std::vector<std::u16string> paths;
  paths.reserve(count);
  for (UINT index = 0; index < count; ++index) {
    const UINT length = DragQueryFileW(drop_, index, nullptr, 0);
    if (length < PathBufferSize) {
      std::array<wchar_t, PathBufferSize> buffer = {};
      DragQueryFileW(drop_, index, buffer.data(), PathBufferSize);
      paths.push_back(TextBeforeNul(buffer.data(), buffer.size()));
    } else {
      std::vector<wchar_t> buffer(std::size_t{length} + 1, L'\0');
      DragQueryFileW(drop_, index, buffer.data(), length + 1);
      paths.push_back(TextBeforeNul(buffer.data(), buffer.size()));
    }
  }
  return paths;
}

}  // namespace tarnwick::win
