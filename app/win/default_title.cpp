#include "app/win/default_title.h"

#include <windows.h>

#include "app/win/wide_text.h"

namespace tarnwick::win {

std::u16string TitleFromModulePath(std::u16string_view modulePath) {
  std::u16string_view name = modulePath.substr(modulePath.find_last_of(u'\\') + 1);
  name = name.substr(0, name.find(u'.'));
  std::u16string title(name);
  if (title.size() > 1) CharLowerW(Wide(title.data() + 1));
  return title;
}

std::u16string DefaultTitle() {
  wchar_t path[256] = {};
  GetModuleFileNameW(nullptr, path, 256);
  path[255] = L'\0';  // a truncated path may lack its NUL on older systems
  return TitleFromModulePath(Text(path));
}

}  // namespace tarnwick::win
