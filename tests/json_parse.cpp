/*
 * Turns UTF-8 JSON into a tree of JsonValue nodes and gives tests checked lookups into it.
 * ParseJson decodes the bytes to UTF-16 and hands them to a one-use Parser, whose methods descend
 * recursively and share a single cursor. A false from one of them passes straight up and becomes
 * an empty optional, so a half-filled tree never reaches the caller. The lookups report a missing
 * member or item as a test failure and still return a usable reference.
 */
#include "tests/json_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "base/unicode.h"

namespace tarnwick::test {

namespace {

class Parser {
 public:
  explicit Parser(std::u16string text) : text_(std::move(text)) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value)) return std::nullopt;
    SkipBlanks();
    // Anything but blanks after the value fails the parse: "true false" stops here with the cursor
    // on the f, and "1.5" with it on the point.
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\n' ||
                                  text_[at_] == u'\r' || text_[at_] == u'\t')) {
      ++at_;
    }
  }

  bool Take(char16_t unit) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == unit) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Word(std::u16string_view word) {
    // Needs at_ no greater than the text's size, since substr throws past it; Value has checked
    // that. What follows the word is not looked at: "nullx" matches, and the x then fails in the
    // caller.
    if (std::u16string_view(text_).substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Value(JsonValue& value) {
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    const char16_t unit = text_[at_];
    if (unit == u'{') return Object(value);
    if (unit == u'[') return Array(value);
    if (unit == u'"') {
      value.Kind = JsonValue::Type::String;
      return String(value.String);
    }
    // Callers pass a newly made value, whose Kind is already Null.
    if (Word(u"null")) return true;
    for (const bool truth : {true, false}) {
      if (Word(truth ? u"true" : u"false")) {
        value.Kind = JsonValue::Type::Bool;
        value.Bool = truth;
        return true;
      }
    }
    return Integer(value);
  }

  bool Integer(JsonValue& value) {
    const bool negative = at_ < text_.size() && text_[at_] == u'-';
    if (negative) ++at_;
    const std::size_t start = at_;
    std::uint64_t magnitude = 0;
    while (at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9') {
      // A very long run of digits may wrap here, which is defined for unsigned numbers; the digit
      // count below then rejects it.
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[at_++] - u'0');
    }
    const std::size_t digits = at_ - start;
    if (digits == 0 || digits > 19 || (digits > 1 && text_[start] == u'0')) return false;
    value.Kind = JsonValue::Type::Integer;
    // Negating while unsigned lets the lowest value through: 0 - 9223372036854775808 keeps the
    // same bits, which convert to INT64_MIN.
    value.Integer = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
  }

  bool String(std::u16string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char16_t unit = text_[at_++];
      if (unit == u'"') return true;
      if (unit < 0x20) return false;
      if (unit != u'\\') {
        out += unit;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char16_t escape = text_[at_++];
      const std::u16string_view simple = u"\"\\/bfnrt";
      const std::u16string_view meant = u"\"\\/\b\f\n\r\t";
      if (const auto found = simple.find(escape); found != std::u16string_view::npos) {
        // The two strings run in parallel: n is at index 5 of simple, and index 5 of meant is the
        // line feed.
        out += meant[found];
      } else if (escape == u'u' && at_ + 4 <= text_.size()) {
        char16_t code = 0;
        for (int i = 0; i < 4; ++i) {
          const char16_t digit = text_[at_++];
          const int nibble = digit >= u'0' && digit <= u'9'   ? digit - u'0'
                             : digit >= u'a' && digit <= u'f' ? digit - u'a' + 10
                             : digit >= u'A' && digit <= u'F' ? digit - u'A' + 10
                                                              : -1;
          if (nibble < 0) return false;
          code = static_cast<char16_t>(code * 16 + nibble);
        }
        // One escape adds one unit, so an escaped surrogate pair joins up by itself and a lone
        // surrogate is kept.
        out += code;
      } else {
        return false;
      }
    }
    return false;
  }

  bool Array(JsonValue& value) {
    value.Kind = JsonValue::Type::Array;
    ++at_;
    if (Take(u']')) return true;
    do {
      value.Items.emplace_back();
      // The nested call grows only the new item's own lists, so the reference to it stays valid.
      // After a trailing comma it meets the bracket, finds no digits and fails.
      if (!Value(value.Items.back())) return false;
    } while (Take(u','));
    return Take(u']');
  }

  bool Object(JsonValue& value) {
    value.Kind = JsonValue::Type::Object;
    ++at_;
    if (Take(u'}')) return true;
    do {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != u'"') return false;
      std::u16string key;
      if (!String(key) || !Take(u':')) return false;
      // Name and value are appended together, because lookups use one index for both lists. A
      // repeated name is kept, and operator[] finds the first.
      value.Keys.push_back(std::move(key));
      value.Items.emplace_back();
      if (!Value(value.Items.back())) return false;
    } while (Take(u','));
    return Take(u'}');
  }

  std::u16string text_;
  std::size_t at_ = 0;
};

const JsonValue& Missing() {
  // Static, so the reference outlives the call and a chained lookup on it just fails again.
  static const JsonValue none;
  return none;
}

}  // namespace

const JsonValue& JsonValue::operator[](std::u16string_view key) const {
  for (std::size_t i = 0; i < Keys.size(); ++i) {
    if (Keys[i] == key) return Items[i];
  }
  ADD_FAILURE() << "no member \"" << EncodeUtf8(key) << "\"";
  return Missing();
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  if (index < Items.size()) return Items[index];
  ADD_FAILURE() << "no item " << index << " of " << Items.size();
  return Missing();
}

bool JsonValue::Has(std::u16string_view key) const {
  return std::find(Keys.begin(), Keys.end(), key) != Keys.end();
}

std::optional<JsonValue> ParseJson(std::string_view utf8) {
  std::u16string text;
  if (!DecodeUtf8Strict(utf8, text)) return std::nullopt;
  return Parser(std::move(text)).Document();
}

}  // namespace tarnwick::test
