// The result file's lock: overlapping drops on one ok.txt take turns, so
// none loses what another saved; a drop that waits too long fails cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/drop_intake.h"
#include "base/failure.h"
#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using platform::ErrorCode;
using platform::FileHandle;
using test::HeldResultLock;
using test::ScratchDir;

using Clock = std::chrono::steady_clock;

// The text has no closing full stop: in-process tests compare it as it stands, and the
// whole-program test adds ".\n" to match what the program prints.
std::u16string BusyMessage(const std::u16string& path) {
  return u"The result file \"" + platform::FullPath(path) + u"\" is being updated by another run";
}

// The system's files, with the lock's wait cut short and every call that
// matters to the lock written down in order.
class WatchedFiles : public test::ForwardingFiles {
 public:
  explicit WatchedFiles(std::uint32_t waitMilliseconds) : wait_(waitMilliseconds) {}

  // One entry per overridden call, such as "lock <path>", "lock refused" or "unlock"; Read adds
  // none, so a long file does not change the expected list.
  std::vector<std::u16string> Calls;
  // Makes only Read fail. Opening still succeeds, so the failure strikes in the middle of a drop,
  // after the lock was taken.
  bool FailReads = false;

  // The wait the caller asks for is ignored in favour of wait_. The entry is added after the
  // system has answered, because its text depends on whether the lock was granted.
  ErrorCode LockResult(const std::u16string& path, std::uint32_t, FileHandle& lock) override {
    const ErrorCode error = System().LockResult(path, wait_, lock);
    Calls.push_back(error == 0 ? u"lock " + path : u"lock refused");
    return error;
  }
  ErrorCode Unlock(FileHandle lock) override {
    Calls.push_back(u"unlock");
    return System().Unlock(lock);
  }
  // Written down before the call, so an attempt to open is listed even when it fails.
  ErrorCode OpenForReading(const std::u16string& path, FileHandle& file) override {
    Calls.push_back(u"read " + path);
    return System().OpenForReading(path, file);
  }
  ErrorCode Read(FileHandle file, char* buffer, std::size_t size, std::size_t& read) override {
    if (FailReads) return platform::AccessDeniedCode();
    return System().Read(file, buffer, size, read);
  }
  // Only the target is recorded; the source path is left out, so an expected list need not know
  // it.
  ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    Calls.push_back(u"replace " + target);
    return System().Replace(source, target);
  }

 private:
  std::uint32_t wait_;
};

// A folder with an old ok.txt and an input that adds to it.
class LockedDrop : public testing::Test {
 protected:
  // The members are built before this body runs, so the scratch folder and the code page are in
  // place when the files are written. One drop should turn x=100 into 100 + 1 = 101.
  LockedDrop() {
    test::WriteBytes(Output(), kOld);
    test::WriteBytes(Input(), "[Total]\r\nx=1\r\n");
  }

  std::u16string Output() const { return dir_.File(u"ok.txt"); }
  std::u16string Input() const { return dir_.File(u"in.txt"); }

  // Runs a drop of ok.txt and in.txt; the failure's message, or empty text.
  std::u16string Run(WatchedFiles& files) {
    // RunDrop is not handed the files object; this scope puts it in place of the system's files
    // for the length of the call.
    const test::FilesScope scope(files);
    Log.clear();
    try {
      RunDrop({Output(), Input()}, Output(), NativePathRules(),
              [this](const std::u16string& line) { Log.push_back(line); });
    } catch (const BusyError& failure) {
      // The prefix lets a test tell a lock that timed out from another failure, and this handler
      // must stand before the one for Failure to get its turn.
      return u"busy: " + failure.Message();
    } catch (const Failure& failure) {
      return failure.Message();
    }
    return {};
  }

  static constexpr std::string_view kOld = "[Total]\r\nx=100\r\n\r\n";
  std::vector<std::u16string> Log;
  ScratchDir dir_;
  test::CodePageScope codePage_{1252};
};

TEST_F(LockedDrop, HoldsTheLockFromBeforeTheFirstReadUntilAfterTheSave) {
  WatchedFiles files(1000);
  EXPECT_EQ(Run(files), u"");
  // ok.txt is both a dropped file and the result, so it is opened twice, and both reads must fall
  // between lock and unlock. Its 100 still counts once: the total is 101, not 201.
  const std::vector<std::u16string> expected = {u"lock " + Output(),    u"read " + Output(),
                                                u"read " + Input(),     u"read " + Output(),
                                                u"replace " + Output(), u"unlock"};
  EXPECT_EQ(files.Calls, expected);
  EXPECT_EQ(test::ReadBytes(Output()), "[Total]\r\nx=101\r\n\r\n");
}

