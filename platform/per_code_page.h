// An answer about the default code page, found once and kept for the code
// page it was found for: a merge asks for every file it reads, and a test
// that switches the code page gets a fresh answer for the new one.
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"

namespace tarnwick::platform {

template <typename Answer>
class PerCodePage {
 public:
  // The answer for the current default code page, found by find() when it
  // is not known for it yet.
  template <typename Find>
  const Answer& Get(const Find& find) {
    std::string name = DefaultCodePageSize().Name;
    if (!known_ || name != name_) {
      answer_ = find();
      name_ = std::move(name);
      known_ = true;
    }
    return answer_;
  }

 private:
  std::string name_;
  Answer answer_{};
  bool known_ = false;
};

}  // namespace tarnwick::platform
