// Drops of a large ok.txt killed at random moments: after every kill ok.txt is
// the old file or the new one, byte for byte, and what a killed run left
// behind goes with the next save. While drops save it, ok.txt never goes missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
// Runs start slowly under Wine, so the kills and the reader's drops also stop
// once this time has passed, to keep the suite quick.
constexpr std::chrono::seconds kTimeBudget{6};
constexpr int kLeastKills = 10;
constexpr int kReaderDrops = 20;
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
  int attempts = 0;
  const Clock::time_point end = Clock::now() + kTimeBudget;
  for (int attempt = 0; attempt < kKills && (attempt < kLeastKills || Clock::now() < end);
       ++attempt) {
    ++attempts;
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
      killed, attempts, keptOld, count - 3, leftTemporaries);
  RecordProperty("drops", attempts);
  RecordProperty("killed", killed);
  RecordProperty("kept_old", keptOld);
  RecordProperty("left_temporaries", leftTemporaries);
}

// A second program that opens ok.txt while a drop replaces it must find it;
// the reader only looks, since an open handle would itself refuse the save.
TEST_F(KilledRuns, ReaderFindsTheResultInEveryLookWhileDropsSaveIt) {
  test::WriteBytes(dir_.Path() / "ok.txt", ResultWithCount(0));
  const std::u16string path = test::Text(dir_.Path() / "ok.txt");
  std::atomic<bool> done{false};
  long long looks = 0;
  long long missing = 0;
  std::thread reader([&] {
    while (!done.load()) {
      ++looks;
      if (platform::SystemFiles().Kind(path) != platform::FileKind::File) ++missing;
    }
  });
  int drops = 0;
  const Clock::time_point end = Clock::now() + kTimeBudget;
  while (drops < kReaderDrops && (drops < kLeastKills || Clock::now() < end)) {
    const int status = Start()->Wait();
    ++drops;
    if (status != 0) break;
  }
  done = true;
  reader.join();
  EXPECT_EQ(Result(), ResultWithCount(drops)) << Err();
  EXPECT_EQ(missing, 0) << "of " << looks << " looks";
  EXPECT_GT(looks, drops) << "the reader looked during the drops";
  std::printf("[ reader ] %d drops; ok.txt found in %lld of %lld looks\n", drops, looks - missing,
              looks);
  RecordProperty("drops", drops);
  RecordProperty("looks", std::to_string(looks));
  RecordProperty("missing", std::to_string(missing));
}

}  // namespace
}  // namespace tarnwick
