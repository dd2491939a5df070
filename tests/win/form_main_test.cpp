// The real main form, built as the main block builds it: its window and
// memo, drops posted with real drop handles, and the failure box.
#include "app/win/form_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/application_title.h"
#include "app/win/application.h"
#include "app/win/default_title.h"
#include "base/failure.h"
#include "platform/platform.h"
#include "tests/support/win_test_support.h"
#include "tests/test_support.h"

namespace tarnwick::test {
namespace {

using win::Application;
using win::FormMain;

// LogLines cuts off as many lines as this list has, so it must match what the form writes at its
// creation.
const std::vector<std::u16string> Instructions = {u"拖入需要合并的文件", u"注意文件格式必须是",
                                                  u"[XXX]", u"XXX=数值"};
const std::u16string StartLine = u"开始合并文本数据...";
const std::u16string SuccessLine = u"合并成功：";
const std::u16string NoMapping =
    u"No mapping for the Unicode character exists in the target multi-byte code page.";

std::u16string ModulePath() {
  wchar_t path[1024] = {};
  GetModuleFileNameW(nullptr, path, 1024);
  return reinterpret_cast<const char16_t*>(path);
}

// Result bytes as the engine writes them: a mark only where the default code page is UTF-8.
std::string ResultBytes(std::string_view text) {
  return (platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : "") + std::string(text);
}

// Each test gets a new form in a new scratch folder that is also the current directory, so
// "ok.txt" from one test cannot reach another. FormMain is shared by the whole program: SetUp
// fills it through CreateForm and TearDown empties it.
class FormMainTest : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    Application.MainFormOnTaskBar = true;
    // The old directory has to be read before the next line replaces it, as TearDown goes back to
    // it.
    previousDirectory_ = platform::CurrentDirectory();
    SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(Folder().c_str()));
    Application.CreateForm(FormMain);
    FormMain->Show(SW_SHOWNORMAL);
    PumpMessages();
  }

  void TearDown() override {
    Application.FreeForm(FormMain);
    // The pointer is cleared so that nothing handled by the pump below, or run later, can use the
    // freed form through it.
    FormMain = nullptr;
    PumpMessages();
    // This comes before scratch_ is destroyed, because Windows does not remove a folder that is a
    // process's current directory.
    SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(previousDirectory_.c_str()));
  }

  std::u16string Folder() const { return Text(scratch_.Path()); }
  std::u16string File(std::u16string_view name) const { return scratch_.File(name); }
  std::u16string OutputPath() const { return Folder() + u"\\ok.txt"; }

  // Posts a drop of the paths and handles it; returns the handle, now released.
  HDROP Drop(const std::vector<std::u16string>& paths) {
    const HDROP drop = MakeDrop(paths);
    // The message is posted as the shell would post it, and PumpMessages then runs the form's
    // handler on this thread. When Drop returns, the merge is over and the memo and result file
    // can be read at once. The returned handle is good only for asking DropIsHeld about it.
    PostMessageW(FormMain->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    PumpMessages();
    return drop;
  }

  // The memo's lines after the instructions.
  std::vector<std::u16string> LogLines() const {
    std::vector<std::u16string> lines = FormMain->Memo1->Lines();
    // This needs the memo to hold at least the instruction lines, since erasing past the end is
    // undefined.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(Instructions.size()));
    return lines;
  }

 private:
  ScratchDir scratch_;
  std::u16string previousDirectory_;
};

TEST_F(FormMainTest, ShowsTheCaptionAndTheFourInstructionLines) {
  EXPECT_EQ(WindowText(FormMain->Handle()), u"文本文件数值合并");
  EXPECT_EQ(FormMain->Memo1->Lines(), Instructions);
  EXPECT_EQ(ClassNameOf(FormMain->Handle()), u"TFormMain");
}

