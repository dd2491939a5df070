// Tarnwick.exe: the main block.
#include <windows.h>

#include "app/win/application.h"
#include "app/win/form_main.h"

using tarnwick::win::Application;
using tarnwick::win::FormMain;

// The command line is never read: files dropped on the icon merge nothing.
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*showCommand*/) {
  try {
    Application.Initialize();
    Application.MainFormOnTaskBar = true;
    Application.CreateForm(FormMain);
    Application.Run();
  } catch (...) {
    // Only a window that cannot be created gets here; the program cannot go on.
    Application.HandleException();
    return 1;
  }
  return 0;
}
