#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/unicode.h"
#include "platform/error_text.h"
#include "platform/large_allocator.h"
#include "platform/processor_level.h"
#include "tests/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick::platform {
namespace {

namespace fs = std::filesystem;
using test::CodePageScope;
using test::ScratchDir;
using test::U;

// Shows a table row by its name in test listings and failure reports.
template <class Row>
requires requires(const Row& row) { row.Name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

// A path written with "/" in the system's own separator.
std::u16string Native(std::u16string_view path) {
  std::u16string result(path);
  for (char16_t& unit : result) {
    if (unit == u'/') unit = PathSeparator();
  }
  return result;
}

// Makes the current directory a given folder for one scope.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentDirectoryScope() { fs::current_path(previous_); }
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

 private:
  fs::path previous_;
};

// --- Code pages --------------------------------------------------------------

// The 32-bit program's check runs on x86 of either width, where SSE2 is
// there on every processor that runs a 64-bit system.
TEST(ProcessorLevel, X86_64HasSse2AndATestCanLowerTheLevel) {
#if defined(__x86_64__)
  EXPECT_GE(CurrentProcessorLevel(), ProcessorLevel::Sse2);
#endif
  const ProcessorLevel own = CurrentProcessorLevel();
  {
    const test::ProcessorLevelScope scalar(ProcessorLevel::Scalar);
    EXPECT_EQ(CurrentProcessorLevel(), ProcessorLevel::Scalar);
  }
  EXPECT_EQ(CurrentProcessorLevel(), own);
  {
    // A limit above the processor's own raises nothing.
    const test::ProcessorLevelScope none(ProcessorLevel::Avx2);
    EXPECT_EQ(CurrentProcessorLevel(), own);
  }
  const std::vector<ProcessorLevel> levels = test::ProcessorLevelsHere();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), ProcessorLevel::Scalar);
  EXPECT_EQ(levels.back(), own);
}

// What goes to a stream of bytes: UTF-8 on Windows; on POSIX the locale's
// character set, which the default code page is.
TEST(OutputBytes, AreTheLocalesCharacterSetWithItsSubstitutes) {
  const std::u16string text = u"\u8BD5\u8FD0\u884C [K] \U0001F600 \xE9 \xDCCA\xDCFD";
  {
    const test::CodePageScope utf8(65001);
    EXPECT_EQ(OutputBytes(text), EncodeUtf8(text)) << "as before, escapes included";
  }
  const test::CodePageScope gbk(936);
#ifdef _WIN32
  EXPECT_EQ(OutputBytes(text), EncodeUtf8(text)) << "Windows files and pipes take UTF-8";
#else
  // 试运行, the emoji GBK lacks as "?", é as GBK has it, the escaped bytes as they were.
  EXPECT_EQ(OutputBytes(text), "\xCA\xD4\xD4\xCB\xD0\xD0 [K] ? \xA8\xA6 \xCA\xFD");
  EXPECT_EQ(OutputBytes(u""), "");
  EXPECT_EQ(OutputBytes(u"\xDCCA"), "\xCA");
#endif
}

TEST(CodePage, Windows1252DecodesAndEncodes) {
  const CodePageScope scope(1252);
  EXPECT_FALSE(DefaultCodePageIsUtf8());
  EXPECT_EQ(DecodeDefaultCodePage("\x80\xE9\x41\xFF"), U("€éAÿ"));
  std::string bytes;
  EXPECT_TRUE(EncodeDefaultCodePage(U("€éAÿ"), bytes));
  EXPECT_EQ(bytes, "\x80\xE9\x41\xFF");
}

TEST(CodePage, Windows1252RoundTripsEveryByte) {
  const CodePageScope scope(1252);
  std::string all;
  // The five bytes that Windows-1252 leaves unassigned map to C1 controls and back.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::u16string text = DecodeDefaultCodePage(all);
  EXPECT_EQ(text.size(), all.size());
  std::string bytes;
  EXPECT_TRUE(EncodeDefaultCodePage(text, bytes));
  EXPECT_EQ(bytes, all);
}

TEST(CodePage, Windows936DecodesAndEncodes) {
  const CodePageScope scope(936);
  EXPECT_FALSE(DefaultCodePageIsUtf8());
  EXPECT_EQ(DecodeDefaultCodePage("\xD6\xD0\xCE\xC4 a"), U("中文 a"));
  std::string bytes;
  EXPECT_TRUE(EncodeDefaultCodePage(U("中文 a"), bytes));
  EXPECT_EQ(bytes, "\xD6\xD0\xCE\xC4 a");
}

