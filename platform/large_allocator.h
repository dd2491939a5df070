// An allocator for the containers that a big drop makes big: blocks of
// 1 MiB and more come straight from the system (AllocateLarge), smaller
// ones from the heap as usual, so that small drops cost what they did.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "platform/platform.h"

namespace tarnwick {

template <typename T>
class LargeAllocator {
 public:
  using value_type = T;

  static constexpr std::size_t kLargeBytes = std::size_t{1} << 20U;
  // An item may be a pointer: a list of records in some order.
  static constexpr std::size_t kItemBytes = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>& /*other*/) noexcept {}  // NOLINT: rebinding converts

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / kItemBytes) throw std::bad_alloc();
    const std::size_t bytes = count * kItemBytes;
    if (bytes < kLargeBytes) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(platform::AllocateLarge(bytes));
  }

  // The size tells where a block came from: it is the one it was made with.
  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * kItemBytes;
    if (bytes < kLargeBytes) {
      ::operator delete(block);
    } else {
      platform::FreeLarge(block, bytes);
    }
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>& /*other*/) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const LargeAllocator<U>& /*other*/) const noexcept {
    return false;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace tarnwick
