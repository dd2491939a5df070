// The main window's design, to which every desktop program builds its window.
#pragma once

#include <string_view>

#include "app/main_window_text.h"

namespace tarnwick {

struct MainWindowDesign {
  std::u16string_view Caption;
  // The client area, in pixels at 96 DPI.
  int ClientWidth;
  int ClientHeight;
  // The memo's font where it is installed; else the system's sans-serif.
  const char16_t* FontFamily;  // NUL-terminated, as the Win32 font call takes it
  int FontPoints;
};

inline constexpr MainWindowDesign kMainWindow = {kMainCaption, 555, 424, u"Segoe UI", 9};

}  // namespace tarnwick
