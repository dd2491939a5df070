// The Windows program's default title, made from its executable's file name.
#pragma once

#include <string>

namespace tarnwick::win {

// The title of the running executable (its path read into 256 code units).
std::u16string DefaultTitle();

}  // namespace tarnwick::win
