/*
 * Keeps the program's forms, runs the message loop and shows failures. The global object makes
 * itself the forms' host when constructed; Initialize then makes the hidden window, forms are
 * created, and Run shows the first and loops. Forms report their activation and end, which picks
 * the failure box's owner and stops the loop once the main form's window goes.
 */
#include "app/win/application.h"

#include <algorithm>

#include "app/failure_text.h"
#include "app/win/default_title.h"
#include "platform/wide_text.h"

namespace tarnwick::win {

TApplication Application;

namespace {

// Windows that are already disabled are left out, so that EnableWindows does not enable them
// afterwards.
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM windows) {
  if (IsWindowVisible(window) != FALSE && IsWindowEnabled(window) != FALSE) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  }
  return TRUE;
}

// Disables the thread's visible top-level windows and lists them.
std::vector<HWND> DisableThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&windows));
  for (const HWND window : windows) EnableWindow(window, FALSE);
  return windows;
}

void EnableWindows(const std::vector<HWND>& windows) {
  for (const HWND window : windows) {
    // The box runs its own message loop, in which a listed window may have been destroyed.
    if (IsWindow(window) != FALSE) EnableWindow(window, TRUE);
  }
}

}  // namespace

// SW_HIDE (0), for example, gives SW_SHOWNORMAL (1), so the main form appears even when the
// start-up command asks for a hidden window.
int MainFormShowCommand(int startupShowCommand) {
  switch (startupShowCommand) {
    case SW_SHOWMAXIMIZED:
    case SW_SHOWMINNOACTIVE:
      return startupShowCommand;
    default:
      return SW_SHOWNORMAL;
  }
}

TApplication::TApplication() { TForm::SetHost(*this); }

void TApplication::Initialize() {
  if (handle_ != nullptr) return;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  windowClass.lpszClassName = L"TApplication";
  RegisterClassExW(&windowClass);
  handle_ = CreateWindowExW(0, L"TApplication", L"",
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
}

TForm* TApplication::Adopt(std::unique_ptr<TForm> form) {
  TForm* adopted = form.get();
  forms_.push_back(std::move(form));
  if (mainForm_ == nullptr) mainForm_ = adopted;
  return adopted;
}

void TApplication::FreeForm(TForm* form) {
  // Both pointers are cleared before the form is deleted, so that neither is left dangling.
  if (form == mainForm_) mainForm_ = nullptr;
  if (form == activeForm_) activeForm_ = nullptr;
  std::erase_if(forms_, [form](const std::unique_ptr<TForm>& kept) { return kept.get() == form; });
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  // The start-up show command holds a value only when its flag is set.
  const int startupShow =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
  // Set before the form is shown, because FormDestroyed posts the quit message only while this is
  // true.
  running_ = true;
  mainForm_->Show(MainFormShowCommand(startupShow));
  MSG message = {};
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; either ends the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
}

const std::u16string& TApplication::Title() {
  if (title_.empty()) title_ = DefaultTitle();
  return title_;
}

void TApplication::HandleException() noexcept {
  try {
    ShowException(std::current_exception());
  } catch (...) {
    // Only memory can run out here; nothing could be shown then.
  }
}

void TApplication::ShowException(const std::exception_ptr& failure) {
  // WM_CANCELMODE lets the capturing window end its own drag or selection before the capture is
  // taken away.
  if (const HWND capture = GetCapture(); capture != nullptr) {
    SendMessageW(capture, WM_CANCELMODE, 0, 0);
  }
  ReleaseCapture();
  const std::u16string text = FailureText(failure);
  const HWND owner = activeForm_ != nullptr ? activeForm_->Handle() : handle_;
  const HWND focus = GetFocus();
  // MessageBoxW disables only its owner; the thread's other windows would still take input behind
  // the box.
  const std::vector<HWND> disabled = DisableThreadWindows();
  MessageBoxW(owner, platform::Wide(text), platform::Wide(Title()), MB_OK | MB_ICONERROR);
  // Enabling comes before activation and focus, since a disabled window cannot take the focus.
  EnableWindows(disabled);
  if (owner != nullptr && IsWindow(owner) != FALSE) SetActiveWindow(owner);
  if (focus != nullptr && IsWindow(focus) != FALSE) SetFocus(focus);
}

void TApplication::FormActivated(TForm* form) { activeForm_ = form; }

void TApplication::FormDestroyed(TForm* form) {
  if (form == activeForm_) activeForm_ = nullptr;
  if (form == mainForm_ && running_) PostQuitMessage(0);
}

}  // namespace tarnwick::win