TEST_F(FormMainTest, HasAClientAreaOf555By424At96DpiFilledByTheMemo) {
  // The expected sizes below are in pixels at 96 DPI, so at another scale they would mean nothing
  // and the test stops here.
  ASSERT_EQ(FormMain->PixelsPerInch(), 96u) << "the display is expected at 96 DPI";
  RECT client = {};
  // A client rectangle starts at 0,0, so right and bottom are its width and height. GetWindowRect
  // gives screen coordinates, and there the size is a difference.
  GetClientRect(FormMain->Handle(), &client);
  EXPECT_EQ(client.right, 555);
  EXPECT_EQ(client.bottom, 424);
  RECT memo = {};
  GetWindowRect(FormMain->Memo1->Handle(), &memo);
  EXPECT_EQ(memo.right - memo.left, 555);
  EXPECT_EQ(memo.bottom - memo.top, 424);
}

TEST_F(FormMainTest, WindowIsASizeableTopLevelDropTargetOnTheTaskbar) {
  const auto style = static_cast<DWORD>(GetWindowLongW(FormMain->Handle(), GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(FormMain->Handle(), GWL_EXSTYLE));
  for (const DWORD bit : {DWORD{WS_THICKFRAME}, DWORD{WS_SYSMENU}, DWORD{WS_MINIMIZEBOX},
                          DWORD{WS_MAXIMIZEBOX}, DWORD{WS_CAPTION}}) {
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole value
    // demands both, where a test for non-zero would accept one.
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  EXPECT_NE(exStyle & WS_EX_ACCEPTFILES, 0u) << "FormCreate makes the window a drop target";
  EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0u);
  EXPECT_EQ(GetWindow(FormMain->Handle(), GW_OWNER), nullptr);
}

TEST_F(FormMainTest, MemoIsEditableWrapsWithoutScrollBarsAndHasNoLengthLimit) {
  const HWND memo = FormMain->Memo1->Handle();
  const auto style = static_cast<DWORD>(GetWindowLongW(memo, GWL_STYLE));
  EXPECT_NE(style & ES_MULTILINE, 0u);
  EXPECT_NE(style & ES_WANTRETURN, 0u) << "Enter inserts a line break";
  EXPECT_EQ(style & ES_READONLY, 0u);
  EXPECT_EQ(style & ES_AUTOHSCROLL, 0u) << "words wrap";
  EXPECT_EQ(style & (WS_VSCROLL | WS_HSCROLL), 0u);
  // Past the EDIT control's default limit of 30000 code units.
  EXPECT_GT(static_cast<DWORD>(SendMessageW(memo, EM_GETLIMITTEXT, 0, 0)), 30000u);
  const std::u16string line(120, u'x');
  for (int count = 0; count < 300; ++count) FormMain->Memo1->AppendLine(line);
  // A line of 120 letters may wrap on screen, yet it counts once: Lines splits at line breaks, not
  // where the control wraps.
  EXPECT_EQ(FormMain->Memo1->Lines().size(), Instructions.size() + 300);
  // Each appended line takes 120 units and a CR LF, so 300 of them make 36600. That is beyond the
  // default limit too, so text cut off at 30000 would be noticed.
  EXPECT_GT(GetWindowTextLengthW(memo), 36000);
}

TEST_F(FormMainTest, MemoKeepsWhatTheUserTypedAndAppendsOnANewLine) {
  const HWND memo = FormMain->Memo1->Handle();
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(memo));
  // Start and end are equal, so nothing is selected and the next message inserts at the end
  // instead of replacing text.
  SendMessageW(memo, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(memo, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
  // The typed text has no line break after it. The start line must therefore bring its own, or it
  // would be joined to "typed".
  Drop({});
  EXPECT_EQ(LogLines(),
            (std::vector<std::u16string>{u"typed", StartLine, SuccessLine + OutputPath()}));
}

TEST_F(FormMainTest, AppendStartsANewLineAfterAnyTextHoweverItsLastLineWraps) {
  struct Before {
    std::string Name;
    std::u16string Text;
  };
  // Only CR LF counts as a line end. "typed\r\n\n" ends in a lone LF and still needs a break,
  // while "typed\r\r\n" ends in CR LF and needs none.
  std::vector<Before> cases = {{"empty", u""},
                               {"typed", u"typed"},
                               {"line break", u"typed\r\n"},
                               {"empty last line", u"typed\r\n\r\n"},
                               {"lone LF", u"typed\n"},
                               {"lone CR", u"typed\r"},
                               {"LF after CR LF", u"typed\r\n\n"},
                               {"CR CR LF", u"typed\r\r\n"}};
  // At 555 pixels these wrap once or more, at every place a wrap can fall.
  std::u16string words;
  // The text grows by five units a round, up to 300, so the wrap moves through the words. Each
  // length is tried with its closing space, without it, and with a line break after it.
  for (int count = 1; count <= 60; ++count) {
    words += u"word ";
    const std::string name = std::to_string(count) + " words";
    cases.push_back({name + " and a space", words});
    cases.push_back({name, words.substr(0, words.size() - 1)});
    cases.push_back({name + " and a line break", words + u"\r\n"});
  }
  for (std::size_t count = 1; count <= 250; ++count) {
    const std::string name = std::to_string(count);
    if (count <= 200) {
      cases.push_back({name + " letters without a space", std::u16string(count, u'x')});
    }
    const std::u16string spaces = u"word" + std::u16string(count, u' ');
    cases.push_back({"a word and " + name + " spaces", spaces});
    cases.push_back({"a word, " + name + " spaces and a line break", spaces + u"\r\n"});
    cases.push_back({"a word, " + name + " spaces and a lone LF", spaces + u"\n"});
  }
  const HWND memo = FormMain->Memo1->Handle();
  for (const Before& before : cases) {
    // This replaces the whole text, so no case depends on the one before.
    SetWindowTextW(memo, reinterpret_cast<const wchar_t*>(before.Text.c_str()));
    FormMain->Memo1->AppendLine(u"next");
    // An empty memo already stands at the start of a line, so no break goes in front. For
    // "typed\n" the expected text is "typed\n\r\nnext\r\n": the lone LF stays and a full break
    // follows it.
    const bool onANewLine = before.Text.empty() || before.Text.ends_with(u"\r\n");
    EXPECT_EQ(FormMain->Memo1->Text(), before.Text + (onANewLine ? u"" : u"\r\n") + u"next\r\n")
        << before.Name;
  }
}

TEST_F(FormMainTest, UsesSegoeUiAtMinus12PixelsInWindowAndMemo) {
  LOGFONTW font = {};
  const auto memoFont =
      reinterpret_cast<HFONT>(SendMessageW(FormMain->Memo1->Handle(), WM_GETFONT, 0, 0));
  // The memo is expected to use the form's own font handle, not an equal copy, so reading one
  // LOGFONTW covers both.
  ASSERT_EQ(memoFont, FormMain->Font());
  ASSERT_NE(GetObjectW(memoFont, sizeof font, &font), 0);
  // A negative height asks for the character height without the internal leading; 12 pixels at 96
  // DPI are 9 points.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Segoe UI");
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
}

TEST_F(FormMainTest, ResizingTheWindowResizesTheMemo) {
  // One size is larger than the starting client area of 555 by 424 and one smaller, so the memo
  // has to both grow and shrink. The sizes are those of the outer window, which is why the memo is
  // compared with the client rectangle read afterwards.
  for (const SIZE size : {SIZE{800, 600}, SIZE{300, 200}}) {
    SetWindowPos(FormMain->Handle(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    RECT client = {};
    GetClientRect(FormMain->Handle(), &client);
    RECT memo = {};
    GetWindowRect(FormMain->Memo1->Handle(), &memo);
    EXPECT_EQ(memo.right - memo.left, client.right) << size.cx;
    EXPECT_EQ(memo.bottom - memo.top, client.bottom) << size.cy;
  }
}

TEST_F(FormMainTest, DpiChangeTakesTheSuggestedRectangleAndRescalesTheFont) {
  struct DpiCase {
    UINT Dpi;
    LONG FontHeight;
  };
  // The font height is 12 * DPI / 96, so 144 gives 18 and 120 gives 15. Each row starts from the
  // DPI the last one left, and the closing 96 has to come back to exactly -12, without rounding
  // gathered on the way.
  for (const DpiCase row :
       {DpiCase{144, -18}, DpiCase{120, -15}, DpiCase{192, -24}, DpiCase{96, -12}}) {
    // The rectangle is worked out from the DPI so that each row asks for another size: 144 gives
    // 864 by 720.
    RECT suggested = {10, 20, 10 + static_cast<LONG>(row.Dpi) * 6,
                      20 + static_cast<LONG>(row.Dpi) * 5};
    // The message carries a pointer to a local rectangle, so it is sent, not posted: it is handled
    // before the call returns, while the rectangle still exists. The two halves of the WPARAM are
    // the horizontal and vertical DPI.
    SendMessageW(FormMain->Handle(), WM_DPICHANGED, MAKEWPARAM(row.Dpi, row.Dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    PumpMessages();
    RECT window = {};
    GetWindowRect(FormMain->Handle(), &window);
    EXPECT_EQ(window.right - window.left, suggested.right - suggested.left) << row.Dpi;
    EXPECT_EQ(window.bottom - window.top, suggested.bottom - suggested.top) << row.Dpi;
    EXPECT_EQ(FormMain->PixelsPerInch(), row.Dpi);
    LOGFONTW font = {};
    // The font is asked for again in each row, as rescaling may give the memo a new handle.
    const auto memoFont =
        reinterpret_cast<HFONT>(SendMessageW(FormMain->Memo1->Handle(), WM_GETFONT, 0, 0));
    ASSERT_NE(GetObjectW(memoFont, sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, row.FontHeight) << row.Dpi;
    RECT client = {};
    GetClientRect(FormMain->Handle(), &client);
    RECT memo = {};
    GetWindowRect(FormMain->Memo1->Handle(), &memo);
    EXPECT_EQ(memo.right - memo.left, client.right) << row.Dpi;
  }
}

// Files are made on disk before the drop, Dropped is what the drop holds, and Logged is the part
// of it the form should accept. Dropped may name a path that was never made, as "readme" is.
struct DropCase {
  const char* Name;
  std::vector<std::pair<std::u16string, std::string>> Files;  // name, bytes; "/" ends a folder
  std::vector<std::u16string> Dropped;
  std::vector<std::u16string> Logged;
  std::string Result;
};

// GoogleTest finds this by its argument type and prints the short name instead of the file bytes
// when a case fails.
void PrintTo(const DropCase& row, std::ostream* out) { *out << row.Name; }

class FormMainDrop : public FormMainTest, public testing::WithParamInterface<DropCase> {};

TEST_P(FormMainDrop, LogsTheAcceptedPathsMergesThemAndReleasesTheDrop) {
  const DropCase& row = GetParam();
  for (const auto& [name, bytes] : row.Files) {
    if (name.ends_with(u'/')) {
      // The closing slash only marks a folder and is cut off before the path is made.
      std::filesystem::create_directories(PathOf(File(name.substr(0, name.size() - 1))));
    } else {
      WriteBytes(File(name), bytes);
    }
  }
  std::vector<std::u16string> dropped;
  for (const std::u16string& name : row.Dropped) dropped.push_back(File(name));
  // The log order is fixed: the start line, then every accepted path, then the success line with
  // the path of the result.
  std::vector<std::u16string> expected = {StartLine};
  for (const std::u16string& name : row.Logged) expected.push_back(File(name));
  expected.push_back(SuccessLine + OutputPath());

  const HDROP drop = Drop(dropped);

  EXPECT_EQ(LogLines(), expected);
  // ResultBytes puts the UTF-8 mark in front where the engine does, so the rows need only the text
  // after it. For an empty merge that leaves the mark alone or an empty file.
  EXPECT_EQ(ReadBytes(OutputPath()), ResultBytes(row.Result));
  EXPECT_FALSE(DropIsHeld(drop));
}

const std::string GoldA = "[Gold]\r\ncount=12\r\n";
const std::string GoldTinB = "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n";

// Equal keys of one section are added: 12 + 3 = 15, and the same file dropped twice gives 24.
// Leaving out "b.ini" gives 12 + 1 = 13. In the result a blank line follows each section.
// Acceptance goes by name alone, so a folder called "data.txt" is logged although it has nothing
// to merge.
INSTANTIATE_TEST_SUITE_P(
    Drops, FormMainDrop,
    testing::Values(
        DropCase{"TwoFilesOfTheOverview",
                 {{u"a.txt", GoldA}, {u"b.txt", GoldTinB}},
                 {u"a.txt", u"b.txt"},
                 {u"a.txt", u"b.txt"},
                 "[Gold]\r\ncount=15\r\n\r\n[Tin]\r\nx=-7\r\n\r\n"},
        DropCase{"OnlyTxtInAnyCaseInDropOrder",
                 {{u"a.txt", GoldA}, {u"b.ini", GoldTinB}, {u"C.TXT", "[Gold]\r\ncount=1\r\n"}},
                 {u"a.txt", u"b.ini", u"C.TXT"},
                 {u"a.txt", u"C.TXT"},
                 "[Gold]\r\ncount=13\r\n\r\n"},
        DropCase{
            "NoTxtStillMergesAnEmptyList", {{u"b.ini", GoldTinB}}, {u"b.ini", u"readme"}, {}, ""},
        DropCase{"EmptyDrop", {}, {}, {}, ""},
        DropCase{"SamePathTwiceCountsTwice",
                 {{u"a.txt", GoldA}},
                 {u"a.txt", u"a.txt"},
                 {u"a.txt", u"a.txt"},
                 "[Gold]\r\ncount=24\r\n\r\n"},
        DropCase{"FolderNamedDataTxtIsListedAndAddsNothing",
                 {{u"data.txt/", ""}, {u"a.txt", GoldA}},
                 {u"data.txt", u"a.txt"},
                 {u"data.txt", u"a.txt"},
                 "[Gold]\r\ncount=12\r\n\r\n"}));

TEST_F(FormMainTest, ADropOfThousandsOfPathsLogsEveryAcceptedOneInDropOrder) {
  constexpr int kPaths = 3000;
  std::vector<std::u16string> dropped;
  std::vector<std::u16string> expected = {StartLine};
  int total = 0;
  for (int index = 0; index < kPaths; ++index) {
    // Names out of sorted order; every hundredth file exists (a missing one
    // adds nothing), and a path to skip, not ".txt", follows every seventh.
    const std::u16string path = File(u"in" + U(std::to_string((index * 7919) % kPaths)) + u".txt");
    // This writes thirty files, for 0, 100 and so on up to 2900, with a total of 43500. The names
    // come from (index * 7919) % 3000, which gives every number below 3000 once because 7919 and
    // 3000 share no factor: index 1 is "in1919.txt" and index 2 "in838.txt". No file is therefore
    // written twice, and the sum holds.
    if (index % 100 == 0) {
      WriteBytes(path, "[Gold]\r\ncount=" + std::to_string(index) + "\r\n");
      total += index;
    }
    // The path is dropped and expected whether or not its file exists, so a missing file is logged
    // like any other.
    dropped.push_back(path);
    expected.push_back(path);
    // The skipped path goes into the drop only, never into the expected lines, so logging one
    // would shift all that follow.
    if (index % 7 == 0) dropped.push_back(File(u"skipped" + U(std::to_string(index)) + u".ini"));
  }
  expected.push_back(SuccessLine + OutputPath());

  const HDROP drop = Drop(dropped);

  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(ReadBytes(OutputPath()),
            ResultBytes("[Gold]\r\ncount=" + std::to_string(total) + "\r\n\r\n"));
  EXPECT_FALSE(DropIsHeld(drop));
}

TEST_F(FormMainTest, PathsOf255And300CodeUnitsAreTakenWhole) {
  struct LongCase {
    std::size_t Length;
    std::string Value;
  };
  for (const auto& [length, value] : {LongCase{255, "12"}, LongCase{300, "5"}}) {
    std::u16string path = Folder() + u"\\";
    // Folders of 200 units while a name of at least one unit and ".txt" still fits after one.
    while (path.size() + 201 + 5 <= length) path += std::u16string(200, u'd') + u"\\";
    std::filesystem::create_directories(PathOf(path));
    // The name fills what is left after the folders and ".txt". Were path 60 units long, 60 + 206
    // would pass 255, so no folder is added and the name has 191 letters. For 300 one folder
    // brings it to 261 and leaves 35. The folders must leave room for a letter, since the
    // subtraction is unsigned.
    path += std::u16string(length - path.size() - 4, u'n') + u".txt";
    ASSERT_EQ(path.size(), length);
    WriteBytes(path, "[Gold]\r\ncount=" + value + "\r\n");
    // The memo keeps the lines of the round before, so the new ones are counted from here: start
    // line, path and success line make three.
    const std::size_t before = FormMain->Memo1->Lines().size();

    Drop({path});

    const std::vector<std::u16string> lines = FormMain->Memo1->Lines();
    ASSERT_EQ(lines.size(), before + 3) << length;
    EXPECT_EQ(lines[before + 1], path) << length;
    EXPECT_EQ(lines[before + 2], SuccessLine + OutputPath()) << length;
    // The second round finds the "ok.txt" of the first and must give 5, not 17, so an earlier
    // result is not added to the new one.
    EXPECT_EQ(ReadBytes(OutputPath()), ResultBytes("[Gold]\r\ncount=" + value + "\r\n\r\n"))
        << length;
  }
}

TEST_F(FormMainTest, AtTheRootOfADriveTheOutputPathHasTwoBackslashes) {
  // This takes the drive from the scratch path, so it needs a path that begins with a drive
  // letter, a colon and a backslash.
  const std::u16string root = Folder().substr(0, 3);  // "C:\"
  ASSERT_TRUE(SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(root.c_str())));
  // The root, unlike other directories, already ends in a backslash, and the one put before
  // "ok.txt" makes the second. The current directory changed after the form was made, so the form
  // must look it up at the drop.
  const std::u16string output = root + u"\\ok.txt";
  ASSERT_FALSE(std::filesystem::exists(PathOf(output))) << "would overwrite a real file";

  Drop({});

  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{StartLine, SuccessLine + output}));
  // The file lies outside the scratch folder, so the test removes it itself.
  std::filesystem::remove(PathOf(output));
}

// A drop whose merge fails: the box, then a drop that succeeds.
struct FailingCase {
  const char* Name;
  std::string Bytes;
  bool LockFile;
};

void PrintTo(const FailingCase& row, std::ostream* out) { *out << row.Name; }

class FormMainFailingDrop : public FormMainTest, public testing::WithParamInterface<FailingCase> {};

TEST_P(FormMainFailingDrop, ShowsTheErrorBoxThenTheNextDropRuns) {
  const FailingCase& row = GetParam();
  const std::u16string bad = File(u"bad.txt");
  WriteBytes(bad, row.Bytes);
  HANDLE lock = INVALID_HANDLE_VALUE;
  if (row.LockFile) {
    // A share mode of 0 refuses every further open while this handle lives, even from the same
    // process, so the merge meets ERROR_SHARING_VIOLATION.
    lock = CreateFileW(reinterpret_cast<const wchar_t*>(bad.c_str()), GENERIC_READ, 0, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  }
  // A locked file is reported with its path and the system's own text, while ill-formed bytes give
  // the conversion message, which names no file.
  const std::u16string expectedText = row.LockFile
                                          ? u"Cannot open file \"" + bad + u"\". " +
                                                platform::ErrorText(ERROR_SHARING_VIOLATION) + u"."
                                          : NoMapping;

  // The watcher has to exist before the drop. The form handles the message inside Drop, and the
  // modal box keeps it there until someone closes the box, so starting to watch afterwards would
  // be too late.
  ErrorBoxWatcher watcher(GetCurrentProcessId());
  const HDROP failed = Drop({bad});
  const std::optional<ErrorBox> box = watcher.Wait();
  // The lock is released before the first assertion that can leave the test, so a failure does not
  // leave the file held open in the scratch folder.
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);

  ASSERT_TRUE(box.has_value()) << "no error box appeared";
  EXPECT_EQ(box->Caption, TitleFromExecutablePath(ModulePath()));
  EXPECT_EQ(box->Text, expectedText);
  EXPECT_EQ(box->Owner, FormMain->Handle());
  // The text seen behind the box must equal the memo's text now. So the lines were on screen
  // before the box came up, and the failure added none after it.
  const std::vector<std::u16string> memoText = {FormMain->Memo1->Text()};
  EXPECT_EQ(box->OwnerControlTexts, memoText)
      << "the lines logged stand in the memo behind the box";
  EXPECT_EQ(box->Buttons, std::vector<std::u16string>{u"OK"});
  EXPECT_TRUE(box->HasIcon);
  EXPECT_EQ(box->Icon, LoadIconW(nullptr, IDI_ERROR));
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{StartLine, bad}));
  // A failed merge must not leave a result file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(PathOf(OutputPath())));
  EXPECT_FALSE(DropIsHeld(failed));
  // A modal box disables its owner while it is open; a form left disabled would take no more
  // input.
  EXPECT_NE(IsWindowEnabled(FormMain->Handle()), FALSE);

  const std::u16string good = File(u"good.txt");
  WriteBytes(good, GoldA);
  Drop({good});

  // The failed run keeps its two lines, and the next drop simply goes on below them.
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{StartLine, bad, StartLine, good,
                                                     SuccessLine + OutputPath()}));
  EXPECT_EQ(ReadBytes(OutputPath()), ResultBytes("[Gold]\r\ncount=12\r\n\r\n"));
}

