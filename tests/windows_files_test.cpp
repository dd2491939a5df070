// Windows only: share modes, file attributes and the system's code pages,
// through the real Win32 calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "document/text_file.h"
#include "platform/platform.h"
#include "platform/test_seams.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

using platform::ErrorText;
using platform::FullPath;
using test::CodePageScope;
using test::ScratchDir;
using test::U;

// The cast works because wchar_t is 16 bits wide on Windows. The pointer leads into the argument's
// own buffer, so it must not outlive that string; a temporary lasts only until the end of the full
// expression.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

void PutBytes(const std::u16string& path, std::string_view bytes) {
  test::WriteBytes(test::PathOf(path), bytes);
}

std::string BytesOf(const std::u16string& path) { return test::ReadBytes(test::PathOf(path)); }

// A handle of "another program" on a file, closed when the object goes.
class OtherHandle {
 public:
  // OPEN_EXISTING never creates the file. A refused open does not throw but leaves
  // INVALID_HANDLE_VALUE, so callers ask Valid() before relying on the hold.
  OtherHandle(const std::u16string& path, DWORD access, DWORD share)
      : handle_(CreateFileW(Wide(path), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OtherHandle() {
    if (Valid()) CloseHandle(handle_);
  }
  // A copy would close the same handle twice.
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Makes a folder current for one scope.
class CurrentFolderScope {
 public:
  // The old folder is stored in before_ first, then the new one is entered. If entering throws,
  // the destructor does not run and nothing needs restoring.
  explicit CurrentFolderScope(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // The Win32 call reports failure by its return value, whereas std::filesystem::current_path
  // could throw out of a destructor.
  ~CurrentFolderScope() { SetCurrentDirectoryW(before_.c_str()); }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::filesystem::path before_;
};

TLines LinesOf(const std::vector<std::u16string>& texts) {
  TLines lines;
  for (const auto& text : texts) lines.Add(text);
  return lines;
}

// Directory order is unspecified, so the result is compared only where a single name is expected.
// That comparison also shows that a save left no extra file beside its target.
std::vector<std::u16string> Names(const ScratchDir& dir) {
  std::vector<std::u16string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().u16string());
  }
  return names;
}

// The system's part comes from ErrorText, so the expected message follows the language of the
// machine running the test.
std::u16string OpenMessage(const std::u16string& path, DWORD error) {
  return u"Cannot open file \"" + FullPath(path) + u"\". " + ErrorText(error);
}

std::u16string CreateMessage(const std::u16string& path, DWORD error) {
  return u"Cannot create file \"" + FullPath(path) + u"\". " + ErrorText(error);
}

// Gives the message of an OpenError, or "loaded" when nothing was thrown, so a load that wrongly
// succeeds shows up as a readable mismatch. Exceptions of other types pass through and fail the
// test.
std::u16string LoadFailure(const std::u16string& path) {
  try {
    LoadFromFile(path, std::nullopt);
  } catch (const OpenError& error) {
    return error.Message();
  }
  return u"loaded";
}

// Works like LoadFailure, for CreateError. The lines saved differ from what the tests put in the
// file beforehand, so a file that was kept can be told from one that was overwritten.
std::u16string SaveFailure(const std::u16string& path) {
  try {
    SaveToFile(LinesOf({u"[A]", u"x=1"}), path, std::nullopt);
  } catch (const CreateError& error) {
    return error.Message();
  }
  return u"saved";
}

// --- Share modes -----------------------------------------------------------

struct HolderCase {
  const char* Name;
  DWORD Access;
  // What the holder lets other handles do; 0 shares nothing. Windows checks each new open both
  // ways: its access against the existing share modes, and its share mode against the access
  // already granted.
  DWORD Share;
  bool Loads;
};

// A load lets others read the file but not write it, so a writer already
// there, or a reader that shares nothing, keeps it from opening.
const HolderCase kHolderCases[] = {
    {"reader sharing read", GENERIC_READ, FILE_SHARE_READ, true},
    {"reader sharing everything", GENERIC_READ,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
    {"reader sharing nothing", GENERIC_READ, 0, false},
    {"writer sharing read", GENERIC_WRITE, FILE_SHARE_READ, false},
    {"writer sharing everything", GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
};

// The holder opens first and the load comes second. "Writer sharing everything" still fails,
// because the load's own share mode does not admit a handle that already has write access.
TEST(WindowsShareModes, LoadWhileAnotherHandleHoldsTheFile) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"in.txt");
  PutBytes(path, "[A]\r\nx=1\r\n");
  for (const HolderCase& holder : kHolderCases) {
    SCOPED_TRACE(holder.Name);
    // Closed at the end of each pass, so one row's hold cannot influence the next.
    OtherHandle other(path, holder.Access, holder.Share);
    ASSERT_TRUE(other.Valid());
    if (holder.Loads) {
      // The final line break ends the second line and does not start an empty third one.
      EXPECT_EQ(LoadFromFile(path, std::nullopt).Count(), 2u);
    } else {
      EXPECT_EQ(LoadFailure(path), OpenMessage(path, ERROR_SHARING_VIOLATION));
    }
  }
}

// The reverse order of the test above: the platform handle is open first and the rows of the same
// table arrive later.
TEST(WindowsShareModes, OpenForReadingLetsOthersReadButNotWrite) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"in.txt");
  PutBytes(path, "x");
  platform::FileHandle file = 0;
  ASSERT_EQ(platform::SystemFiles().OpenForReading(path, file), 0u);
  for (const HolderCase& later : kHolderCases) {
    SCOPED_TRACE(later.Name);
    // Only a reader that lets this handle go on reading gets in.
    const bool opens = later.Access == GENERIC_READ && (later.Share & FILE_SHARE_READ) != 0;
    // The temporary closes at the end of this statement, so later rows meet only the handle under
    // test. "Reader sharing nothing" is refused because the open handle already reads.
    EXPECT_EQ(OtherHandle(path, later.Access, later.Share).Valid(), opens);
  }
  EXPECT_EQ(platform::SystemFiles().Close(file), 0u);
}

