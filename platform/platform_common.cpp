// The parts of the platform layer that both backends share.
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/test_seams.h"

namespace tarnwick::platform {

namespace {
FileSystem* installed = nullptr;
}  // namespace

FileSystem& Files() { return installed != nullptr ? *installed : SystemFiles(); }

void SetFilesForTesting(FileSystem* files) { installed = files; }

std::uint32_t LockWaitForTesting(std::uint32_t wait) {
  const char* value = std::getenv("TARNWICK_TEST_LOCK_WAIT_MS");
  if (value == nullptr) return wait;
  const char* end = value + std::strlen(value);
  std::uint32_t milliseconds = 0;
  const auto [stop, error] = std::from_chars(value, end, milliseconds);
  const bool whole = error == std::errc() && stop == end && stop != value;
  return whole && milliseconds < wait ? milliseconds : wait;
}

}  // namespace tarnwick::platform
