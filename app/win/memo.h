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

  // The whole text, line breaks as CR LF.
  std::u16string Text() const;
  // The lines of the text; a final line break ends the last line.
  std::vector<std::u16string> Lines() const;

 private:
  HWND handle_ = nullptr;
};

}  // namespace tarnwick::win
