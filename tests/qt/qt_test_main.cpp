// Runs the desktop program's tests inside its own application object.
#include <gtest/gtest.h>

#include "app/qt/tarnwick_application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display; running them needs the application.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  tarnwick::desktop::TarnwickApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