TEST_F(LockedDrop, AFailedDropReleasesTheLockToo) {
  WatchedFiles files(1000);
  files.FailReads = true;
  EXPECT_EQ(Run(files), u"Stream read error");
  ASSERT_FALSE(files.Calls.empty());
  EXPECT_EQ(files.Calls.front(), u"lock " + Output());
  EXPECT_EQ(files.Calls.back(), u"unlock");
  // The recorded unlock shows only that the call was made; taking the lock anew shows that it
  // really is free.
  const HeldResultLock next(Output());
  EXPECT_EQ(next.Error(), 0u);
}

TEST_F(LockedDrop, WaitLongerThanTheLimitFailsAndLeavesTheResult) {
  // Listed before the other lock is taken and compared while it is still held, so neither holding
  // the lock nor the refused drop may add a name to the folder.
  const auto before = test::FolderNames(dir_.Path());
  const HeldResultLock other(Output());
  ASSERT_EQ(other.Error(), 0u);
  WatchedFiles files(200);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(Run(files), u"busy: " + BusyMessage(Output()));
  // Only the lower bound is checked, since a busy machine may take longer. The clock is a steady
  // one, so a change of system time cannot upset the comparison.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200)) << "it waited first";
  EXPECT_EQ(Log, (std::vector<std::u16string>{u"开始合并文本数据...", Output(), Input()}));
  EXPECT_EQ(files.Calls, std::vector<std::u16string>{u"lock refused"}) << "nothing was read";
  EXPECT_EQ(test::ReadBytes(Output()), kOld);
  EXPECT_EQ(test::FolderNames(dir_.Path()), before);
}

TEST_F(LockedDrop, ASecondDropWaitsForTheFirstAndReadsWhatItSaved) {
  HeldResultLock first(Output());
  ASSERT_EQ(first.Error(), 0u);
  // The first run saves its total while the second already waits.
  std::thread firstRun([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // If the second drop read before it had the lock, it would see 100 and save 101, wiping out
    // this 200. Reading after the release gives 200 + 1 = 201.
    test::WriteBytes(Output(), "[Total]\r\nx=200\r\n\r\n");
    first.Release();
  });
  WatchedFiles files(20000);
  const std::u16string message = Run(files);
  // Run turns a Failure into text, so the join is reached after a failed drop too; destroying a
  // std::thread that is still joinable ends the process.
  firstRun.join();
  EXPECT_EQ(message, u"");
  EXPECT_EQ(test::ReadBytes(Output()), "[Total]\r\nx=201\r\n\r\n");
}

TEST_F(LockedDrop, DropsOnResultsInOtherFoldersDoNotWait) {
  ScratchDir elsewhere;
  const HeldResultLock other(elsewhere.File(u"ok.txt"));
  ASSERT_EQ(other.Error(), 0u);
  // With a wait of 0 the slightest contention would be refused at once. Both results are called
  // ok.txt, so success shows that the folder is part of what is locked.
  WatchedFiles files(0);
  EXPECT_EQ(Run(files), u"");
  EXPECT_EQ(test::ReadBytes(Output()), "[Total]\r\nx=101\r\n\r\n");
}

// Nothing can lock a folder that is not there: the drop runs unlocked, and its
// save reports the missing folder as before.
TEST(UnlockedDrop, AResultInAMissingFolderFailsWithTheCreateError) {
  ScratchDir dir;
  const std::u16string output = dir.File(u"missing/ok.txt");
  // Only the start of the message is compared, because the system's own error text follows it.
  const std::u16string prefix = u"Cannot create file \"" + platform::FullPath(output) + u"\". ";
  try {
    RunDrop({}, output, NativePathRules(), [](const std::u16string&) {});
    FAIL() << "saved";
  } catch (const CreateError& failure) {
    EXPECT_EQ(failure.Message().substr(0, prefix.size()), prefix);
  }
  // The failed save must not create the missing folder or leave a file beside it.
  EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{});
}

// --- The platform's lock ------------------------------------------------------