TEST(CodePage, Utf8CodePageDecodesLeniently) {
  const CodePageScope scope(65001);
  EXPECT_TRUE(DefaultCodePageIsUtf8());
  EXPECT_EQ(DecodeDefaultCodePage("caf\xC3\xA9"), U("café"));
  EXPECT_EQ(DecodeDefaultCodePage("a\xFF"
                                  "b"),
            u"a\uFFFDb");
  std::string bytes;
  EXPECT_TRUE(EncodeDefaultCodePage(U("café 中"), bytes));
  EXPECT_EQ(bytes, "caf\xC3\xA9 \xE4\xB8\xAD");
}

struct UnrepresentableCase {
  const char* Name;
  unsigned CodePage;
  std::u16string Text;
  std::string Bytes;
};

class Unrepresentable : public testing::TestWithParam<UnrepresentableCase> {};

// What the code page lacks becomes "?" and is reported, so a save can keep it otherwise.
TEST_P(Unrepresentable, BecomesQuestionMarkAndIsReported) {
  const CodePageScope scope(GetParam().CodePage);
  std::string bytes;
  EXPECT_FALSE(EncodeDefaultCodePage(GetParam().Text, bytes));
  EXPECT_EQ(bytes, GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Unrepresentable,
    testing::Values(UnrepresentableCase{"thai_in_1252", 1252, U("aกb"), "a?b"},
                    UnrepresentableCase{"chinese_in_1252", 1252, U("中"), "?"},
                    UnrepresentableCase{"kept_and_lost_in_1252", 1252, U("é中"), "\xE9?"},
                    UnrepresentableCase{"thai_in_936", 936, U("กa"), "?a"},
                    UnrepresentableCase{"lone_surrogate_in_1252", 1252, u"a\xD800", "a?"}),
    test::RowName());

// The C locale names plain ASCII, which would lose every other character.
TEST(CodePageDeathTest, PlainAsciiLocaleCountsAsUtf8) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has an ANSI code page, not a locale character set";
#else
  // A fresh process, so that the locale is read after it is set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "C", 1);
        std::exit(DefaultCodePageIsUtf8() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
#endif
}

TEST(CodePage, EmptyTextIsEmptyBytes) {
  const CodePageScope scope(1252);
  std::string bytes = "old";
  EXPECT_TRUE(EncodeDefaultCodePage(u"", bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(DecodeDefaultCodePage(""), u"");
}

// Only a single-byte code page that keeps ASCII may be decoded piece by piece.
TEST(CodePage, SingleByteAsciiOnlyForSingleByteCodePages) {
  const struct {
    unsigned CodePage;
    bool SingleByteAscii;
  } rows[] = {{1252, true}, {1251, true}, {936, false}, {65001, false}};
  for (const auto& row : rows) {
    const CodePageScope scope(row.CodePage);
    EXPECT_EQ(DefaultCodePageIsSingleByteAscii(), row.SingleByteAscii) << row.CodePage;
  }
  // The answer follows a change of code page, not the first one asked.
  const CodePageScope again(1252);
  EXPECT_TRUE(DefaultCodePageIsSingleByteAscii());
}

// --- Letter case -------------------------------------------------------------

struct CaseRow {
  char16_t Unit;
  char16_t Upper;
  char16_t Lower;
};

TEST(LetterCase, MapsOneUnitAtATime) {
  const std::vector<CaseRow> rows = {
      {u'a', u'A', u'a'},
      {u'Z', u'Z', u'z'},
      {u'1', u'1', u'1'},
      {u'_', u'_', u'_'},
      {u'\0', u'\0', u'\0'},
      {u'\u00E9', u'\u00C9', u'\u00E9'},  // é
      {u'\u00C9', u'\u00C9', u'\u00E9'},  // É
      {u'\u00DF', u'\u00DF', u'\u00DF'},  // ß has no one-unit upper case
      {u'\u00FF', u'\u0178', u'\u00FF'},  // ÿ
      {u'\u044F', u'\u042F', u'\u044F'},  // я
      {u'\u4E2D', u'\u4E2D', u'\u4E2D'},  // 中
      {u'\uFB00', u'\uFB00', u'\uFB00'},  // ﬀ needs two units
      {u'\xD801', u'\xD801', u'\xD801'},  // surrogates stay
      {u'\xDC28', u'\xDC28', u'\xDC28'},
  };
  for (const CaseRow& row : rows) {
    EXPECT_EQ(UpperCaseUnit(row.Unit), row.Upper) << std::hex << unsigned{row.Unit};
    EXPECT_EQ(LowerCaseUnit(row.Unit), row.Lower) << std::hex << unsigned{row.Unit};
  }
}

// --- Paths -------------------------------------------------------------------

TEST(Paths, CurrentDirectoryIsTheProcesssOwn) {
  ScratchDir scratch;
  const CurrentDirectoryScope inScratch(scratch.Path());
  EXPECT_EQ(CurrentDirectory(), test::Text(fs::current_path()));
}

struct FullPathCase {
  const char* Name;
  std::u16string Relative;  // "/" stands for the separator
  std::u16string Expected;  // completed against <scratch>/one
};

class FullPathTable : public testing::TestWithParam<FullPathCase> {};

TEST_P(FullPathTable, CompletesAndNormalises) {
  ScratchDir scratch;
  fs::create_directories(scratch.Path() / "one");
  const CurrentDirectoryScope inOne(scratch.Path() / "one");
  const std::u16string base = CurrentDirectory();
  const std::u16string parent = base.substr(0, base.rfind(PathSeparator()));
  std::u16string expected = Native(GetParam().Expected);
  if (expected.starts_with(u"..")) {
    expected = parent + expected.substr(2);
  } else {
    expected = base + expected;
  }
  EXPECT_EQ(FullPath(Native(GetParam().Relative)), expected);
  // An absolute name is normalised the same way.
  EXPECT_EQ(FullPath(base + PathSeparator() + Native(GetParam().Relative)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullPathTable,
    testing::Values(FullPathCase{"plain", u"a.txt", u"/a.txt"},
                    FullPathCase{"dot", u"./a.txt", u"/a.txt"},
                    FullPathCase{"dot_dot", u"sub/../a.txt", u"/a.txt"},
                    FullPathCase{"repeated_separator", u"sub//a.txt", u"/sub/a.txt"},
                    FullPathCase{"inner_dot", u"sub/./a.txt", u"/sub/a.txt"},
                    FullPathCase{"trailing_separator", u"sub/", u"/sub/"},
                    FullPathCase{"parent", u"../b.txt", u"../b.txt"},
                    FullPathCase{"non_ascii", u"\u4E2D/\u00E9.txt", u"/\u4E2D/\u00E9.txt"}),
    test::RowName());

TEST(Paths, FullPathOfAFullPathIsItself) {
  ScratchDir scratch;
  const std::u16string full = scratch.File(u"ok.txt");
  EXPECT_EQ(FullPath(full), full);
}

TEST(Paths, NativeBytesAreUtf8) {
  EXPECT_EQ(PathFromNativeBytes("dir/caf\xC3\xA9-\xE4\xB8\xAD.txt"), U("dir/café-中.txt"));
  EXPECT_EQ(PathFromNativeBytes(""), u"");
}

// Names on POSIX are bytes; every one must reach the same file again.
TEST(Paths, NativeBytesThatAreNotUtf8RoundTrip) {
#ifdef _WIN32
  GTEST_SKIP() << "file names on Windows are UTF-16 code units, not bytes";
#else
  EXPECT_EQ(PathFromNativeBytes("a\xFF"), u"a\xDCFF");
  EXPECT_EQ(PathFromNativeBytes("\xC3(\xED\xA0\x80"), u"\xDCC3(\xDCED\xDCA0\xDC80");
  ScratchDir scratch;
  const std::string folder = scratch.Path().native();
  const std::string rawName = "bad\xFF\xC3(\xED\xA0\x80.txt";
  const std::u16string name = PathFromNativeBytes(folder + "/" + rawName);
  test::WriteBytes(fs::path(folder + "/" + rawName), "x");
  EXPECT_EQ(SystemFiles().Kind(name), FileKind::File);
  FileHandle file = 0;
  ASSERT_EQ(SystemFiles().OpenForReading(name, file), 0u);
  char buffer[4] = {};
  std::size_t read = 0;
  EXPECT_EQ(SystemFiles().Read(file, buffer, sizeof buffer, read), 0u);
  EXPECT_EQ(std::string(buffer, read), "x");
  EXPECT_EQ(SystemFiles().Close(file), 0u);
  EXPECT_EQ(SystemFiles().Remove(name), 0u);
  EXPECT_FALSE(fs::exists(fs::path(folder + "/" + rawName)));
#endif
}

// --- Errors ------------------------------------------------------------------

TEST(ErrorTexts, TrimmingRemovesBlanksAndFullStopsAtTheEnd) {
  const std::vector<std::pair<std::u16string, std::u16string>> rows = {
      {u"Access is denied.\r\n", u"Access is denied"},
      {u"Permission denied", u"Permission denied"},
      {u"x . .\t\0 ", u"x"},
      {u"...", u""},
      {u"", u""},
      {u"a.b", u"a.b"},
      {u" lead", u" lead"},
  };
  for (const auto& [text, trimmed] : rows) EXPECT_EQ(TrimErrorText(text), trimmed);
}

TEST(ErrorTexts, SystemTextIsTrimmed) {
  const std::u16string text = ErrorText(AccessDeniedCode());
  ASSERT_FALSE(text.empty());
  EXPECT_GT(text.back(), u' ');
  EXPECT_NE(text.back(), u'.');
}

// --- Files -------------------------------------------------------------------

TEST(Files, KindOfFileFolderAndMissing) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "a.txt", "a");
  EXPECT_EQ(SystemFiles().Kind(scratch.File(u"a.txt")), FileKind::File);
  EXPECT_EQ(SystemFiles().Kind(test::Text(scratch.Path())), FileKind::Directory);
  EXPECT_EQ(SystemFiles().Kind(scratch.File(u"missing.txt")), FileKind::Missing);
}

TEST(Files, KindFollowsLinks) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "a.txt", "a");
  MAKE_SYMLINK_OR_SKIP("a.txt", scratch.Path() / "link.txt");
  MAKE_SYMLINK_OR_SKIP("gone.txt", scratch.Path() / "dangling.txt");
  EXPECT_EQ(SystemFiles().Kind(scratch.File(u"link.txt")), FileKind::File);
  EXPECT_EQ(SystemFiles().Kind(scratch.File(u"dangling.txt")), FileKind::Missing);
}

TEST(Files, CheckReplaceable) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "writable.txt", "w");
  test::WriteBytes(scratch.Path() / "read-only.txt", "r");
  fs::permissions(scratch.Path() / "read-only.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(SystemFiles().CheckReplaceable(scratch.File(u"read-only.txt")), AccessDeniedCode());
  EXPECT_EQ(SystemFiles().CheckReplaceable(scratch.File(u"writable.txt")), 0u);
  EXPECT_EQ(SystemFiles().CheckReplaceable(scratch.File(u"missing.txt")), 0u);
}