TEST(WindowsShareModes, SaveOverAFileAnotherHandleHoldsFailsAndKeepsIt) {
  // None of these includes FILE_SHARE_DELETE, which replacing the file by a rename needs. Even a
  // holder that shares both reading and writing therefore blocks the save.
  const DWORD shares[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};
  for (const DWORD share : shares) {
    SCOPED_TRACE(share);
    ScratchDir dir;
    const std::u16string path = dir.File(u"ok.txt");
    PutBytes(path, "[Old]\r\nkept=1\r\n");
    {
      // Kept in a block of its own so that it closes before the bytes are read back; with a share
      // mode of 0 that read would be refused too.
      OtherHandle other(path, GENERIC_READ, share);
      ASSERT_TRUE(other.Valid());
      EXPECT_EQ(SaveFailure(path), CreateMessage(path, ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(BytesOf(path), "[Old]\r\nkept=1\r\n");
    // A single name proves that the failed save left no temporary file behind.
    EXPECT_EQ(Names(dir), std::vector<std::u16string>{u"ok.txt"});
  }
}

// --- Attributes ------------------------------------------------------------

TEST(WindowsAttributes, SaveToAReadOnlyFileFailsWithTheCreateError) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"ok.txt");
  PutBytes(path, "[Old]\r\n");
  ASSERT_NE(SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_READONLY), FALSE);
  EXPECT_EQ(SaveFailure(path), CreateMessage(path, ERROR_ACCESS_DENIED));
  EXPECT_EQ(BytesOf(path), "[Old]\r\n");
  EXPECT_EQ(Names(dir), std::vector<std::u16string>{u"ok.txt"});
  // DeleteFileW refuses a read-only file, so the attribute is cleared before the scratch folder
  // goes out of scope.
  SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
}

// The save gets the bare name "ok.txt", yet the message must hold the full path. The read-only
// attribute only serves to provoke the error.
TEST(WindowsAttributes, SaveRelativeToTheCurrentDirectoryNamesTheFullPath) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"ok.txt");
  PutBytes(path, "[Old]\r\n");
  ASSERT_NE(SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_READONLY), FALSE);
  {
    // The block restores the earlier folder before the scratch folder goes, since Windows does not
    // remove a directory that is a process's current one.
    CurrentFolderScope current(dir.Path());
    EXPECT_EQ(SaveFailure(u"ok.txt"), CreateMessage(path, ERROR_ACCESS_DENIED));
  }
  SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsAttributes, SaveKeepsTheTargetsHiddenAttribute) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"ok.txt");
  PutBytes(path, "[Old]\r\n");
  ASSERT_NE(SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_HIDDEN), FALSE);
  SaveToFile(LinesOf({u"[A]"}), path, std::nullopt);
  EXPECT_EQ(BytesOf(path), "[A]\r\n");
  // Masked instead of compared whole, because other bits such as the archive one may be set as
  // well.
  EXPECT_NE(GetFileAttributesW(Wide(path)) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Names(dir), std::vector<std::u16string>{u"ok.txt"});
}

