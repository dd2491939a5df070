// A strict little JSON reader for the tests, so that they compare values, not
// strings, on both builds. Numbers are integers, which is all the output holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

struct JsonValue {
  enum class Type { Null, Bool, Integer, String, Array, Object };
  Type Kind = Type::Null;
  bool Bool = false;
  std::int64_t Integer = 0;
  std::u16string String;             // escapes resolved; an escaped lone surrogate stays one
  std::vector<JsonValue> Items;      // an array's items, or an object's member values
  std::vector<std::u16string> Keys;  // an object's member names, one for each item

  // The member of an object; fails the test (returning a null value) when missing.
  const JsonValue& operator[](std::u16string_view key) const;
  const JsonValue& operator[](std::size_t index) const;
  bool Has(std::u16string_view key) const;
};

// Parses one document of UTF-8 text, or nothing when it is not well-formed JSON
// (raw control characters in a string, trailing commas, a fraction, ...).
std::optional<JsonValue> ParseJson(std::string_view utf8);

}  // namespace tarnwick::test
