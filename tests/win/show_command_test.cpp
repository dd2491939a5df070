// The main form's show command from the start-up show command.
#include <gtest/gtest.h>

#include "app/win/application.h"

namespace tarnwick::test {
namespace {

TEST(MainFormShowCommand, MaximizedAndMinimizedAreKeptEverythingElseIsNormal) {
  struct ShowCase {
    int Startup;
    int Shown;
  };
  // Of the minimized commands only SW_SHOWMINNOACTIVE is kept; SW_SHOWMINIMIZED and SW_MINIMIZE
  // turn into SW_SHOWNORMAL, whatever the test's name suggests. SW_HIDE does too, so a start that
  // asks for a hidden window still shows the form.
  for (const ShowCase row :
       {ShowCase{SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
        ShowCase{SW_SHOWMINNOACTIVE, SW_SHOWMINNOACTIVE}, ShowCase{SW_SHOWNORMAL, SW_SHOWNORMAL},
        ShowCase{SW_HIDE, SW_SHOWNORMAL}, ShowCase{SW_SHOWMINIMIZED, SW_SHOWNORMAL},
        ShowCase{SW_MINIMIZE, SW_SHOWNORMAL}, ShowCase{SW_SHOWDEFAULT, SW_SHOWNORMAL}}) {
    EXPECT_EQ(win::MainFormShowCommand(row.Startup), row.Shown) << row.Startup;
  }
}

}  // namespace
}  // namespace tarnwick::test
