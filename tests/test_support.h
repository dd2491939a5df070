// What the test programs share: the suites' support library, and the helpers
// that need GoogleTest, which the benchmarks and fuzz targets do without.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/files.h"
#include "tests/support/forwarding_files.h"
#include "tests/support/held_result_lock.h"
#include "tests/support/processor_levels.h"
#include "tests/support/scopes.h"
#include "tests/support/text.h"

namespace tarnwick::test {

// Names each case of a parameterised test after the Name of its row.
struct RowName {
  template <class Info>
  std::string operator()(const Info& row) const {
    return row.param.Name;
  }
};

}  // namespace tarnwick::test

// Makes a symbolic link, or skips the test where the system cannot.
#define MAKE_SYMLINK_OR_SKIP(target, link)                                                  \
  do {                                                                                      \
    std::error_code symlinkError;                                                           \
    std::filesystem::create_symlink((target), (link), symlinkError);                        \
    if (symlinkError) {                                                                     \
      GTEST_SKIP() << "this system cannot make symbolic links: " << symlinkError.message(); \
    }                                                                                       \
  } while (false)