TEST(ResultLock, TimesOutWhileHeldAndIsFreeOnceReleased) {
  ScratchDir dir;
  const std::u16string path = dir.File(u"ok.txt");
  HeldResultLock first(path);
  FileHandle lock = 0;
  // Run on a thread of its own, since a Windows mutex lets its own thread in again.
  ErrorCode whileHeld = 0;
  std::thread([&] { whileHeld = platform::SystemFiles().LockResult(path, 50, lock); }).join();
  EXPECT_EQ(whileHeld, platform::TimedOutCode());
  first.Release();
  // Starts as an error so that only a real success passes; whileHeld starts at 0 for the opposite
  // reason. Joining each thread at once makes its result visible here and keeps the two uses of
  // lock apart.
  ErrorCode afterRelease = 1;
  std::thread([&] {
    afterRelease = platform::SystemFiles().LockResult(path, 0, lock);
    if (afterRelease == 0) platform::SystemFiles().Unlock(lock);
  }).join();
  EXPECT_EQ(afterRelease, 0u);
}

TEST(ResultLock, ALinkSharesTheLockOfItsTarget) {
  ScratchDir dir;
  fs::create_directory(dir.Path() / "data");
  test::WriteBytes(dir.Path() / "data" / "total.txt", "[Total]\r\nx=1\r\n");
  MAKE_SYMLINK_OR_SKIP(dir.Path() / "data" / "total.txt", dir.Path() / "ok.txt");
  // The lock is taken by the real path and then asked for through the link. A lock keyed on the
  // path as written would grant both, and two drops could save over each other.
  const HeldResultLock target(dir.File(u"data/total.txt"));
  ErrorCode throughLink = 0;
  std::thread([&] {
    FileHandle lock = 0;
    throughLink = platform::SystemFiles().LockResult(dir.File(u"ok.txt"), 50, lock);
    if (throughLink == 0) platform::SystemFiles().Unlock(lock);
  }).join();
  EXPECT_EQ(throughLink, platform::TimedOutCode());
}

TEST(ResultLock, AMissingFolderIsAnErrorNotAWait) {
  ScratchDir dir;
  FileHandle lock = 0;
  // The wait is long on purpose: an error other than the timeout code shows that the call gave up
  // because of the folder, not because time ran out.
  const ErrorCode error =
      platform::SystemFiles().LockResult(dir.File(u"missing/ok.txt"), 10000, lock);
#ifdef _WIN32
  // A mutex needs no folder; the save reports the missing folder.
  EXPECT_EQ(error, 0u);
  if (error == 0) platform::SystemFiles().Unlock(lock);
#else
  EXPECT_NE(error, 0u);
  EXPECT_NE(error, platform::TimedOutCode());
#endif
}

TEST(ResultLock, TheTestSeamTakesOnlyAWholeNumber) {
  // With the variable unset the argument comes back unchanged. It is the upper limit as well as
  // the default, so 250 shortens the wait while 60000 still gives 30000, and 25x is refused whole
  // rather than read as 25.
  EXPECT_EQ(platform::LockWaitForTesting(30000), 30000u);
  const struct {
    const char* Value;
    std::uint32_t Wait;
  } cases[] = {{"250", 250},  {"0", 0},     {"", 30000},     {"25x", 30000},
               {"-1", 30000}, {"x", 30000}, {"60000", 30000}};  // never longer
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const test::EnvironmentScope variable("TARNWICK_TEST_LOCK_WAIT_MS", c.Value);
    EXPECT_EQ(platform::LockWaitForTesting(30000), c.Wait);
  }
}

// --- Whole programs ------------------------------------------------------------

constexpr int kWriters = 20;

// A folder in which many tarnwick-merge programs run at once.
class ProgramsAtOnce : public testing::Test {
 protected:
  // Starts one program per argument list while the result is locked, so that
  // all of them are under way before any can read, then lets them go.
  std::vector<int> RunTogether(const std::vector<std::vector<std::u16string>>& argLists) {
    // Programs are kept in the order of their argument lists, so statuses[i] and Err(i) belong to
    // argLists[i].
    std::vector<std::unique_ptr<test::MergeProgram>> programs;
    {
      // Released at the end of this inner block, before the first Wait. Waiting inside it would
      // leave the programs stuck behind the gate.
      const HeldResultLock gate(dir_.File(u"ok.txt"));
      for (std::size_t i = 0; i < argLists.size(); ++i) {
        const std::string n = std::to_string(i);
        // Output goes to capture_, a second folder, so that a listing of dir_ shows only inputs,
        // the result and anything wrongly left behind.
        programs.push_back(std::make_unique<test::MergeProgram>(
            argLists[i], test::ProgramSetup{.WorkDir = dir_.Path(),
                                            .Out = capture_.Path() / ("out" + n + ".txt"),
                                            .Err = capture_.Path() / ("err" + n + ".txt")}));
      }
    }
    std::vector<int> statuses;
    for (const auto& program : programs) statuses.push_back(program->Wait());
    return statuses;
  }
  std::string Err(std::size_t i) const {
    return test::ReadBytes(capture_.Path() / ("err" + std::to_string(i) + ".txt"));
  }
  void Write(const std::string& name, std::string_view bytes) const {
    test::WriteBytes(dir_.Path() / name, bytes);
  }
  std::string Read(const std::string& name) const { return test::ReadBytes(dir_.Path() / name); }

