// The shell's drop handle of one WM_DROPFILES message.
#pragma once

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>
#include <vector>

namespace tarnwick::win {

// Takes ownership of a drop handle and releases it with DragFinish when it
// goes, on every way out of the handler.
class DropHandle {
 public:
  explicit DropHandle(HDROP drop) : drop_(drop) {}
  ~DropHandle() { DragFinish(drop_); }
  DropHandle(const DropHandle&) = delete;
  DropHandle& operator=(const DropHandle&) = delete;

  // The dropped paths in the drop's own order, each whole up to its NUL,
  // whatever its length. A path that cannot be read comes back empty.
  std::vector<std::u16string> Paths() const;

 private:
  HDROP drop_;
};

}  // namespace tarnwick::win
