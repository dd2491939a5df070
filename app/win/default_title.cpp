#include "app/win/default_title.h"

#include <windows.h>

#include <array>

#include "app/application_title.h"
#include "platform/wide_text.h"

namespace tarnwick::win {

std::u16string DefaultTitle() {
  std::array<wchar_t, 256> path{};
  GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.back() = L'\0';  // a truncated path may lack its NUL on older systems
  return TitleFromExecutablePath(platform::Text(path.data()));
}

}  // namespace tarnwick::win
