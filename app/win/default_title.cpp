#include "app/win/default_title.h"

#include <windows.h>

#include "app/application_title.h"
#include "platform/wide_text.h"

namespace tarnwick::win {

std::u16string DefaultTitle() {
  wchar_t path[256] = {};
  GetModuleFileNameW(nullptr, path, 256);
  path[255] = L'\0';  // a truncated path may lack its NUL on older systems
  return TitleFromExecutablePath(platform::Text(path));
}

}  // namespace tarnwick::win
