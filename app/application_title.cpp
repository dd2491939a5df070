/*
 * Slices the name out of the path as a view and copies it into a string only for the case change.
 */
#include "app/application_title.h"

#include "platform/platform.h"

namespace tarnwick {

std::u16string TitleFromExecutablePath(std::u16string_view executablePath) {
  const std::size_t lastSeparator = executablePath.rfind(platform::PathSeparator());
  std::u16string_view name = lastSeparator == std::u16string_view::npos
                                 ? executablePath
                                 : executablePath.substr(lastSeparator + 1);
  // Without a full stop find gives npos and the whole name stays; ".profile" gives an empty title.
  name = name.substr(0, name.find(u'.'));
  std::u16string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) title[i] = platform::LowerCaseUnit(title[i]);
  return title;
}

}  // namespace tarnwick