TEST(Files, OpenForReadingRefusesAFolder) {
  ScratchDir scratch;
  FileHandle file = 0;
  EXPECT_NE(SystemFiles().OpenForReading(test::Text(scratch.Path()), file), 0u);
}

TEST(Files, TemporaryFilesAreNewFilesBesideTheTarget) {
  ScratchDir scratch;
  // The longest name a folder takes still leaves room for its temporary file.
  const std::u16string longName(250, u'n');
  for (const std::u16string& name : {std::u16string(u"ok.txt"), longName + u".txt"}) {
    SCOPED_TRACE(testing::Message() << "name of " << name.size() << " units");
    const std::u16string target = scratch.File(name);
    std::u16string first;
    std::u16string second;
    FileHandle firstFile = 0;
    FileHandle secondFile = 0;
    ASSERT_EQ(SystemFiles().CreateTemporary(target, first, firstFile), 0u);
    ASSERT_EQ(SystemFiles().CreateTemporary(target, second, secondFile), 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), scratch.Path());
    std::size_t written = 0;
    EXPECT_EQ(SystemFiles().Write(firstFile, "new", 3, written), 0u);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(SystemFiles().Flush(firstFile), 0u);
    EXPECT_EQ(SystemFiles().Close(firstFile), 0u);
    EXPECT_EQ(SystemFiles().Close(secondFile), 0u);
    EXPECT_EQ(SystemFiles().Replace(first, target), 0u);
    EXPECT_EQ(test::ReadBytes(target), "new");
    EXPECT_EQ(SystemFiles().Remove(second), 0u);
    EXPECT_EQ(SystemFiles().Remove(target), 0u);
    EXPECT_TRUE(fs::is_empty(scratch.Path()));
  }
}

