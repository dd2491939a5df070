// The command line's messages: placeholders filled in a translation's own
// order, the catalog compiled into the program, and the language a Windows
// UI language picks.
#include "app/cli/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/cli/option_table.h"
#include "base/unicode.h"
#include "platform/platform.h"

namespace tarnwick {
namespace {

struct FormatCase {
  const char16_t* Pattern;
  const char16_t* Text;
};

TEST(Format, FillsPlaceholdersInOrderOrByNumber) {
  const FormatCase cases[] = {
      {u"line %s: %s", u"line 7: [K] v"},
      {u"%2$s, then %1$s", u"[K] v, then 7"},
      {u"%1$s and %1$s", u"7 and 7"},
      {u"100%% of %s", u"100% of 7"},
      {u"%s %s %s", u"7 [K] v %s"},
      {u"%3$s", u"%3$s"},
      {u"%0$s", u"%0$s"},
      {u"%d and %", u"%d and %"},
      {u"\u7B2C %1$s \u884C", u"\u7B2C 7 \u884C"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Format(c.Pattern, {u"7", u"[K] v"}), c.Text) << EncodeUtf8(c.Pattern);
  }
}

TEST(Messages, WithoutACatalogAreTheirEnglish) {
  EXPECT_EQ(Tr("no file given"), u"no file given");
  EXPECT_EQ(TrPlural("%s entry unchanged", "%s entries unchanged", 1), u"%s entry unchanged");
  EXPECT_EQ(TrPlural("%s entry unchanged", "%s entries unchanged", 0), u"%s entries unchanged");
  EXPECT_EQ(TrPlural("%s entry unchanged", "%s entries unchanged", 2), u"%s entries unchanged");
}

TEST(BuiltInCatalog, IsChineseSortedAndTranslatesEveryOption) {
  EXPECT_EQ(kBuiltInCatalog.Language, "zh_CN");
  ASSERT_FALSE(kBuiltInCatalog.Messages.empty());
  EXPECT_TRUE(std::is_sorted(kBuiltInCatalog.Messages.begin(), kBuiltInCatalog.Messages.end(),
                             [](const platform::CatalogMessage& a,
                                const platform::CatalogMessage& b) { return a.Id < b.Id; }));
  for (const OptionRow& row : kOptionTable) {
    for (const char* message : {row.Help, row.Manual}) {
      const auto text = platform::FindBuiltInMessage(kBuiltInCatalog, message);
      ASSERT_TRUE(text) << message;
      EXPECT_NE(*text, message);
      EXPECT_FALSE(IsAscii(*text)) << message;
    }
  }
  // A plural message is found by its singular, and gives its one form.
  const auto plural = platform::FindBuiltInMessage(kBuiltInCatalog, "%s entry unchanged");
  ASSERT_TRUE(plural);
  EXPECT_EQ(DecodeUtf8Lenient(*plural),
            u"%s \u4E2A\u6761\u76EE\u4FDD\u6301\u4E0D\u53D8");  // %s 个条目保持不变
  EXPECT_FALSE(platform::FindBuiltInMessage(kBuiltInCatalog, "no such message"));
  EXPECT_FALSE(platform::FindBuiltInMessage(kBuiltInCatalog, ""));
}

struct UiLanguageCase {
  std::uint16_t LangId;
  const char* Language;
};

TEST(CatalogLanguage, EveryChineseUiLanguagePicksChineseAndNoOtherDoes) {
  const UiLanguageCase cases[] = {
      {0x0804, "zh_CN"},  // Chinese (PRC)
      {0x0404, "zh_CN"},  // Chinese (Taiwan)
      {0x0C04, "zh_CN"},  // Chinese (Hong Kong)
      {0x1004, "zh_CN"},  // Chinese (Singapore)
      {0x1404, "zh_CN"},  // Chinese (Macao)
      {0x7804, "zh_CN"},  // Chinese, neutral
      {0x0409, ""},       // English (United States)
      {0x0411, ""},       // Japanese
      {0x0412, ""},       // Korean
      {0x0407, ""},       // German
      {0x0000, ""},
  };
  for (const UiLanguageCase& c : cases) {
    EXPECT_EQ(platform::CatalogLanguageOf(c.LangId), c.Language) << std::hex << c.LangId;
  }
}

}  // namespace
}  // namespace tarnwick
