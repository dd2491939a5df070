// The title the application shows when none is set, as the failure display's caption.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::desktop {

// Returns the executable's file name cut at its first full stop, every code unit
// after the first in lower case: "/opt/ABC.EXE" gives "Abc", "My.Tool.exe" gives "My".
std::u16string DefaultApplicationTitle(std::u16string_view executablePath);

}  // namespace tarnwick::desktop