TEST(Files, OpenForOverwriteEmptiesAnExistingFileAndCreatesNone) {
  ScratchDir dir;
  test::WriteBytes(dir.Path() / "ok.txt", "old bytes");
  fs::create_directory(dir.Path() / "folder.txt");
  FileSystem& files = SystemFiles();
  FileHandle file = 0;
  ASSERT_EQ(files.OpenForOverwrite(dir.File(u"ok.txt"), file), 0u);
  std::size_t written = 0;
  EXPECT_EQ(files.Write(file, "new", 3, written), 0u);
  EXPECT_EQ(files.Close(file), 0u);
  EXPECT_EQ(test::ReadBytes(dir.Path() / "ok.txt"), "new");
  EXPECT_NE(files.OpenForOverwrite(dir.File(u"missing.txt"), file), 0u);
  EXPECT_NE(files.OpenForOverwrite(dir.File(u"folder.txt"), file), 0u);
  EXPECT_FALSE(fs::exists(dir.Path() / "missing.txt"));
}

#ifndef _WIN32
// The names a save in a folder finds there, and whether it removes them.
struct LeftName {
  const char* Name;
  std::string File;
  bool Removed;
};

TEST(Files, TemporaryFilesOfProcessesThatAreGoneGoWithTheNextSave) {
  ScratchDir scratch;
  // A process that has ended, and one that still runs.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const pid_t running = fork();
  if (running == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(running, 0);
  const std::string goneId = std::to_string(gone);
  const std::string runningId = std::to_string(running);
  const std::string selfId = std::to_string(getpid());
  const LeftName names[] = {
      {"LeftByAGoneRun", ".ok.txt.tarnwick-" + goneId + "-Ab3xYz", true},
      {"LeftForAnotherResult", ".other.txt.tarnwick-" + goneId + "-Ab3xYz", true},
      {"OfARunningProcess", ".ok.txt.tarnwick-" + runningId + "-Ab3xYz", false},
      {"OfThisProcess", ".ok.txt.tarnwick-" + selfId + "-Ab3xYz", false},
      {"ShortSuffix", ".ok.txt.tarnwick-" + goneId + "-Ab3xY", false},
      {"NoLeadingDot", "ok.txt.tarnwick-" + goneId + "-Ab3xYz", false},
      {"MoreAfterTheSuffix", ".ok.txt.tarnwick-" + goneId + "-Ab3xYz.bak", false},
      {"NoProcessId", ".ok.txt.tarnwick--Ab3xYz", false},
  };
  for (const LeftName& left : names) test::WriteBytes(scratch.Path() / left.File, "x");
  std::u16string temporary;
  FileHandle file = 0;
  ASSERT_EQ(SystemFiles().CreateTemporary(scratch.File(u"ok.txt"), temporary, file), 0u);
  EXPECT_EQ(SystemFiles().Close(file), 0u);
  EXPECT_EQ(SystemFiles().Remove(temporary), 0u);
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  for (const LeftName& left : names) {
    EXPECT_EQ(fs::exists(scratch.Path() / left.File), !left.Removed) << left.Name;
  }
}
#endif

TEST(Files, ResolveLinksOfAPlainFileIsTheFile) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "real.txt", "r");
  EXPECT_EQ(SystemFiles().ResolveLinks(scratch.File(u"real.txt")), scratch.File(u"real.txt"));
  EXPECT_EQ(SystemFiles().ResolveLinks(scratch.File(u"missing.txt")), scratch.File(u"missing.txt"));
}

