#include "app/win/drop_handle.h"

#include <shlobj.h>

#include <algorithm>
#include <string_view>

#include "platform/wide_text.h"

namespace tarnwick::win {

namespace {

constexpr UINT CountQuery = 0xFFFFFFFF;

// Holds a global memory block locked for one scope.
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
  ~GlobalLockScope() {
    if (data_ != nullptr) GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;

  const char* Data() const { return static_cast<const char*>(data_); }

 private:
  HGLOBAL memory_;
  void* data_;
};

// The next NUL-terminated text in [at, end), and where the one after it starts.
template <class Unit>
std::basic_string_view<Unit> NextText(const Unit*& at, const Unit* end) {
  const Unit* nul = std::find(at, end, Unit{0});
  const std::basic_string_view<Unit> text(at, static_cast<std::size_t>(nul - at));
  at = nul == end ? end : nul + 1;
  return text;
}

std::u16string FromAnsiCodePage(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(std::max(length, 0)), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, platform::Wide(wide.data()), length);
  return wide;
}

}  // namespace

// DragQueryFileW finds path i by walking the list from its start, so reading
// n paths through it would cost the square of n; it gives the count, and the
// list is read here in one walk, as DragQueryFileW reads it.
std::vector<std::u16string> DropHandle::Paths() const {
  const UINT count = DragQueryFileW(drop_, CountQuery, nullptr, 0);
  if (count == 0) return {};
  const GlobalLockScope lock(drop_);
  const SIZE_T size = GlobalSize(drop_);
  std::vector<std::u16string> paths(count);
  if (lock.Data() == nullptr || size <= sizeof(DROPFILES)) return paths;
  const auto& header = *reinterpret_cast<const DROPFILES*>(lock.Data());
  if (header.pFiles >= size) return paths;
  const char* list = lock.Data() + header.pFiles;
  const char* end = lock.Data() + size;
  if (header.fWide != FALSE) {
    const auto* at = reinterpret_cast<const wchar_t*>(list);
    const auto* wideEnd = at + (end - list) / static_cast<std::ptrdiff_t>(sizeof(wchar_t));
    for (std::u16string& path : paths) {
      const std::wstring_view text = NextText(at, wideEnd);
      path = platform::Text(text.data(), text.size());
    }
  } else {
    for (std::u16string& path : paths) path = FromAnsiCodePage(NextText(list, end));
  }
  return paths;
}

}  // namespace tarnwick::win