  ScratchDir dir_;
  ScratchDir capture_;
};

// The mark a new result file gets when the default code page is UTF-8.
std::string NewFileMark() { return platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : ""; }

TEST_F(ProgramsAtOnce, TwentyDropsOfTheRunningTotalAddUpToTwenty) {
  Write("ok.txt", "[Total]\r\nx=0\r\n\r\n");
  std::vector<std::vector<std::u16string>> argLists;
  for (int i = 0; i < kWriters; ++i) {
    const std::string name = "one" + std::to_string(i) + ".txt";
    Write(name, "[Total]\r\nx=1\r\n");
    argLists.push_back({u"ok.txt", DecodeUtf8Lenient(name)});
  }
  const std::vector<int> statuses = RunTogether(argLists);
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(statuses[i], 0) << "writer " << i << ": " << Err(i);
  }
  // Each writer adds 1 to what it reads, so a single lost save would leave less than 0 + 20.
  EXPECT_EQ(Read("ok.txt"), NewFileMark() + "[Total]\r\nx=20\r\n\r\n");
  EXPECT_EQ(test::FolderNames(dir_.Path()).size(), static_cast<std::size_t>(kWriters) + 1)
      << "no temporary file stays";
}

TEST_F(ProgramsAtOnce, TwentyDropsEachWithAKeyOfItsOwnKeepEveryKey) {
  std::vector<std::vector<std::u16string>> argLists;
  for (int i = 0; i < kWriters; ++i) {
    const std::string name = "key" + std::to_string(i) + ".txt";
    Write(name, "[Keys]\r\nk" + std::to_string(i) + "=" + std::to_string(i + 1) + "\r\n");
    // ok.txt is not named and does not exist yet: the first program through the gate creates it
    // and the others add to it.
    argLists.push_back({DecodeUtf8Lenient(name)});
  }
  const std::vector<int> statuses = RunTogether(argLists);
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(statuses[i], 0) << "writer " << i << ": " << Err(i);
  }
  const std::string result = Read("ok.txt");
  ASSERT_TRUE(result.starts_with(NewFileMark() + "[Keys]\r\n")) << result;
  for (int i = 0; i < kWriters; ++i) {
    // The order of the keys depends on who got the lock first, so each is searched for. The line
    // breaks on both sides keep k1=2 from being found inside a longer line.
    const std::string line = "\r\nk" + std::to_string(i) + "=" + std::to_string(i + 1) + "\r\n";
    EXPECT_NE(result.find(line), std::string::npos) << "key k" << i << " in " << result;
  }
  const auto lines = std::count(result.begin(), result.end(), '\n');
  EXPECT_EQ(lines, kWriters + 2) << "the section, 20 keys and the empty line: " << result;
}

TEST_F(ProgramsAtOnce, AProgramThatCannotGetTheLockInTimeFailsAndLeavesTheResult) {
  Write("ok.txt", "[Total]\r\nx=7\r\n\r\n");
  Write("one.txt", "[Total]\r\nx=1\r\n");
  const HeldResultLock other(dir_.File(u"ok.txt"));
  const fs::path out = capture_.Path() / "out.txt";
  const fs::path err = capture_.Path() / "err.txt";
  const Clock::time_point start = Clock::now();
  const int status = test::RunMergeProgram(
      {u"ok.txt", u"one.txt"},
      {.WorkDir = dir_.Path(), .Out = out, .Err = err, .LockWaitMilliseconds = 300});
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300)) << "it waited first";
  EXPECT_EQ(status, 1);
  std::string message = test::ReadBytes(err);
  // Carriage returns are dropped so that one expected text fits platforms that end lines with
  // either CRLF or LF.
  std::erase(message, '\r');
  EXPECT_EQ(message, EncodeUtf8(BusyMessage(dir_.File(u"ok.txt"))) + ".\n");
  EXPECT_EQ(Read("ok.txt"), "[Total]\r\nx=7\r\n\r\n");
  EXPECT_EQ(test::FolderNames(dir_.Path()), (std::vector<std::string>{"ok.txt", "one.txt"}));
}

}  // namespace
}  // namespace tarnwick
