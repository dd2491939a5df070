// Helpers for the tests and the drop benchmark of the Windows program: drops
// laid out as the shell lays them out, the message pump, reading windows from
// outside, and a watcher that reads and closes the failure box.
#pragma once

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

// A drop handle holding paths as the shell makes it: GlobalAlloc'd DROPFILES
// followed by the NUL-terminated wide paths and a final NUL. The receiver of
// WM_DROPFILES owns it.
HDROP MakeDrop(const std::vector<std::u16string>& paths);

// True while a drop handle has not been released.
bool DropIsHeld(HDROP drop);

// Handles every message waiting for this thread, for about the given time.
void PumpMessages(DWORD milliseconds = 50);

// The text of a window read with WM_GETTEXT (works across processes).
std::u16string WindowText(HWND window);
std::u16string ClassNameOf(HWND window);

// The text cut into lines at CR LF; a final line break ends the last line.
std::vector<std::u16string> SplitLines(const std::u16string& text);

// A top-level window of a process with the given class, visible unless
// hidden ones are asked for too, or null.
HWND FindProcessWindow(DWORD processId, const wchar_t* className, bool visibleOnly = true);

// What was read from a message box before it was closed.
struct ErrorBox {
  std::u16string Caption;
  std::u16string Text;
  HWND Owner = nullptr;
  // The texts of the owner's controls while the box was open.
  std::vector<std::u16string> OwnerControlTexts;
  std::vector<std::u16string> Buttons;  // their captions
  bool HasIcon = false;
  HICON Icon = nullptr;
};

// Waits on its own thread for a message box ("#32770") of a process, reads
// it and presses its OK button.
class ErrorBoxWatcher {
 public:
  explicit ErrorBoxWatcher(DWORD processId, DWORD timeoutMilliseconds = 20000);
  ~ErrorBoxWatcher();
  ErrorBoxWatcher(const ErrorBoxWatcher&) = delete;
  ErrorBoxWatcher& operator=(const ErrorBoxWatcher&) = delete;

  // The box that was closed, or nothing when none appeared in time.
  std::optional<ErrorBox> Wait();

 private:
  std::optional<ErrorBox> box_;
  std::thread thread_;
};

// The expected text of a Windows path in the Z: drive that Wine maps to "/".
std::u16string WindowsPathOfHostPath(const char* hostPath);

}  // namespace tarnwick::test
