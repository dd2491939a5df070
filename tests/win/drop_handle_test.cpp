// Reading the paths out of a drop handle laid out as the shell lays it out.
#include "app/win/drop_handle.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>

#include "tests/win/win_test_support.h"

namespace tarnwick::test {
namespace {

TEST(DropHandle, GivesThePathsInDropOrderWholeWhateverTheirLength) {
  const std::vector<std::u16string> paths = {u"C:\\in\\b.txt",
                                             u"C:\\in\\a.txt",
                                             u"C:\\in\\b.txt",
                                             u"C:\\" + std::u16string(252, u'x'),
                                             u"C:\\" + std::u16string(253, u'y'),
                                             u"C:\\" + std::u16string(600, u'z'),
                                             u"C:\\文本.txt"};
  ASSERT_EQ(paths[3].size(), 255u);
  ASSERT_EQ(paths[4].size(), 256u);
  const HDROP drop = MakeDrop(paths);
  {
    const win::DropHandle handle(drop);
    EXPECT_EQ(handle.Paths(), paths);
    EXPECT_TRUE(DropIsHeld(drop));
  }
  EXPECT_FALSE(DropIsHeld(drop)) << "DragFinish when the handle goes";
}

TEST(DropHandle, ReadsAnAnsiDrop) {
  const char paths[] = "C:\\in\\a.txt\0C:\\in\\B.TXT\0";
  const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof paths);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), paths, sizeof paths);
  GlobalUnlock(memory);
  const win::DropHandle handle(static_cast<HDROP>(memory));
  EXPECT_EQ(handle.Paths(), (std::vector<std::u16string>{u"C:\\in\\a.txt", u"C:\\in\\B.TXT"}));
}

TEST(DropHandle, AnInvalidHandleHasNoPaths) {
  EXPECT_EQ(win::DropHandle(nullptr).Paths(), std::vector<std::u16string>{});
}

}  // namespace
}  // namespace tarnwick::test
