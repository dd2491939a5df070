// Tarnwick.exe started as a program of its own and read from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/win_test_support.h"
#include "tests/test_support.h"

namespace tarnwick::test {
namespace {

const std::vector<std::u16string> Instructions = {u"拖入需要合并的文件", u"注意文件格式必须是",
                                                  u"[XXX]", u"XXX=数值"};
const std::u16string StartLine = u"开始合并文本数据...";
const std::u16string SuccessLine = u"合并成功：";

// The pointer belongs to the string passed in and lasts no longer than it, so a temporary is good
// only within the same full expression.
const wchar_t* W(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string BuiltProgram() { return WindowsPathOfHostPath(TARNWICK_EXE); }

// Waits for a condition, checking every 50 ms; false when time ran out.
template <class Condition>
bool WaitFor(Condition condition, DWORD milliseconds = 30000) {
  for (DWORD waited = 0; waited < milliseconds; waited += 50) {
    if (condition()) return true;
    Sleep(50);
  }
  // The condition is tried once more after the last sleep, so a change during those 50 ms still
  // counts. With the default time that is 600 tries and this one.
  return condition();
}

// One started Tarnwick.exe; ended when the object goes.
class RunningProgram {
 public:
  RunningProgram(const std::u16string& program, const std::u16string& directory,
                 WORD showCommand = SW_SHOWNORMAL, const std::u16string& arguments = u"") {
    // The quotes keep a path with spaces together as the first argument. Nothing is put between
    // the program and the arguments, so the caller's text has to begin with its own space.
    std::u16string commandLine = u"\"" + program + u"\"" + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Without this flag the new process ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    // CreateProcessW may write into the command line it is given, which is why that is a local
    // string with a writable buffer.
    started_ =
        CreateProcessW(W(program), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr,
                       FALSE, 0, nullptr, W(directory), &startup, &process_) != FALSE;
    // After a failed start there are no handles to close. Started then answers false, and the
    // destructor returns at once by the same flag.
    if (!started_) return;
    // CreateProcessW returns before the program has made its window, so the constructor polls for
    // it. If time runs out window_ stays null, which Started reports, while the destructor still
    // ends the process.
    WaitFor([this] {
      window_ = FindProcessWindow(process_.dwProcessId, L"TFormMain");
      return window_ != nullptr;
    });
    if (window_ != nullptr) memo_ = FindWindowExW(window_, nullptr, L"Edit", nullptr);
  }

  ~RunningProgram() {
    if (!started_) return;
    // A wait of 0 ms only asks whether the process is still running; after a normal Close it is
    // not, and nothing is killed.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 1);
      // TerminateProcess returns before the process has gone. Waiting lets its files and current
      // directory be released before the fixture's scratch folder goes, which happens after this
      // object's end.
      WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  // A copy would close the same two process handles a second time.
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return started_ && window_ != nullptr && memo_ != nullptr; }
  DWORD ProcessId() const { return process_.dwProcessId; }
  HWND Window() const { return window_; }
  std::vector<std::u16string> MemoLines() const { return SplitLines(WindowText(memo_)); }

  // Closes the window as the user does; the exit code, or STILL_ACTIVE.
  DWORD Close() {
    // Posting does not wait for the other program. If it has not ended within 20 seconds, the exit
    // code reads as STILL_ACTIVE, so a caller expecting 0 fails instead of hanging.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(process_.hProcess, 20000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
  HWND memo_ = nullptr;
};

class TarnwickExe : public testing::Test {
 protected:
  std::u16string Folder() const { return Text(scratch_.Path()); }
  std::u16string File(std::u16string_view name) const { return scratch_.File(name); }

 private:
  ScratchDir scratch_;
};

TEST_F(TarnwickExe, FreshStartShowsTheCaptionAndTheInstructions) {
  RunningProgram program(BuiltProgram(), Folder());
  ASSERT_TRUE(program.Started());

  EXPECT_EQ(WindowText(program.Window()), u"文本文件数值合并");
  EXPECT_EQ(program.MemoLines(), Instructions);
  const HWND application = FindProcessWindow(program.ProcessId(), L"TApplication", false);
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(WindowText(application), u"") << "the hidden window keeps an empty caption";
  EXPECT_EQ(IsWindowVisible(application), FALSE);
  EXPECT_EQ(program.Close(), 0u);
}

TEST_F(TarnwickExe, ShowsTheWindowByTheStartUpShowCommand) {
  struct ShowCase {
    WORD Command;
    bool Maximized;
    bool Minimized;
  };
  for (const ShowCase row :
       {ShowCase{SW_SHOWNORMAL, false, false}, ShowCase{SW_SHOWMAXIMIZED, true, false},
        ShowCase{SW_SHOWMINNOACTIVE, false, true}}) {
    RunningProgram program(BuiltProgram(), Folder(), row.Command);
    ASSERT_TRUE(program.Started()) << row.Command;
    EXPECT_EQ(IsZoomed(program.Window()) != FALSE, row.Maximized) << row.Command;
    EXPECT_EQ(IsIconic(program.Window()) != FALSE, row.Minimized) << row.Command;
    EXPECT_EQ(program.Close(), 0u);
  }
}

TEST_F(TarnwickExe, FilesOnTheCommandLineAreNotMerged) {
  WriteBytes(File(u"a.txt"), "[Gold]\r\ncount=12\r\n");
  RunningProgram program(BuiltProgram(), Folder(), SW_SHOWNORMAL, u" \"" + File(u"a.txt") + u"\"");
  ASSERT_TRUE(program.Started());
  // Something that must not happen cannot be waited for, so the program gets half a second in
  // which a wrong merge could show up in the memo.
  Sleep(500);

  EXPECT_EQ(program.MemoLines(), Instructions);
  EXPECT_EQ(program.Close(), 0u);
  // This is checked after Close, so a file written late, up to the program's end, would be found
  // as well.
  EXPECT_FALSE(std::filesystem::exists(PathOf(File(u"ok.txt"))));
}

// A handle that means nothing in the program is read as a drop of no paths.
TEST_F(TarnwickExe, ADropOfNoPathsStillWritesTheResultFile) {
  RunningProgram program(BuiltProgram(), Folder());
  ASSERT_TRUE(program.Started());

  // The drop handle is 0, which win::DropHandle reads as no paths, so no memory has to be handed
  // to the other process.
  PostMessageW(program.Window(), WM_DROPFILES, 0, 0);

  std::vector<std::u16string> expected = Instructions;
  expected.push_back(StartLine);
  expected.push_back(SuccessLine + Folder() + u"\\ok.txt");
  EXPECT_TRUE(WaitFor([&] { return program.MemoLines() == expected; }));
  // The comparison is made again because a failed wait says only "false", while this prints both
  // lists.
  EXPECT_EQ(program.MemoLines(), expected);
  EXPECT_TRUE(std::filesystem::exists(PathOf(File(u"ok.txt"))));
  EXPECT_EQ(program.Close(), 0u);
}

TEST_F(TarnwickExe, DropWhileAnotherRunHoldsTheResultShowsTheErrorBox) {
  WriteBytes(File(u"ok.txt"), "[Old]\r\nkept=1\r\n");
  const HeldResultLock otherRun(File(u"ok.txt"));
  ASSERT_EQ(otherRun.Error(), 0u);
  // The optional lets the program start inside the block below and live on after it.
  std::optional<RunningProgram> program;
  {
    // A process gets its own copy of the environment when it starts, so the variable need only be
    // set around emplace. Later programs started by these tests do not inherit the short wait.
    const EnvironmentScope shortWait("TARNWICK_TEST_LOCK_WAIT_MS", "200");
    program.emplace(BuiltProgram(), Folder());
  }
  ASSERT_TRUE(program->Started());

  // The watcher is set up before the message is posted, so the box cannot come and go unseen.
  ErrorBoxWatcher watcher(program->ProcessId());
  PostMessageW(program->Window(), WM_DROPFILES, 0, 0);
  const std::optional<ErrorBox> box = watcher.Wait();

  ASSERT_TRUE(box.has_value()) << "no error box appeared";
  EXPECT_EQ(box->Text,
            u"The result file \"" + Folder() + u"\\ok.txt\" is being updated by another run.");
  std::vector<std::u16string> expected = Instructions;
  expected.push_back(StartLine);
  // The form is disabled while the box is open. Once it is enabled again the memo can be read for
  // lines that should not be there.
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(program->Window()) != FALSE; }));
  EXPECT_EQ(program->MemoLines(), expected) << "no success line";
  // The run that could not get the lock must leave the other run's file as it was, byte for byte.
  EXPECT_EQ(ReadBytes(File(u"ok.txt")), "[Old]\r\nkept=1\r\n");
  EXPECT_EQ(program->Close(), 0u);
}

struct CopyCase {
  const char16_t* FileName;
  const char16_t* Title;
};

void PrintTo(const CopyCase& row, std::ostream* out) {
  *out << std::filesystem::path(std::u16string(row.FileName)).string();
}

class TarnwickExeCopy : public TarnwickExe, public testing::WithParamInterface<CopyCase> {};

// The failure box of a copy shows the title made from the copy's name.
TEST_P(TarnwickExeCopy, FailureBoxCaptionIsTheDefaultTitle) {
  const std::u16string bin = File(u"bin");
  std::filesystem::create_directories(PathOf(bin));
  // The copy goes into "bin" while the program runs in the folder above, so the title can come
  // only from the executable's name, not from the current directory.
  const std::u16string copy = bin + u"\\" + GetParam().FileName;
  ASSERT_NE(CopyFileW(W(BuiltProgram()), W(copy), FALSE), FALSE);
  // A result file that cannot be loaded fails every run in this folder.
  WriteBytes(File(u"ok.txt"), "\xEF\xBB\xBF[a]\r\nx=\xC3\x28\r\n");
  RunningProgram program(copy, Folder());
  ASSERT_TRUE(program.Started());

  ErrorBoxWatcher watcher(program.ProcessId());
  PostMessageW(program.Window(), WM_DROPFILES, 0, 0);
  const std::optional<ErrorBox> box = watcher.Wait();

  ASSERT_TRUE(box.has_value()) << "no error box appeared";
  EXPECT_EQ(box->Caption, GetParam().Title);
  EXPECT_EQ(box->Text,
            u"No mapping for the Unicode character exists in the target multi-byte code page.");
  // The owner is the main form, not the hidden application window, because a form is already
  // showing.
  EXPECT_EQ(box->Owner, program.Window());
  EXPECT_EQ(box->Buttons, std::vector<std::u16string>{u"OK"});
  std::vector<std::u16string> expected = Instructions;
  expected.push_back(StartLine);
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(program.Window()) != FALSE; }));
  EXPECT_EQ(program.MemoLines(), expected) << "no success line";
  EXPECT_EQ(program.Close(), 0u) << "the program went on after the box";
}

// Each copy's name is cut at its first full stop and lower-cased after its first letter, so
// "ABC.EXE" gives "Abc" and "My.Tool.exe" gives "My".
INSTANTIATE_TEST_SUITE_P(Names, TarnwickExeCopy,
                         testing::Values(CopyCase{u"ABC.EXE", u"Abc"},
                                         CopyCase{u"My.Tool.exe", u"My"},
                                         CopyCase{u"Tarnwick.exe", u"Tarnwick"}));

}  // namespace
}  // namespace tarnwick::test
