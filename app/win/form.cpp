/*
 * Ties a TForm to a Win32 window, sizes it for its monitor and routes its messages to handlers.
 * SetHost must run before the first form is made, since the constructor already asks the host
 * about the taskbar. From WM_NCCREATE to WM_NCDESTROY the window holds a pointer to its form and
 * the form holds the window's handle; WindowProcedure uses that pointer to reach Dispatch and
 * returns the Result left there. Exceptions from handlers stop at the host's failure display.
 */
#include "app/win/form.h"

#include "app/win/dpi.h"
#include "base/failure.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace tarnwick::win {

namespace {

constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

TFormHost* formHost = nullptr;

void RegisterFormClass(const wchar_t* className, WNDPROC procedure) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  // Forms that share a class name register it once; a second registration would fail.
  if (GetClassInfoExW(instance, className, &windowClass) != FALSE) return;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon =
      static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_SHARED));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour used as a class brush is given as its index plus one, so that index 0 differs
  // from no brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  if (RegisterClassExW(&windowClass) == 0) throw Failure(platform::ErrorText(GetLastError()));
}

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

void TForm::SetHost(TFormHost& host) { formHost = &host; }

TForm::TForm(TFormDesign design) : design_(std::move(design)) {
  RegisterFormClass(design_.ClassName, WindowProcedure);
  const bool onTaskBar = formHost->FormsOnTaskBar();
  const DWORD exStyle = onTaskBar ? WS_EX_APPWINDOW : 0;
  // An owned window gets no taskbar button of its own, so a form that needs one has no owner.
  const HWND owner = onTaskBar ? nullptr : formHost->Handle();
  CreateWindowExW(exStyle, design_.ClassName, platform::Wide(design_.Caption), FormStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                  GetModuleHandleW(nullptr), this);
  // WindowProcedure sets handle_ during CreateWindowExW, so messages sent while the window is
  // being created already find it. If creation fails after that, WM_NCDESTROY has set it back to
  // null.
  if (handle_ == nullptr) throw Failure(platform::ErrorText(GetLastError()));
  // The monitor is known only once the window exists, so the window is made at a default size and
  // resized here. A client width designed as 400 becomes 600 pixels at 144 DPI, plus the frame.
  dpi_ = DpiOfWindow(handle_);
  ScaleFont(dpi_);
  const SIZE size =
      WindowSizeForClient(ScaleToDpi(design_.ClientWidth, dpi_),
                          ScaleToDpi(design_.ClientHeight, dpi_), FormStyle, exStyle, dpi_);
  SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::~TForm() {
  // A window the user closed has already cleared handle_. Otherwise its last messages arrive
  // during this call and reach TForm's own Dispatch, as the derived part is already gone.
  if (handle_ != nullptr) DestroyWindow(handle_);
}

void TForm::DoCreate() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    formHost->HandleException();
  }
}

void TForm::Show(int showCommand) {
  ShowWindow(handle_, showCommand);
  // Paints at once instead of waiting for the message loop to reach WM_PAINT.
  UpdateWindow(handle_);
}

LRESULT CALLBACK TForm::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The form passed itself in CreateWindowExW; the window keeps it from now on.
    auto* created = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no form is attached
  // yet.
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  TMessage Message = {message, wParam, lParam, 0};
  try {
    form->Dispatch(Message);
  } catch (...) {
    // No exception may unwind through the system's frames.
    formHost->HandleException();
  }
  return Message.Result;
}

void TForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      WMSize(Message);
      break;
    case WM_SETFOCUS:
      WMSetFocus(Message);
      break;
    case WM_ACTIVATE:
      WMActivate(Message);
      break;
    case WM_DPICHANGED:
      WMDpiChanged(Message);
      break;
    case WM_DESTROY:
      WMDestroy(Message);
      break;
    case WM_NCDESTROY:
      WMNCDestroy(Message);
      break;
    default:
      DefaultHandler(Message);
      break;
  }
}

void TForm::DefaultHandler(TMessage& Message) {
  Message.Result = DefWindowProcW(handle_, Message.Msg, Message.WParam, Message.LParam);
}

void TForm::SetClientControl(HWND control) {
  clientControl_ = control;
  // The window may already have its final size, so the control cannot wait for the next WM_SIZE.
  AlignClientControl();
}

void TForm::WMSize(TMessage& Message) {
  AlignClientControl();
  DefaultHandler(Message);
}

void TForm::WMSetFocus(TMessage& Message) {
  if (clientControl_ != nullptr) SetFocus(clientControl_);
  Message.Result = 0;
}

void TForm::WMActivate(TMessage& Message) {
  if (LOWORD(Message.WParam) != WA_INACTIVE) formHost->FormActivated(this);
  // The default handling gives the focus to the form, whose WMSetFocus passes it on to the client
  // control.
  DefaultHandler(Message);
}

void TForm::WMDpiChanged(TMessage& Message) {
  dpi_ = HIWORD(Message.WParam);
  ScaleFont(dpi_);
  // The system suggests a rectangle already scaled for the new DPI; the resize brings a WM_SIZE,
  // which fits the client control again.
  const RECT& suggested = *reinterpret_cast<const RECT*>(Message.LParam);
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Message.Result = 0;
}

void TForm::WMDestroy(TMessage& Message) {
  formHost->FormDestroyed(this);
  DefaultHandler(Message);
}

void TForm::WMNCDestroy(TMessage& Message) {
  // The default handling needs handle_, so the link between window and form is cut only
  // afterwards. Clearing handle_ keeps the destructor from destroying the window twice.
  DefaultHandler(Message);
  SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
  handle_ = nullptr;
}

void TForm::ScaleFont(UINT dpi) {
  // A negative height keeps its sign when scaled: -12 at 144 DPI gives -18.
  FontHandle scaled(CreateFontW(ScaleToDpi(design_.FontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                                FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                design_.FontName));
  if (!scaled) return;  // the controls keep the font they have
  EnumChildWindows(handle_, SetFontOfChild, reinterpret_cast<LPARAM>(scaled.get()));
  // The old font is deleted here, after the controls have been given the new one; the other order
  // would leave them with a deleted font.
  font_ = std::move(scaled);
}

void TForm::AlignClientControl() {
  if (clientControl_ == nullptr) return;
  RECT client = {};
  GetClientRect(handle_, &client);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  MoveWindow(clientControl_, 0, 0, client.right, client.bottom, TRUE);
}

}  // namespace tarnwick::win
