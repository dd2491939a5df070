/*
 * Takes a result's lock on a helper thread and keeps it until told to stop. The constructor
 * returns once the attempt has ended, won or lost, so Error is settled by then; Release signals
 * the thread and joins it.
 */
#include "tests/support/held_result_lock.h"

namespace tarnwick::test {

HeldResultLock::HeldResultLock(const std::u16string& path) {
  std::promise<void> taken;
  std::future<void> takenFuture = taken.get_future();
  holder_ = std::thread([this, path, &taken, released = release_.get_future()] {
    platform::FileHandle lock = 0;
    error_ = platform::SystemFiles().LockResult(path, 10000, lock);
    taken.set_value();
    released.wait();
    if (error_ == 0) platform::SystemFiles().Unlock(lock);
  });
  takenFuture.wait();
}

HeldResultLock::~HeldResultLock() { Release(); }

void HeldResultLock::Release() {
  if (!holder_.joinable()) return;
  release_.set_value();
  holder_.join();
}

}  // namespace tarnwick::test
