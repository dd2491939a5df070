#include "app/application_title.h"

#include <gtest/gtest.h>

namespace tarnwick::desktop {
namespace {

struct TitleCase {
  std::u16string_view executablePath;
  std::u16string_view title;
};

const TitleCase kTitleCases[] = {
    {u"/opt/tools/ABC.EXE", u"Abc"}, {u"/opt/tools/My.Tool.exe", u"My"},
    {u"tarnwick", u"tarnwick"},      {u"/usr/bin/TARNWICK", u"Tarnwick"},
    {u"/opt/v1.2/Merge", u"Merge"},  // a full stop in a folder does not cut
    {u"/opt/ÄÖÜ.exe", u"Äöü"},       // letters beyond ASCII are lowered too
    {u"/opt/aBC", u"abc"},           // the first one is left as it is
    {u"/opt/.hidden", u""},
};

TEST(TitleFromExecutablePath, CutsAtTheFirstFullStopAndLowersAllButTheFirst) {
  for (const TitleCase& c : kTitleCases) {
    EXPECT_EQ(TitleFromExecutablePath(c.executablePath), c.title)
        << testing::PrintToString(std::u16string(c.executablePath));
  }
}

}  // namespace
}  // namespace tarnwick::desktop
