// The built tarnwick-merge run as a program of its own, for the suites that
// test the whole road: its output goes to files, it runs in a given folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

// What a started program needs besides its arguments.
struct ProgramSetup {
  std::filesystem::path WorkDir{};
  std::filesystem::path Out{};  // receives standard output
  std::filesystem::path Err{};  // receives standard error
  std::filesystem::path In{};   // gives standard input; empty for none (an empty input)
  // The result lock's wait, through the programs' test seam; unset for the real one.
  std::optional<std::uint32_t> LockWaitMilliseconds{};
  // POSIX: the locale of the program; when given, it runs without LANGUAGE,
  // LANG and every LC_ variable but these (name, value) pairs. (Windows is
  // checked from the host, as a child started in Wine keeps its starter's
  // language.)
  std::optional<std::vector<std::pair<std::string, std::string>>> Locale{};
  // POSIX: runs the program as this user and group (the suites run as root).
  std::optional<std::uint32_t> User{};
  std::optional<std::uint32_t> Group{};
};

#ifndef _WIN32
// Root runs the program as nobody, since root may write anywhere; anyone else
// is unprivileged already. False when the system has no user nobody.
bool RunsUnprivileged(ProgramSetup& setup);
#endif

// One started tarnwick-merge; ended (killed) and waited for when the object goes.
class MergeProgram {
 public:
  MergeProgram(const std::vector<std::u16string>& args, const ProgramSetup& setup);
  ~MergeProgram();
  MergeProgram(const MergeProgram&) = delete;
  MergeProgram& operator=(const MergeProgram&) = delete;

  bool Started() const { return started_; }

  // Waits for the end: the exit status, or -1 when the program did not start
  // or was killed.
  int Wait();

  // Ends the program at once (SIGKILL, TerminateProcess).
  void Kill();

 private:
  bool started_ = false;
  bool ended_ = false;
  bool killed_ = false;
  int status_ = -1;
  std::intptr_t process_ = 0;  // a pid on POSIX, a process handle on Windows
};

// Runs tarnwick-merge to its end: its exit status, or -1.
int RunMergeProgram(const std::vector<std::u16string>& args, const ProgramSetup& setup);

}  // namespace tarnwick::test
