/*
 * Drives and inspects Windows user interface from a test: it builds file drops, pumps messages,
 * reads window texts and answers error boxes. ErrorBoxWatcher polls on its own thread, because a
 * modal box blocks the thread that shows it. It finds the box through FindProcessWindow, copies
 * its content with the two child callbacks, then presses OK. The result is read only after that
 * thread has been joined, so it needs no lock.
 */
#include "tests/support/win_test_support.h"

#include <shlobj.h>

#include <chrono>
#include <cstring>

namespace tarnwick::test {

namespace {

// The cast works because wchar_t is 16 bits wide on Windows, like char16_t.
std::u16string TextOf(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

struct WindowSearch {
  DWORD ProcessId;
  const wchar_t* ClassName;
  bool VisibleOnly;
  HWND Found;
};

// Returning TRUE moves on to the next window and FALSE ends the enumeration, so the first match
// wins. Without a match Found stays as the caller set it, which is null.
BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<WindowSearch*>(search);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != wanted.ProcessId) return TRUE;
  if (wanted.VisibleOnly && IsWindowVisible(window) == FALSE) return TRUE;
  if (ClassNameOf(window) != TextOf(wanted.ClassName)) return TRUE;
  wanted.Found = window;
  return FALSE;
}

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM read) {
  auto& box = *reinterpret_cast<ErrorBox*>(read);
  const std::u16string className = ClassNameOf(child);
  if (className == u"Button") {
    box.Buttons.push_back(WindowText(child));
  } else if (className == u"Static") {
    const auto style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    // The type is a number in the low style bits and not a flag, so it is masked out and compared
    // whole. An icon control is kept apart from the message text.
    if ((style & SS_TYPEMASK) == SS_ICON) {
      box.HasIcon = true;
      box.Icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    } else if (const std::u16string text = WindowText(child); !text.empty()) {
      box.Text += text;
    }
  }
  return TRUE;
}

BOOL CALLBACK ReadOwnerControl(HWND control, LPARAM read) {
  reinterpret_cast<ErrorBox*>(read)->OwnerControlTexts.push_back(WindowText(control));
  return TRUE;
}

}  // namespace

HDROP MakeDrop(const std::vector<std::u16string>& paths) {
  std::u16string list;
  for (const std::u16string& path : paths) {
    list += path;
    list.push_back(u'\0');
  }
  // Each path ends in a null and one more ends the list, so A and B become A\0B\0\0.
  list.push_back(u'\0');
  if (paths.empty()) list.push_back(u'\0');  // the system reads an empty list as "\0\0"
  const std::size_t bytes = list.size() * sizeof(char16_t);
  // GHND gives movable, zeroed memory, which leaves the header fields not set below at zero. The
  // path list follows straight after the header, where pFiles points.
  const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), bytes);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

bool DropIsHeld(HDROP drop) { return GlobalSize(drop) != 0; }

void PumpMessages(DWORD milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The queue is drained at least once, even for a duration of 0.
  do {
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

std::u16string WindowText(HWND window) {
  // Sends the messages directly because GetWindowTextW does not fetch the text of a control in
  // another process.
  const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::u16string text(length + 1, u'\0');
  const auto copied = static_cast<std::size_t>(
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // The buffer has room for the terminating null, which is cut off here. The text may also have
  // become shorter between the two messages, so the smaller count holds.
  text.resize(copied < length ? copied : length);
  return text;
}

std::u16string ClassNameOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return TextOf(name);
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // Empty lines in the middle are kept, but a line break at the end adds none: "a\r\n\r\nb\r\n"
  // gives "a", "" and "b". On a last line without a break, start moves past the size and the loop
  // ends.
  while (start < text.size()) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* className, bool visibleOnly) {
  WindowSearch search = {processId, className, visibleOnly, nullptr};
  EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

ErrorBoxWatcher::ErrorBoxWatcher(DWORD processId, DWORD timeoutMilliseconds)
    : thread_([this, processId, timeoutMilliseconds] {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        while (std::chrono::steady_clock::now() < end) {
          const HWND dialog = FindProcessWindow(processId, L"#32770");
          if (dialog == nullptr) {
            Sleep(20);
            continue;
          }
          Sleep(100);  // lets the box finish laying out its controls
          ErrorBox box;
          box.Caption = WindowText(dialog);
          box.Owner = GetWindow(dialog, GW_OWNER);
          // The owner's controls are read while the box is still open, so they show the state
          // behind it.
          if (box.Owner != nullptr) {
            EnumChildWindows(box.Owner, ReadOwnerControl, reinterpret_cast<LPARAM>(&box));
          }
          EnumChildWindows(dialog, ReadBoxChild, reinterpret_cast<LPARAM>(&box));
          const HWND ok = GetDlgItem(dialog, IDOK);
          // Posted and not sent, so the watcher does not wait for the box to handle the click.
          // Everything has to be read before this, since the box closes on it.
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(ok));
          box_ = std::move(box);
          return;
        }
      }) {}

ErrorBoxWatcher::~ErrorBoxWatcher() {
  if (thread_.joinable()) thread_.join();
}

std::optional<ErrorBox> ErrorBoxWatcher::Wait() {
  // Joining first makes box_ final. It is empty if no box appeared before the timeout, and a
  // second call skips the join and returns the same result.
  if (thread_.joinable()) thread_.join();
  return box_;
}

std::u16string WindowsPathOfHostPath(const char* hostPath) {
  std::u16string path = u"Z:";
  // Puts the drive in front and turns the slashes round: /tmp/a becomes Z:\tmp\a.
  for (const char* unit = hostPath; *unit != '\0'; ++unit) {
    path.push_back(*unit == '/' ? u'\\' : static_cast<char16_t>(*unit));
  }
  return path;
}

}  // namespace tarnwick::test
