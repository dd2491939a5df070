/*
 * Checks the JSON writer's exact output, then its meaning, by reading that output back with the
 * tests' own parser. String escaping runs as a table whose rows pair a text with the JSON expected
 * for it, while layout is checked on one document built call by call. The read-back proves little
 * unless the parser is strict, so the last test feeds it malformed texts that it must refuse.
 */
#include "app/cli/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "tests/json_parse.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

struct EscapeCase {
  std::string Name;
  std::u16string Text;
  std::u16string Json;
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// EscapeCase.
void PrintTo(const EscapeCase& row, std::ostream* out) { *out << row.Name; }

class JsonEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscaping, WritesTheStringAndReadsBackAsTheSameText) {
  const EscapeCase& c = GetParam();
  std::u16string json;
  AppendJsonString(json, c.Text);
  EXPECT_EQ(EncodeUtf8(json), EncodeUtf8(c.Json));
  // Compares the units themselves, which does not depend on how EncodeUtf8 renders a lone
  // surrogate.
  EXPECT_EQ(json, c.Json);
  const auto parsed = test::ParseJson(EncodeUtf8(json));
  // Must stop the test on failure, as the next check dereferences the optional.
  ASSERT_TRUE(parsed) << "not well-formed: " << EncodeUtf8(json);
  EXPECT_EQ(parsed->String, c.Text);
}

// OtherControls gives its length because the leading NUL would otherwise end the literal at once.
// In TwoHighsThenLow the first D83D has no low unit after it and is escaped, while the second
// pairs with DE00 as U+1F600 and is written as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonEscaping,
    testing::Values(EscapeCase{"Plain", u"count", u"\"count\""}, EscapeCase{"Empty", u"", u"\"\""},
                    EscapeCase{"Quote", u"say \"hi\"", u"\"say \\\"hi\\\"\""},
                    EscapeCase{"Backslash", u"C:\\in\\a.txt", u"\"C:\\\\in\\\\a.txt\""},
                    EscapeCase{"Slash", u"/in/a.txt", u"\"/in/a.txt\""},
                    EscapeCase{"ShortEscapes", u"\b\f\n\r\t", u"\"\\b\\f\\n\\r\\t\""},
                    EscapeCase{"OtherControls", std::u16string(u"\0\x01\x1F", 3),
                               u"\"\\u0000\\u0001\\u001f\""},
                    EscapeCase{"DeleteAndLatin", u"\x7F\u00E9", u"\"\x7F\u00E9\""},
                    EscapeCase{"ChineseAndPair", u"\u5408\U0001F600", u"\"\u5408\U0001F600\""},
                    EscapeCase{"LoneHighAtEnd", u"a\xD83D", u"\"a\\ud83d\""},
                    EscapeCase{"LoneHighBeforeText", u"\xD83Dz", u"\"\\ud83dz\""},
                    EscapeCase{"LoneLow", u"\xDC80x", u"\"\\udc80x\""},
                    EscapeCase{"LowThenHigh", u"\xDE00\xD83D", u"\"\\ude00\\ud83d\""},
                    EscapeCase{"TwoHighsThenLow", u"\xD83D\xD83D\xDE00", u"\"\\ud83d\U0001F600\""}),
    test::RowName());

TEST(JsonWriter, LaysOutMembersInLinesAndInlineContainersOnOneLine) {
  JsonWriter json;
  json.BeginObject();
  json.Key(u"name");
  json.String(u"x");
  json.Key(u"empty");
  json.BeginArray();
  json.EndArray();
  json.Key(u"items");
  json.BeginArray();
  json.BeginObject(JsonWriter::Layout::Inline);
  json.Key(u"n");
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal.
  json.Integer(-9223372036854775807 - 1);
  json.Key(u"list");
  json.BeginArray();  // inside an inline container: inline too
  json.Bool(true);
  json.Null();
  json.EndArray();
  json.EndObject();
  // Follows the inline object in the outer array, so it shows that closing the object brings back
  // one item a line.
  json.Integer(7);
  json.EndArray();
  json.EndObject();
  EXPECT_EQ(EncodeUtf8(json.Text()),
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"empty\": [],\n"
            "  \"items\": [\n"
            "    {\"n\": -9223372036854775808, \"list\": [true, null]},\n"
            "    7\n"
            "  ]\n"
            "}\n");
  const auto parsed = test::ParseJson(EncodeUtf8(json.Text()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)[u"items"][0][u"n"].Integer, INT64_MIN);
}

TEST(JsonReader, RejectsWhatIsNotJson) {
  for (const char* text : {"{\"a\": 1,}", "[1 2]", "\"a\nb\"", "01", "1.5", "{a: 1}", "[",
                           "\"\\x\"", "\"\\u12\"", "true false"}) {
    EXPECT_FALSE(test::ParseJson(text)) << text;
  }
}

}  // namespace
}  // namespace tarnwick