TEST(Files, ResolveLinksFollowsAChainToTheFinalTarget) {
  ScratchDir scratch;
  fs::create_directories(scratch.Path() / "sub");
  test::WriteBytes(scratch.Path() / "sub" / "real.txt", "r");
  // Relative targets count from the link's own folder.
  MAKE_SYMLINK_OR_SKIP(fs::path("sub") / "second.txt", scratch.Path() / "first.txt");
  MAKE_SYMLINK_OR_SKIP("real.txt", scratch.Path() / "sub" / "second.txt");
  MAKE_SYMLINK_OR_SKIP(scratch.Path() / "sub" / "real.txt", scratch.Path() / "absolute.txt");
  MAKE_SYMLINK_OR_SKIP("nowhere.txt", scratch.Path() / "dangling.txt");
  const std::u16string real = test::Text(scratch.Path() / "sub" / "real.txt");
  EXPECT_EQ(SystemFiles().ResolveLinks(scratch.File(u"first.txt")), real);
  EXPECT_EQ(SystemFiles().ResolveLinks(scratch.File(u"absolute.txt")), real);
  EXPECT_EQ(SystemFiles().ResolveLinks(scratch.File(u"dangling.txt")),
            scratch.File(u"nowhere.txt"));
}

TEST(Files, ResolveLinksEndsOnACycle) {
  ScratchDir scratch;
  MAKE_SYMLINK_OR_SKIP("b.txt", scratch.Path() / "a.txt");
  MAKE_SYMLINK_OR_SKIP("a.txt", scratch.Path() / "b.txt");
  const std::u16string resolved = SystemFiles().ResolveLinks(scratch.File(u"a.txt"));
  EXPECT_TRUE(resolved == scratch.File(u"a.txt") || resolved == scratch.File(u"b.txt"));
  EXPECT_NE(SystemFiles().CheckReplaceable(resolved), 0u);
}

