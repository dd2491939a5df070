// Drops of a large ok.txt killed at random moments: after every kill ok.txt is
// the old file or the new one, byte for byte, and what a killed run left
// behind goes with the next save.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 100;
// About 250 KB, so that many kills fall while the result is written; the
// sanitizers make every run several times slower, so the file is smaller there.
#ifdef __SANITIZE_ADDRESS__
constexpr int kBallastSections = 1000;
#else
constexpr int kBallastSections = 5000;
#endif

// The running total the drops count up, first in ok.txt, then the ballast
// that makes the file large, in the form a save writes it.
std::string ResultWithCount(long long count) {
  std::string bytes = platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : "";
  bytes += "[Count]\r\nn=" + std::to_string(count) + "\r\n\r\n";
  for (int i = 0; i < kBallastSections; ++i) {
    bytes += "[Ballast" + std::to_string(i) + "]\r\nvalue=" + std::to_string(i * 7919LL) +
             "\r\nsame=1234567890\r\n\r\n";
  }
  return bytes;
}

class KilledRuns : public testing::Test {
 protected:
  KilledRuns() { test::WriteBytes(dir_.Path() / "one.txt", "[Count]\r\nn=1\r\n"); }

  // Starts the drop of ok.txt with one.txt, which adds one to the count.
  std::unique_ptr<test::MergeProgram> Start() const {
    return std::make_unique<test::MergeProgram>(
        std::vector<std::u16string>{u"ok.txt", u"one.txt"},
        test::ProgramSetup{.WorkDir = dir_.Path(),
                           .Out = capture_.Path() / "out.txt",
                           .Err = capture_.Path() / "err.txt"});
  }
  std::string Result() const { return test::ReadBytes(dir_.Path() / "ok.txt"); }
  std::string Err() const { return test::ReadBytes(capture_.Path() / "err.txt"); }
  // The names beside ok.txt and one.txt: what killed runs left.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name != "ok.txt" && name != "one.txt") names.push_back(name);
    }
    return names;
  }

  test::ScratchDir dir_;
  test::ScratchDir capture_;
};

TEST_F(KilledRuns, LeaveTheOldResultOrTheNewOneWhole) {
#ifdef _WIN32
  // Under Wine a run ended by TerminateProcess during its save has left ok.txt
  // unreadable right afterwards; until that is understood, the kills are
  // tested where SIGKILL is, natively and under the sanitizers.
  GTEST_SKIP() << "kills during a save are not yet understood under Wine";
#endif
  long long count = 0;
  test::WriteBytes(dir_.Path() / "ok.txt", ResultWithCount(count));
  // Runs left alone tell how long one takes, and a run that only prints its
  // version how long the start alone takes, so the kills fall on the work.
  std::vector<Clock::duration> runs;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(Start()->Wait(), 0) << Err();
    runs.push_back(Clock::now() - start);
    ASSERT_EQ(Result(), ResultWithCount(++count)) << "the save writes the expected form";
  }
  std::sort(runs.begin(), runs.end());
  const Clock::time_point versionStart = Clock::now();
  ASSERT_EQ(test::RunMergeProgram({u"--version"}, {.WorkDir = dir_.Path(),
                                                   .Out = capture_.Path() / "out.txt",
                                                   .Err = capture_.Path() / "err.txt"}),
            0);
  const Clock::duration startUp = std::min(Clock::now() - versionStart, runs[1] / 2);
  std::mt19937 random(20250613);
  std::uniform_int_distribution<long long> moment(startUp.count(), (runs[1] * 11 / 10).count());
  int killed = 0;
  int keptOld = 0;
  int leftTemporaries = 0;
  for (int attempt = 0; attempt < kKills; ++attempt) {
    const std::unique_ptr<test::MergeProgram> program = Start();
    ASSERT_TRUE(program->Started());
    std::this_thread::sleep_for(Clock::duration(moment(random)));
    program->Kill();
    const int status = program->Wait();
    const std::string result = Result();
    if (result == ResultWithCount(count + 1)) {
      ++count;
    } else {
      ASSERT_EQ(result, ResultWithCount(count)) << "attempt " << attempt << ": neither old nor new";
      ++keptOld;
    }
    if (status == 0) {
      EXPECT_EQ(LeftBehind(), std::vector<std::string>{}) << "a save clears what killed runs left";
      continue;
    }
    ++killed;
    leftTemporaries += LeftBehind().empty() ? 0 : 1;
  }
  ASSERT_EQ(Start()->Wait(), 0) << Err();
  EXPECT_EQ(Result(), ResultWithCount(count + 1));
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  std::printf(
      "[ killed runs ] %d of %d drops killed; ok.txt kept old %d times, new %lld times; "
      "%d kills left a temporary file, all gone after the next save\n",
      killed, kKills, keptOld, count - 3, leftTemporaries);
  RecordProperty("killed", killed);
  RecordProperty("kept_old", keptOld);
  RecordProperty("left_temporaries", leftTemporaries);
}

}  // namespace
}  // namespace tarnwick
