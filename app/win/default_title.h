// The application's default title, made from the executable's file name.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::win {

// The name after the last backslash, cut at its first full stop, with every
// code unit after the first lower-cased by CharLowerW: "C:\x\ABC.EXE" gives
// "Abc", "C:\x\My.Tool.exe" gives "My".
std::u16string TitleFromModulePath(std::u16string_view modulePath);

// The title of the running executable (its path read into 256 code units).
std::u16string DefaultTitle();

}  // namespace tarnwick::win