TEST(Files, CopyPermissionsGivesTheTargetsMode) {
  ScratchDir scratch;
  const std::u16string target = scratch.File(u"ok.txt");
  test::WriteBytes(target, "old");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
  fs::permissions(test::PathOf(target), mode);
  std::u16string temporary;
  FileHandle file = 0;
  ASSERT_EQ(SystemFiles().CreateTemporary(target, temporary, file), 0u);
  EXPECT_EQ(SystemFiles().Close(file), 0u);
  EXPECT_EQ(SystemFiles().CopyPermissions(target, temporary), 0u);
  EXPECT_EQ(fs::status(test::PathOf(temporary)).permissions(),
            fs::status(test::PathOf(target)).permissions());
  EXPECT_EQ(SystemFiles().CopyPermissions(scratch.File(u"missing.txt"), temporary), 0u);
  EXPECT_EQ(SystemFiles().Remove(temporary), 0u);
}

TEST(Files, FlushFolderOfAFileInPlaceSucceeds) {
  ScratchDir scratch;
  test::WriteBytes(scratch.Path() / "ok.txt", "new");
  EXPECT_EQ(SystemFiles().FlushFolder(scratch.File(u"ok.txt")), 0u);
}

#ifndef _WIN32
// procfs has no flush for its folders, as some file systems have none.
TEST(Files, FlushFolderWhereTheFileSystemCannotFlushOneIsNoFailure) {
  const int folder = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) GTEST_SKIP() << "no /proc here";
  const int flushed = fsync(folder);
  const int error = errno;
  close(folder);
  if (flushed == 0 || error != EINVAL) GTEST_SKIP() << "/proc flushes its folders here";
  EXPECT_EQ(SystemFiles().FlushFolder(u"/proc/self/status"), 0u);
}
#endif

// Large blocks come from the system zeroed and hold what is written to them,
// end to end, at sizes around a huge page; a size no system grants is refused.
TEST(LargeBlocks, AreZeroedAndHoldWhatIsWrittenToThem) {
  constexpr std::size_t kHuge = std::size_t{1} << 21U;
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{4096}, kHuge - 1, kHuge, kHuge + 1, 5 * kHuge + 3}) {
    auto* block = static_cast<unsigned char*>(AllocateLarge(size));
    ASSERT_NE(block, nullptr);
    for (std::size_t at = 0; at < size; at += 997) ASSERT_EQ(block[at], 0) << size << " " << at;
    ASSERT_EQ(block[size - 1], 0);
    std::memset(block, 0xAB, size);
    EXPECT_EQ(block[size - 1], 0xAB);
    FreeLarge(block, size);
  }
  EXPECT_THROW(AllocateLarge(std::numeric_limits<std::size_t>::max() - 5), std::bad_alloc);
}

// Containers on either side of the size that goes to the system keep their
// items as they grow from one kind of block to the other and shrink back.
TEST(LargeBlocks, ContainersKeepTheirItemsAcrossBothKindsOfBlock) {
  constexpr std::size_t kItems = 3 * LargeAllocator<std::uint32_t>::kLargeBytes / 4;
  LargeVector<std::uint32_t> items;
  for (std::size_t i = 0; i < kItems; ++i) items.push_back(static_cast<std::uint32_t>(i * 7));
  for (std::size_t i = 0; i < kItems; ++i) ASSERT_EQ(items[i], i * 7) << i;
  items.resize(10);
  items.shrink_to_fit();
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(items[i], i * 7);
}

