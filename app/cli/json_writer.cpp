/*
 * Builds the document by appending to one string, and settles separators when a value starts, not
 * when the one before ends. A stack holds, for each open container, whether it stays on one line
 * and whether it is still empty. Keys, values and opening brackets pass through StartValue, which
 * writes the comma and line break they need; after a key it writes nothing, so the value follows
 * the colon.
 */
#include "app/cli/json_writer.h"

#include "base/utf8_sequence.h"
#include "document/integer_text.h"

namespace tarnwick {

namespace {

using utf8::IsHighSurrogate;
using utf8::IsLowSurrogate;

void AppendEscape(std::u16string& out, char16_t unit) {
  constexpr std::u16string_view kHex = u"0123456789abcdef";
  out += u"\\u";
  // Takes the four hexadecimal digits from the top down: 0x1F gives 0, 0, 1, f.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

void AppendJsonString(std::u16string& out, std::u16string_view text) {
  out += u'"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'"':
        out += u"\\\"";
        continue;
      case u'\\':
        out += u"\\\\";
        continue;
      case u'\b':
        out += u"\\b";
        continue;
      case u'\f':
        out += u"\\f";
        continue;
      case u'\n':
        out += u"\\n";
        continue;
      case u'\r':
        out += u"\\r";
        continue;
      case u'\t':
        out += u"\\t";
        continue;
      default:
        break;
    }
    // A whole pair is copied here and its low half skipped; the next branch would escape both
    // halves.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += unit;
      out += text[++i];
    } else if (unit < 0x20 || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendEscape(out, unit);
    } else {
      out += unit;
    }
  }
  out += u'"';
}

void JsonWriter::BeginObject(Layout layout) { Open(u'{', layout); }
void JsonWriter::EndObject() { Close(u'}'); }
void JsonWriter::BeginArray(Layout layout) { Open(u'[', layout); }
void JsonWriter::EndArray() { Close(u']'); }

void JsonWriter::Key(std::u16string_view name) {
  StartValue();
  AppendJsonString(text_, name);
  text_ += u": ";
  afterKey_ = true;
}

void JsonWriter::String(std::u16string_view value) {
  StartValue();
  AppendJsonString(text_, value);
}

void JsonWriter::Integer(std::int64_t value) {
  StartValue();
  text_ += Int64ToText(value);
}

void JsonWriter::Bool(bool value) {
  StartValue();
  text_ += value ? u"true" : u"false";
}

void JsonWriter::Null() {
  StartValue();
  text_ += u"null";
}

void JsonWriter::Open(char16_t bracket, Layout layout) {
  // This runs before the push, so that the comma and indent belong to the enclosing container.
  StartValue();
  text_ += bracket;
  const bool inside = !levels_.empty() && levels_.back().Inline;
  levels_.push_back({inside || layout == Layout::Inline, true});
}

void JsonWriter::Close(char16_t bracket) {
  // The level is popped before the line break, so the closing bracket lines up with its
  // container's own line; an empty container closes at once, as "{}". Each close needs a matching
  // open, as back() on an empty stack is undefined.
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.Empty && !level.Inline) NewLine();
  text_ += bracket;
}

void JsonWriter::StartValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.Empty) text_ += level.Inline ? u", " : u",";
  level.Empty = false;
  if (!level.Inline) NewLine();
}

void JsonWriter::NewLine() {
  text_ += u'\n';
  text_.append(2 * levels_.size(), u' ');
}

}  // namespace tarnwick
