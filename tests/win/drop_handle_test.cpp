// Reading the paths out of a drop handle laid out as the shell lays it out.
#include "app/win/drop_handle.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/win_test_support.h"
#include "tests/test_support.h"

namespace tarnwick::test {
namespace {

TEST(DropHandle, GivesThePathsInDropOrderWholeWhateverTheirLength) {
  // The list is unsorted and holds "b.txt" twice, so sorting or dropping duplicates would fail the
  // comparison. The "x" path is 3 + 252 = 255 code units and the "y" path 3 + 253 = 256, either
  // side of a 256-unit buffer with its NUL.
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
    // The inner block ends the handle's life before the last check, because its destructor is what
    // releases the drop.
    const win::DropHandle handle(drop);
    EXPECT_EQ(handle.Paths(), paths);
    EXPECT_TRUE(DropIsHeld(drop));
  }
  EXPECT_FALSE(DropIsHeld(drop)) << "DragFinish when the handle goes";
}

// A drop whose paths are in the ANSI code page; list holds them with their NULs.
HDROP MakeAnsiDrop(std::string_view list) {
  // GHND zeroes the block, so the one byte beyond the list is already the NUL that closes it.
  const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() + 1);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the offset from the start of the header to the first path, which here follows the
  // header directly.
  header->pFiles = sizeof(DROPFILES);
  header->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Every path as DragQueryFileW gives it, one index at a time.
std::vector<std::u16string> QueriedPaths(HDROP drop) {
  std::vector<std::u16string> paths;
  // The index 0xFFFFFFFF asks for the number of paths instead of a path.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    // With no buffer the call returns the length without the closing NUL, hence the one unit more.
    std::vector<wchar_t> buffer(DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
    DragQueryFileW(drop, index, buffer.data(), static_cast<UINT>(buffer.size()));
    paths.emplace_back(reinterpret_cast<const char16_t*>(buffer.data()));
  }
  return paths;
}

TEST(DropHandle, ReadsAnAnsiDrop) {
  // The length is given because the text holds NULs: each path is 11 bytes and its NUL, so two
  // make 24. Built from a plain C string, the view would end after the first path.
  const win::DropHandle handle(MakeAnsiDrop({"C:\\in\\a.txt\0C:\\in\\B.TXT\0", 24}));
  EXPECT_EQ(handle.Paths(), (std::vector<std::u16string>{u"C:\\in\\a.txt", u"C:\\in\\B.TXT"}));
}

TEST(DropHandle, GivesWhatDragQueryFileWGivesForEachIndex) {
  std::string everyByte;
  // Starting at 0x20 keeps NUL out, which would otherwise split this one path in two.
  for (int unit = 0x20; unit <= 0xFF; ++unit) everyByte.push_back(static_cast<char>(unit));
  std::vector<std::u16string> many;
  for (int index = 0; index < 500; ++index)
    many.push_back(u"C:\\in\\" + U(std::to_string(index)) + u".txt");
  for (const HDROP drop :
       {MakeAnsiDrop(std::string("C:\\\xE9t\xE9.txt\0", 14) + everyByte + std::string(1, '\0')),
        MakeAnsiDrop({"\0", 1}), MakeDrop({}), MakeDrop(many),
        MakeDrop({u"C:\\文本.txt", u"", u"C:\\" + std::u16string(600, u'z')})}) {
    // The expected paths must be read first, since the DropHandle on the next line releases the
    // drop when it goes.
    const std::vector<std::u16string> expected = QueriedPaths(drop);
    EXPECT_EQ(win::DropHandle(drop).Paths(), expected);
  }
}

TEST(DropHandle, AnInvalidHandleHasNoPaths) {
  EXPECT_EQ(win::DropHandle(nullptr).Paths(), std::vector<std::u16string>{});
}

}  // namespace
}  // namespace tarnwick::test
