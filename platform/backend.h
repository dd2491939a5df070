// What each backend gives the platform's shared code (platform_common.cpp)
// besides the interface of platform.h.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick::platform {

// The default code page as the shared checks see it.
struct CodePageSize {
  // Tells this code page from every other one, so that answers can be kept per code page.
  std::string Name;
  // The most bytes one character takes in it: 1 for the single-byte code pages.
  std::size_t MaxCharSize = 0;
};

CodePageSize DefaultCodePageSize();

}  // namespace tarnwick::platform
