// A thin form over a Win32 top-level window: it owns the window, scales it
// from 96 DPI to its monitor, and dispatches messages to named handlers.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace tarnwick::win {

// One window message as the handlers see it; Result is what the window
// procedure returns.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

// What a form is made with; lengths in pixels at 96 DPI.
struct TFormDesign {
  const wchar_t* ClassName;
  std::u16string Caption;
  int ClientWidth;
  int ClientHeight;
  const wchar_t* FontName;
  int FontHeight;  // negative: the height of the characters without leading
};

class TForm;

// What a form needs of the application that keeps it: its window and taskbar
// button, the failure display, and word of the form's activation and end. The
// form knows the application through this alone.
class TFormHost {
 public:
  virtual ~TFormHost() = default;

  // True: a form carries its own taskbar button; else the host's window owns it.
  virtual bool FormsOnTaskBar() const = 0;
  virtual HWND Handle() const = 0;

  // The failure display for the exception being handled; call it in a catch.
  // Raises nothing, so that no exception leaves a window procedure.
  virtual void HandleException() noexcept = 0;

  virtual void FormActivated(TForm* form) = 0;
  virtual void FormDestroyed(TForm* form) = 0;
};

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

class TForm {
 public:
  // The host of every form, set once before the first form is made.
  static void SetHost(TFormHost& host);

  // Creates the window, hidden, at the system's default place.
  explicit TForm(TFormDesign design);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return handle_; }
  // The DPI the window is currently scaled to.
  UINT PixelsPerInch() const { return dpi_; }
  // The form's font, which its controls share; the form owns it.
  HFONT Font() const { return font_.get(); }

  // The creation event; Application.CreateForm runs it through DoCreate.
  std::function<void(TForm* Sender)> OnCreate;
  // Runs OnCreate; a failure in it goes to the failure display.
  void DoCreate();

  void Show(int showCommand);

 protected:
  // Sends each message to its handler; a derived form handles its own
  // messages and passes the rest here.
  virtual void Dispatch(TMessage& Message);
  // The system's default handling.
  void DefaultHandler(TMessage& Message);
  // The control that fills the client area and takes the focus.
  void SetClientControl(HWND control);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void WMSize(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMActivate(TMessage& Message);
  void WMDpiChanged(TMessage& Message);
  void WMDestroy(TMessage& Message);
  void WMNCDestroy(TMessage& Message);
  void ScaleFont(UINT dpi);
  void AlignClientControl();

  TFormDesign design_;
  HWND handle_ = nullptr;
  UINT dpi_ = 96;
  FontHandle font_;
  HWND clientControl_ = nullptr;
};

}  // namespace tarnwick::win
