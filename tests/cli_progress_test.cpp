// Runs the built tarnwick-merge under a pseudo-terminal and checks its
// progress line: shown on a terminal once the drop has run half a second,
// redrawn in place, rubbed out before the next line; never on a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::CliFolder;
using test::kStart;
using test::kSuccess;

struct TerminalRun {
  int Status = -1;
  std::string Terminal;  // what reached the terminal, byte for byte
};

// Runs tarnwick-merge in workDir with its standard output (and its standard
// error unless errFile is given) on a new pseudo-terminal. Once the start line
// has come, the terminal is not read for a while: the program's log lines
// fill it and hold the program back, so the drop runs longer than half a second.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const fs::path& workDir,
                          const fs::path& errFile = {}) {
  const std::string program = fs::absolute(TARNWICK_MERGE_EXE).string();
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  termios raw{};
  cfmakeraw(&raw);  // bytes as written: no CR added before each LF
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, &raw, nullptr);
  if (child == 0) {
    if (!errFile.empty()) {
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0 || dup2(err, 2) < 0) _exit(127);
    }
    if (chdir(workDir.c_str()) != 0) _exit(127);
    execv(program.c_str(), pointers.data());
    _exit(127);
  }
  TerminalRun run;
  if (child < 0) return run;
  bool held = false;
  char buffer[4096];
  for (;;) {
    const ssize_t read = ::read(master, buffer, sizeof buffer);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;  // EIO once the program has closed the terminal
    run.Terminal.append(buffer, static_cast<std::size_t>(read));
    if (!held && run.Terminal.find(kStart) != std::string::npos) {
      held = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
  }
  close(master);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  return run;
}

class CliProgress : public CliFolder {
 protected:
  // A list naming one file under a long name many times over, so that its
  // log lines are far more than a terminal holds.
  std::vector<std::string> ManyPaths() {
    const std::string name = std::string(200, 'n') + ".txt";
    Write(name, "[K]\r\nv=1\r\n");
    std::string list;
    for (int i = 0; i < kCopies; ++i) list += name + "\n";
    Write("list.lst", list);
    return {"--files-from", "list.lst"};
  }
  static constexpr int kCopies = 2000;
};

TEST_F(CliProgress, ShowsOnATerminalAndIsRubbedOutBeforeTheSuccessLine) {
  const TerminalRun run = RunOnTerminal(ManyPaths(), dir_.Path());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(Read("ok.txt"), test::NewFileMark() + "[K]\r\nv=2000\r\n\r\n");
  const std::string success = kSuccess + Full("ok.txt") + "\n";
  const std::size_t successAt = run.Terminal.find(success);
  ASSERT_NE(successAt, std::string::npos) << run.Terminal.substr(0, 300);
  EXPECT_EQ(successAt + success.size(), run.Terminal.size()) << "the success line comes last";

  // After the last log line: the drawings, each CR, "N of 2000 files, X MB, Y MB/s"
  // and blanks over a longer one before it, then CR, blanks as wide, CR.
  const std::string tail =
      run.Terminal.substr(0, successAt).substr(run.Terminal.rfind('\n', successAt - 1) + 1);
  const std::regex drawing("\r[0-9]+ of 2000 files, [0-9]+\\.[0-9] MB, [0-9]+\\.[0-9] MB/s *");
  std::size_t drawn = 0;
  std::size_t widest = 0;
  std::size_t at = 0;
  for (std::smatch match;
       std::regex_search(tail.begin() + static_cast<std::ptrdiff_t>(at), tail.end(), match, drawing,
                         std::regex_constants::match_continuous);) {
    ++drawn;
    widest = std::max(widest, static_cast<std::size_t>(match.length()) - 1);
    at += static_cast<std::size_t>(match.length());
  }
  EXPECT_GE(drawn, 1u) << "no progress line: " << tail;
  EXPECT_EQ(tail.substr(at), "\r" + std::string(widest, ' ') + "\r");
}

TEST_F(CliProgress, NeverShowsWhenStandardErrorIsNotATerminal) {
  const fs::path err = capture_.Path() / "err.txt";
  const TerminalRun run = RunOnTerminal(ManyPaths(), dir_.Path(), err);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(test::ReadBytes(err), "");
  EXPECT_EQ(run.Terminal.find('\r'), std::string::npos);
  EXPECT_NE(run.Terminal.find(kSuccess), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
