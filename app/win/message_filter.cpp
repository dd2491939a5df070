/*
 * Forwards to a user32 export looked up at run time; a failed lookup is kept too, never retried.
 */
#include "app/win/message_filter.h"

#include "app/win/system_function.h"

namespace tarnwick::win {

bool ChangeWindowMessageFilter(UINT message, DWORD flag) {
  using Function = BOOL(WINAPI*)(UINT, DWORD);
  static const auto function = SystemFunction<Function>(L"user32.dll", "ChangeWindowMessageFilter");
  return function != nullptr && function(message, flag) != FALSE;
}

}  // namespace tarnwick::win
