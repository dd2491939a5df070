// Scaling from the 96 DPI the window is designed at to a monitor's DPI.
#pragma once

#include <windows.h>

namespace tarnwick::win {

inline constexpr UINT DesignDpi = 96;

// The DPI of the monitor a window is on (GetDpiForWindow where the system has
// it, else the screen's DPI).
UINT DpiOfWindow(HWND window);

// A length designed at 96 DPI, scaled to dpi and rounded to the nearest pixel.
int ScaleToDpi(int designed, UINT dpi);

// The outer size of a window whose client area is width by height pixels.
SIZE WindowSizeForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace tarnwick::win
