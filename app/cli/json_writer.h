// A small JSON writer for the command line's output: UTF-16 text in, one
// document out, with each string escaped so that any engine text comes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Appends text as a JSON string, quotes included: quote, backslash and every
// control character escaped, an unpaired surrogate written as \uXXXX (so the
// document stays well-formed Unicode), everything else as it is.
void AppendJsonString(std::u16string& out, std::u16string_view text);

// Builds one JSON document. A container laid out in lines puts each member on
// a line of its own, indented by two blanks a level; an inline one, and all it
// holds, stays on one line. The caller keeps the calls well nested.
class JsonWriter {
 public:
  enum class Layout { Lines, Inline };

  void BeginObject(Layout layout = Layout::Lines);
  void EndObject();
  void BeginArray(Layout layout = Layout::Lines);
  void EndArray();
  // The name of the next member of the object being written.
  void Key(std::u16string_view name);
  void String(std::u16string_view value);
  void Integer(std::int64_t value);
  void Bool(bool value);
  void Null();

  // The document, ended by a line feed.
  std::u16string Text() const { return text_ + u"\n"; }

 private:
  struct Level {
    bool Inline;
    bool Empty;
  };
  void Open(char16_t bracket, Layout layout);
  void Close(char16_t bracket);
  // Separates a value from the one before it, unless a key precedes it.
  void StartValue();
  void NewLine();

  std::u16string text_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

}  // namespace tarnwick
