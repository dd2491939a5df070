#include "app/win/memo.h"

#include "app/win/wide_text.h"
#include "docs/failure.h"
#include "platform/platform.h"

namespace tarnwick::win {

namespace {

// No ES_AUTOHSCROLL, so that words wrap; no WS_VSCROLL or WS_HSCROLL.
constexpr DWORD MemoStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_LEFT;

constexpr std::u16string_view LineBreak = u"\r\n";

}  // namespace

TMemo::TMemo(const TForm& owner) {
  handle_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", MemoStyle, 0, 0, 0, 0, owner.Handle(),
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) throw Failure(platform::ErrorText(GetLastError()));
  SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);  // 0 lifts the limit of 30000 code units
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(owner.Font()), FALSE);
}

void TMemo::AppendLine(const std::u16string& line) {
  const std::u16string text = Text();
  std::u16string added;
  if (!text.empty() && !text.ends_with(LineBreak)) added = LineBreak;
  added += line;
  added += LineBreak;
  const auto end = static_cast<WPARAM>(text.size());
  SendMessageW(handle_, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(added)));
}

std::u16string TMemo::Text() const {
  const auto length = static_cast<std::size_t>(GetWindowTextLengthW(handle_));
  std::u16string text(length + 1, u'\0');
  const int copied = GetWindowTextW(handle_, Wide(text.data()), static_cast<int>(text.size()));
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

}  // namespace tarnwick::win