// The mark makes the first file UTF-8 whatever the default code page is. In it \xC3 opens a
// two-byte sequence that \x28 cannot continue. The second file has sound content, so only the lock
// can make it fail.
INSTANTIATE_TEST_SUITE_P(Failures, FormMainFailingDrop,
                         testing::Values(FailingCase{"IllFormedUtf8AfterAMark",
                                                     "\xEF\xBB\xBF[a]\r\nx=\xC3\x28\r\n", false},
                                         FailingCase{"FileLockedWithoutSharing", GoldA, true}));

TEST(FormCreation, AFailureInTheCreationEventIsShownAndTheFormStays) {
  struct TFailingForm : win::TForm {
    TFailingForm() : TForm({L"TFailingForm", u"failing", 100, 100, L"Segoe UI", -12}) {
      // The message has no full stop, yet the box is expected to show "Creation failed.", so one
      // is added on the way.
      OnCreate = [](TForm*) { throw Failure(u"Creation failed"); };
    }
  };
  Application.Initialize();
  // As with a failing drop, watching has to begin first, because CreateForm does not return while
  // the box is open.
  ErrorBoxWatcher watcher(GetCurrentProcessId());
  TFailingForm* form = nullptr;
  // The box is shown before the form is; with no form active the
  // application's window owns it.
  Application.CreateForm(form);
  const std::optional<ErrorBox> box = watcher.Wait();

  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->Text, u"Creation failed.");
  EXPECT_EQ(box->Owner, Application.Handle());
  // The exception must not reach the caller or undo the creation: the pointer is set and the
  // window lives, so the test has to free the form.
  ASSERT_NE(form, nullptr);
  EXPECT_NE(IsWindow(form->Handle()), FALSE);
  Application.FreeForm(form);
}

}  // namespace
}  // namespace tarnwick::test
