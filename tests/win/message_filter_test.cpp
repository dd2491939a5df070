// ChangeWindowMessageFilter, looked up in user32 at its first call.
#include "app/win/message_filter.h"

#include <gtest/gtest.h>

namespace tarnwick::test {
namespace {

TEST(ChangeWindowMessageFilter, IsFoundInUser32AndLetsTheDropMessagesThrough) {
  for (const UINT message : {UINT{WM_DROPFILES}, UINT{WM_COPYDATA}, UINT{0x0049}}) {
    EXPECT_TRUE(win::ChangeWindowMessageFilter(message, MSGFLT_ADD)) << std::hex << message;
  }
}

}  // namespace
}  // namespace tarnwick::test
