// A result file's lock held as another run would hold it.
#pragma once

#include <future>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace tarnwick::test {

// Holds the lock of a result file on a thread of its own (a Windows mutex
// belongs to its thread) from construction until Release or destruction, as
// another run would.
class HeldResultLock {
 public:
  explicit HeldResultLock(const std::u16string& path);
  ~HeldResultLock();
  HeldResultLock(const HeldResultLock&) = delete;
  HeldResultLock& operator=(const HeldResultLock&) = delete;

  // What taking the lock gave: 0 when it is held.
  platform::ErrorCode Error() const { return error_; }
  // Lets the lock go; may be called from any thread, once.
  void Release();

 private:
  platform::ErrorCode error_ = 0;
  std::promise<void> release_;
  std::thread holder_;
};

}  // namespace tarnwick::test
