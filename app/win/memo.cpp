#include "app/win/memo.h"

#include "base/failure.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace tarnwick::win {

namespace {

// No ES_AUTOHSCROLL, so that words wrap; no WS_VSCROLL or WS_HSCROLL.
constexpr DWORD MemoStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_LEFT;

const std::u16string LineBreak = u"\r\n";

// Whether the text ends in CR LF, told from its last two lines: the last
// line is empty and the break before it is CR LF (or CR CR LF, the mark of a
// soft break), not a lone LF that some edit controls also take for a break.
// A line that wraps leaves no empty line behind it.
bool EndsInLineBreak(HWND memo, LRESULT textLength) {
  const LRESULT lines = SendMessageW(memo, EM_GETLINECOUNT, 0, 0);
  if (lines < 2) return false;
  if (SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0) != textLength) {
    return false;
  }
  const LRESULT previousStart = SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(lines - 2), 0);
  const LRESULT previousEnd =
      previousStart + SendMessageW(memo, EM_LINELENGTH, static_cast<WPARAM>(previousStart), 0);
  return textLength - previousEnd >= static_cast<LRESULT>(LineBreak.size());
}

void InsertAtEnd(HWND memo, const std::u16string& text) {
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(memo));
  SendMessageW(memo, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(platform::Wide(text)));
}

}  // namespace

TMemo::TMemo(const TForm& owner) {
  handle_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", MemoStyle, 0, 0, 0, 0, owner.Handle(),
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) throw Failure(platform::ErrorText(GetLastError()));
  SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);  // 0 lifts the limit of 30000 code units
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(owner.Font()), FALSE);
}

void TMemo::AppendLine(const std::u16string& line) {
  std::u16string lines = line;
  lines += LineBreak;
  AppendLines(lines);
}

void TMemo::AppendLines(const std::u16string& lines) noexcept {
  if (lines.empty()) return;
  // Only the length and the last two lines are asked for, never the whole
  // text, so that this costs nothing that grows with what the memo holds.
  const LRESULT length = GetWindowTextLengthW(handle_);
  if (length > 0 && !EndsInLineBreak(handle_, length)) InsertAtEnd(handle_, LineBreak);
  InsertAtEnd(handle_, lines);
}

std::u16string TMemo::Text() const {
  const auto length = static_cast<std::size_t>(GetWindowTextLengthW(handle_));
  std::u16string text(length + 1, u'\0');
  const int copied =
      GetWindowTextW(handle_, platform::Wide(text.data()), static_cast<int>(text.size()));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

std::vector<std::u16string> TMemo::Lines() const {
  const std::u16string text = Text();
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(LineBreak, start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + LineBreak.size();
  }
  return lines;
}

void LineBatch::Add(const std::u16string& line) {
  lines_ += line;
  lines_ += LineBreak;
}

}  // namespace tarnwick::win
