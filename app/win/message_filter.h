// The process's message filter, which decides what a process of lower
// integrity (the shell, when the program runs as administrator) may send.
#pragma once

#include <windows.h>

namespace tarnwick::win {

// ChangeWindowMessageFilter of user32, bound at its first call. Returns false,
// doing nothing, where the system lacks it (before Vista).
bool ChangeWindowMessageFilter(UINT message, DWORD flag);

}  // namespace tarnwick::win
