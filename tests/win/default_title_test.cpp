// The default application title made from the executable's path.
#include "app/win/default_title.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "app/application_title.h"

namespace tarnwick::test {
namespace {

struct TitleCase {
  std::u16string Path;
  std::u16string Title;
};

class DefaultTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(DefaultTitleTest, KeepsTheNameUpToItsFirstFullStopLowerCasedAfterTheFirst) {
  EXPECT_EQ(TitleFromExecutablePath(GetParam().Path), GetParam().Title);
}

// The cut is looked for in the last path part only: "C:\a.b\xYZ" gives "xyz", unharmed by the full
// stop in its folder. ".hidden.exe" has nothing before its first full stop, so its title is empty.
// In "ΣΑΣ" the last letter becomes σ, not the word-final ς, so lower-casing takes no account of a
// letter's place in the word.
INSTANTIATE_TEST_SUITE_P(
    Paths, DefaultTitleTest,
    testing::Values(TitleCase{u"C:\\x\\ABC.EXE", u"Abc"}, TitleCase{u"C:\\x\\My.Tool.exe", u"My"},
                    TitleCase{u"C:\\Tools\\Tarnwick.exe", u"Tarnwick"},
                    TitleCase{u"C:\\a.b\\xYZ", u"xyz"}, TitleCase{u"C:\\x\\ÄÖÜ.exe", u"Äöü"},
                    TitleCase{u"C:\\x\\ΣΑΣ.exe", u"Σασ"}, TitleCase{u"C:\\x\\.hidden.exe", u""},
                    TitleCase{u"NOSLASH.EXE", u"Noslash"}, TitleCase{u"C:\\x\\Q.exe", u"Q"}));

TEST(DefaultTitle, ComesFromThisExecutablesPath) {
  wchar_t path[256] = {};
  GetModuleFileNameW(nullptr, path, 256);
  EXPECT_EQ(win::DefaultTitle(), TitleFromExecutablePath(reinterpret_cast<char16_t*>(path)));
  // This program's name begins with a small "w", so the row also shows that the first letter is
  // not raised to a capital.
  EXPECT_EQ(win::DefaultTitle(), u"win_unit_tests") << "the first code unit stays as it is";
}

}  // namespace
}  // namespace tarnwick::test
