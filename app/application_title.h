// The title a desktop program shows when none is set (the failure display's
// caption), made from its executable's path.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The name after the path's last separator, cut at its first full stop, with
// every code unit after the first lower-cased by the system: "C:\x\ABC.EXE"
// on Windows and "/opt/ABC.EXE" elsewhere give "Abc", "My.Tool.exe" gives "My".
std::u16string TitleFromExecutablePath(std::u16string_view executablePath);

}  // namespace tarnwick