// The advice changes no byte, of the block or beside it, whether the block
// holds whole huge pages or none, and a range past the end of the address
// space is left alone.
TEST(FilledWholeAdvice, ChangesNoByte) {
  constexpr std::size_t kBytes = (std::size_t{6} << 20U) + 123;
  std::vector<unsigned char> bytes(kBytes + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31);
  AdviseFilledWhole(bytes.data() + 1, kBytes);
  AdviseFilledWhole(bytes.data() + 5, 100);
  AdviseFilledWhole(nullptr, 0);
  AdviseFilledWhole(reinterpret_cast<void*>(std::numeric_limits<std::uintptr_t>::max() - 10), 100);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 31)) << i;
  }
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The faults of pages new to the process so far.
long PagesFaulted() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Whether the system backs memory with huge pages where it is advised to.
bool HugePagesOnAdvice() {
  std::string mode;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
  return !mode.empty() && mode.find("[never]") == std::string::npos;
}

// Where the system grants huge pages on advice, a block of many megabytes
// filled after it takes a fault for each huge page within it, where it would
// take one for each small page.
TEST(FilledWholeAdvice, AHeapBlockFillsInHugePages) {
  if (!HugePagesOnAdvice()) GTEST_SKIP() << "no huge pages on advice here";
  constexpr std::size_t kBytes = std::size_t{32} << 20U;
  // NOLINTNEXTLINE(modernize-avoid-c-arrays): a block not filled yet
  const auto block = std::make_unique_for_overwrite<unsigned char[]>(kBytes);
  const long before = PagesFaulted();
  AdviseFilledWhole(block.get(), kBytes);
  std::memset(block.get(), 5, kBytes);
  const long faulted = PagesFaulted() - before;
  EXPECT_EQ(block[kBytes / 2], 5);
  // The small pages of the block's ends, before and after its first and
  // last whole huge page, are 1,024 at most of its 8,192.
  EXPECT_LT(faulted, static_cast<long>(kBytes / 4096 / 4));
}

// After the ask, a block of a few megabytes freed and taken again is memory
// the process holds: filling it again faults in next to no fresh page.
// (The sanitizers' heap is their own, and has no such setting.)
TEST(HeapReuse, ABlockFreedAndTakenAgainTakesNoFreshPages) {
  KeepFreedHeapForReuse();
  constexpr std::size_t kBytes = std::size_t{4} << 20U;
  { const std::vector<unsigned char> first(kBytes, 1); }
  const long before = PagesFaulted();
  const std::vector<unsigned char> second(kBytes, 2);
  const long faulted = PagesFaulted() - before;
  EXPECT_EQ(second[kBytes / 2], 2);
  EXPECT_LT(faulted, static_cast<long>(kBytes / 4096 / 8));
}

// After the ask, the many small blocks that a drop's first file makes, taken
// from the heap's end, fault in huge pages there, where the system grants
// them on advice: far fewer faults than their small pages.
TEST(HeapReuse, SmallBlocksFromTheHeapsEndFaultInHugePages) {
  if (!HugePagesOnAdvice()) GTEST_SKIP() << "no huge pages on advice here";
  KeepFreedHeapForReuse();
  constexpr std::size_t kBlocks = 4096;
  constexpr std::size_t kBlockBytes = 1024;
  std::vector<std::unique_ptr<unsigned char[]>> blocks;  // NOLINT(modernize-avoid-c-arrays)
  blocks.reserve(kBlocks);
  const long before = PagesFaulted();
  for (std::size_t i = 0; i < kBlocks; ++i) {
    // NOLINTNEXTLINE(modernize-avoid-c-arrays): a block filled at once
    blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes));
    std::memset(blocks.back().get(), 9, kBlockBytes);
  }
  const long faulted = PagesFaulted() - before;
  EXPECT_EQ(blocks[kBlocks / 2][kBlockBytes / 2], 9);
  // 4 MiB of small pages is 1,024 faults; the part of the heap's end before
  // its first whole huge page takes half of that at most.
  EXPECT_LT(faulted, static_cast<long>(kBlocks * kBlockBytes / 4096 * 3 / 4));
}
#endif

}  // namespace
}  // namespace tarnwick::platform