// The rename puts a new file in place; the attributes it keeps are copied onto it first.
TEST(WindowsAttributes, SaveKeepsTheTargetsSystemAndArchiveAttributes) {
  // Two attributes alone, then three together, so a copy that carries over just one bit is
  // noticed.
  const DWORD kept[] = {FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE};
  for (const DWORD attributes : kept) {
    SCOPED_TRACE(attributes);
    ScratchDir dir;
    const std::u16string path = dir.File(u"ok.txt");
    PutBytes(path, "[Old]\r\n");
    ASSERT_NE(SetFileAttributesW(Wide(path), attributes), FALSE);
    SaveToFile(LinesOf({u"[A]"}), path, std::nullopt);
    EXPECT_EQ(BytesOf(path), "[A]\r\n");
    // A new file is marked for archiving as well, whatever the old one was.
    EXPECT_EQ(GetFileAttributesW(Wide(path)) & attributes, attributes);
    EXPECT_EQ(Names(dir), std::vector<std::u16string>{u"ok.txt"});
    SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
  }
}

// Renaming a new file onto the link's own path would replace the link. The test therefore checks
// both that the target got the text and that the link is still a link.
TEST(WindowsLinks, SaveThroughASymbolicLinkWritesItsTarget) {
  ScratchDir dir;
  const std::u16string target = dir.File(u"target.txt");
  const std::u16string link = dir.File(u"link.txt");
  PutBytes(target, "[Old]\r\n");
  // The result is ignored here; the attributes read next decide whether a real link exists.
  CreateSymbolicLinkW(Wide(link), Wide(target), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Creating links needs a privilege or developer mode, and Wine only pretends to.
  const DWORD attributes = GetFileAttributesW(Wide(link));
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first check a missing link would seem
  // to carry the reparse bit.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "symbolic links cannot be created here";
  }
  EXPECT_EQ(platform::SystemFiles().Kind(link), platform::FileKind::File);
  EXPECT_EQ(platform::SystemFiles().ResolveLinks(link), FullPath(target));
  SaveToFile(LinesOf({u"[A]"}), link, std::nullopt);
  EXPECT_EQ(BytesOf(target), "[A]\r\n");
  // GetFileAttributesW describes the link itself, not the file it leads to.
  EXPECT_NE(GetFileAttributesW(Wide(link)) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// --- Code pages --------------------------------------------------------------

struct CodePageCase {
  unsigned CodePage;
  const char* Text;  // UTF-8 source text
  std::string Bytes;
};

// Each row gives the same text in UTF-8 and in the code page. U+20AC, for example, is E2 82 AC in
// UTF-8 and the single byte 80 in 1252, while in 936 U+00E9 takes the two bytes A8 A6.
const CodePageCase kRepresentable[] = {
    {1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
    {1252, "\xC3\x80\xC3\xBF", "\xC0\xFF"},
    {936, "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
    {936, "\xC4\x81 \xC3\xA9", "\xA8\xA1 \xA8\xA6"},
    {65001, "\xC3\xA9\xE4\xB8\xAD", "\xC3\xA9\xE4\xB8\xAD"},
};

TEST(WindowsCodePages, RepresentableTextConvertsBothWays) {
  for (const CodePageCase& c : kRepresentable) {
    SCOPED_TRACE(c.Text);
    CodePageScope scope(c.CodePage);
    std::string bytes;
    EXPECT_TRUE(platform::EncodeDefaultCodePage(U(c.Text), bytes));
    EXPECT_EQ(bytes, c.Bytes);
    EXPECT_EQ(platform::DecodeDefaultCodePage(c.Bytes), U(c.Text));
    EXPECT_EQ(platform::DefaultCodePageIsUtf8(), c.CodePage == CP_UTF8);
  }
}

// Built by appending: GCC 12 misreads a prepend as an overlapping copy.
std::u16string Header(std::u16string_view name) {
  std::u16string header(u"[");
  header.append(name);
  header.push_back(u']');
  return header;
}

TEST(WindowsCodePages, FilesRoundTripInTheDefaultCodePage) {
  for (const CodePageCase& c : kRepresentable) {
    SCOPED_TRACE(c.Text);
    CodePageScope scope(c.CodePage);
    ScratchDir dir;
    const std::u16string path = dir.File(u"ok.txt");
    const std::u16string header = Header(U(c.Text));
    SaveToFile(LinesOf({header}), path, std::nullopt);
    // Only the UTF-8 code page gets a byte order mark. The first 1252 row is written as "[caf\xE9
    // \x80]" and a line break, with nothing in front.
    const std::string mark = c.CodePage == CP_UTF8 ? "\xEF\xBB\xBF" : "";
    EXPECT_EQ(BytesOf(path), mark + "[" + c.Bytes + "]\r\n");
    // Starts as an encoding that no row expects, so a load that leaves it untouched fails the
    // check below.
    TextEncoding used = TextEncoding::Utf16BE;
    const TLines lines = LoadFromFile(path, std::nullopt, &used);
    ASSERT_EQ(lines.Count(), 1u);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(used, c.CodePage == CP_UTF8 ? TextEncoding::Utf8 : TextEncoding::DefaultCodePage);
  }
}

// Converts with flags of 0, which allows best-fit and default characters, and so shows what
// Windows makes of text that does not fit. The first call only measures and the second fills. The
// explicit length keeps a terminating zero out of the result.
std::string LenientBytes(unsigned codePage, const std::u16string& text) {
  const int size = WideCharToMultiByte(codePage, 0, Wide(text), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, Wide(text), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

struct LostCase {
  unsigned CodePage;
  const char* Text;  // UTF-8 source text
  const char* Why;
};

// The first four rows turn into ordinary characters, so looking for a question mark would miss the
// loss. U+0101 is lost in 1252 but stands among the representable rows for 936.
const LostCase kUnrepresentable[] = {
    {1252, "\xC4\x81", "U+0101 best fits to a"},
    {1252, "x\xC4\x80y", "U+0100 best fits to A"},
    {1252, "\xEF\xBC\xA1", "fullwidth A best fits to A"},
    {1252, "\xE2\x88\x9E", "infinity best fits to 8"},
    {1252, "\xE4\xB8\xAD", "a CJK character becomes the default character"},
    {936, "\xE0\xB8\x81", "a Thai letter becomes the default character"},
    {936, "\xEA\xB0\x80", "a Hangul syllable becomes the default character"},
};

// The encoder returns false but still fills in the lossy bytes: for the first row, false together
// with "a".
TEST(WindowsCodePages, CharactersTheCodePageLacksAreReported) {
  for (const LostCase& c : kUnrepresentable) {
    SCOPED_TRACE(c.Why);
    CodePageScope scope(c.CodePage);
    std::string bytes;
    EXPECT_FALSE(platform::EncodeDefaultCodePage(U(c.Text), bytes));
    EXPECT_EQ(bytes, LenientBytes(c.CodePage, U(c.Text)));
  }
}

// Where encoding would lose text, the file is written as UTF-8 with a mark instead. U+0101 under
// 1252 gives EF BB BF C4 81 and a line break, not "a".
TEST(WindowsCodePages, SaveOfLackingCharactersFallsBackToUtf8) {
  for (const LostCase& c : kUnrepresentable) {
    SCOPED_TRACE(c.Why);
    CodePageScope scope(c.CodePage);
    ScratchDir dir;
    const std::u16string path = dir.File(u"ok.txt");
    SaveToFile(LinesOf({U(c.Text)}), path, std::nullopt);
    EXPECT_EQ(BytesOf(path), std::string("\xEF\xBB\xBF") + c.Text + "\r\n");
  }
}

// A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. The encoder still
// returns true, unlike for characters missing from 1252 or 936.
TEST(WindowsCodePages, Utf8CodePageRepresentsEvenALoneSurrogate) {
  CodePageScope scope(CP_UTF8);
  std::string bytes;
  EXPECT_TRUE(platform::EncodeDefaultCodePage(u"a\xD800", bytes));
  EXPECT_EQ(bytes, "a\xEF\xBF\xBD");
}

TEST(WindowsCodePages, UnmappedBytesDecodeWithoutFailing) {
  // 1252 assigns no character to 81 and 9D, which decode to the control codes of the same value.
  // FF can never occur in UTF-8 and gives U+FFFD.
  const struct {
    unsigned CodePage;
    std::string Bytes;
    std::u16string Text;
  } kCases[] = {
      {1252, "\x81\x9D", u"\x0081\x009D"},
      {65001, "a\xFF", u"a\xFFFD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.CodePage);
    CodePageScope scope(c.CodePage);
    EXPECT_EQ(platform::DecodeDefaultCodePage(c.Bytes), c.Text);
  }
  // A lead byte without its trail byte becomes one substitute character.
  CodePageScope scope(936);
  const std::u16string text = platform::DecodeDefaultCodePage("a\x81");
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0], u'a');
  // Which substitute appears is left open; it only must not be a null.
  EXPECT_NE(text[1], u'\0');
}

// Setting 936 first shows that 0 really clears it. On a 1252 system, a leftover 936 would give A8
// A6 for the last letter instead of E9.
TEST(WindowsCodePages, NoTestCodePageMeansTheAnsiCodePage) {
  platform::SetDefaultCodePageForTesting(936);
  platform::SetDefaultCodePageForTesting(0);
  const std::u16string text = u"caf\x00E9";
  std::string bytes;
  // The return value is not checked, since whether the text fits depends on the machine's own code
  // page.
  platform::EncodeDefaultCodePage(text, bytes);
  EXPECT_EQ(bytes, LenientBytes(GetACP(), text));
  EXPECT_EQ(platform::DefaultCodePageIsUtf8(), GetACP() == CP_UTF8);
}

// --- Paths and error texts -------------------------------------------------

TEST(WindowsPaths, FullPathCompletesAndNormalises) {
  const std::u16string current = platform::CurrentDirectory();
  ASSERT_FALSE(current.empty());
  const std::u16string folder = current.back() == u'\\' ? current : current + u"\\";
  EXPECT_EQ(FullPath(u"a.txt"), folder + u"a.txt");
  EXPECT_EQ(FullPath(u"C:\\x\\..\\y.txt"), u"C:\\y.txt");
  EXPECT_EQ(FullPath(u"C:/x/y.txt"), u"C:\\x\\y.txt");
  // Empty input stays empty and does not become the current folder.
  EXPECT_EQ(FullPath(u""), u"");
}

TEST(WindowsPaths, LongPathsAreReadWhole) {
  // Longer than the first guess of MAX_PATH code units.
  const std::u16string name = u"C:\\" + std::u16string(300, u'a') + u"\\b.txt";
  EXPECT_EQ(FullPath(name), name);

  ScratchDir dir;
  std::vector<std::u16string> folders{u"\\\\?\\" + dir.File(u"deep")};
  while (folders.back().size() < 320) folders.push_back(folders.back() + u"\\folder");
  for (const auto& folder : folders) ASSERT_NE(CreateDirectoryW(Wide(folder), nullptr), FALSE);
  // Drops the four characters of the prefix, leaving at least 316, still beyond MAX_PATH.
  const std::u16string deepest = folders.back().substr(4);
  const std::filesystem::path before = std::filesystem::current_path();
  // The outcome is only remembered here, because the folder must be restored and the deep tree
  // removed before the test may skip.
  const bool entered = SetCurrentDirectoryW(Wide(deepest)) != FALSE;
  const std::u16string current = platform::CurrentDirectory();
  // Must come before the removal below, as the deepest folder cannot be removed while it is
  // current.
  SetCurrentDirectoryW(before.c_str());
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(Wide(*it));
  if (!entered) GTEST_SKIP() << "the system refuses a current directory this long";
  EXPECT_EQ(current, deepest);
}

TEST(WindowsErrors, ErrorTextsAreTheSystemsTrimmed) {
  for (const DWORD code :
       {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}}) {
    SCOPED_TRACE(code);
    const std::u16string text = ErrorText(code);
    ASSERT_FALSE(text.empty());
    // Anything above a space rules out trailing blanks, tabs and the line break that Windows puts
    // at the end of its messages.
    EXPECT_GT(text.back(), u' ');
    EXPECT_NE(text.back(), u'.');
  }
  EXPECT_EQ(platform::AccessDeniedCode(), static_cast<platform::ErrorCode>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace tarnwick
