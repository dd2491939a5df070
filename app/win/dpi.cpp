/*
 * Finds a window's DPI and converts design lengths to pixels, looking up the newer DPI functions
 * at run time and using the older calls where they are absent.
 */
#include "app/win/dpi.h"

#include "app/win/system_function.h"

namespace tarnwick::win {

UINT DpiOfWindow(HWND window) {
  using Function = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = SystemFunction<Function>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

// MulDiv rounds to the nearest integer: 555 at 120 DPI is 693.75 and gives 694.
int ScaleToDpi(int designed, UINT dpi) {
  return MulDiv(designed, static_cast<int>(dpi), static_cast<int>(DesignDpi));
}

SIZE WindowSizeForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi) {
  using Function = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi =
      SystemFunction<Function>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect = {0, 0, width, height};
  if (adjustForDpi == nullptr || adjustForDpi(&rect, style, FALSE, exStyle, dpi) == FALSE) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  // The frame grows the rectangle outward from the client area, so left and top can be negative
  // and the size is the difference.
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace tarnwick::win
