// A memo over a multi-line EDIT control: editable, Enter inserts a line break,
// words wrap, no scroll bars, no length limit.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/win/form.h"

namespace tarnwick::win {

class TMemo {
 public:
  // Creates the control on the owner's window in the owner's font; the
  // owner's window destroys it with itself.
  explicit TMemo(const TForm& owner);
  TMemo(const TMemo&) = delete;
  TMemo& operator=(const TMemo&) = delete;

  HWND Handle() const { return handle_; }

  // Adds line as the new last line; the text then ends with a line break.
  void AppendLine(const std::u16string& line);
  // Adds whole lines, each ended by CR LF, after the last line in one
  // insertion, starting a new line first where the text does not end in a
  // line break. An empty text adds nothing. Raises nothing.
  void AppendLines(const std::u16string& lines) noexcept;

  // The whole text, line breaks as CR LF.
  std::u16string Text() const;
  // The lines of the text; a final line break ends the last line.
  std::vector<std::u16string> Lines() const;

 private:
  HWND handle_ = nullptr;
};

// Gathers lines and appends them to a memo in one insertion when it goes, on
// every way out. The edit control's work for each insertion grows with the
// lines it holds, so inserting a drop's lines one at a time would cost the
// square of their number.
class LineBatch {
 public:
  explicit LineBatch(TMemo& memo) : memo_(memo) {}
  ~LineBatch() { memo_.AppendLines(lines_); }
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

  void Add(const std::u16string& line);

 private:
  TMemo& memo_;
  std::u16string lines_;
};

}  // namespace tarnwick::win
