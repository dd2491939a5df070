/*
 * Forks and execs a command, waits for it and converts the kernel's usage record to seconds and
 * MiB. CheapestInTurns repeats such runs and keeps the one of least CPU time per command;
 * CheapestOf is its one-command case. A failed run throws and so ends the whole series.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tarnwick::bench {
namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  // The child's ru_maxrss starts from the pages it shares with this process
  // before exec, so hand back what the heap no longer uses first.
  malloc_trim(0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    // _exit skips the exit handlers and unflushed stdio buffers that fork copied from the parent.
    if (null < 0 || dup2(null, 1) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4");
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // This is the raw wait status: exit code 1 reads as 256.
    throw std::runtime_error(argv[0] + " failed with status " + std::to_string(status));
  }
  // Linux gives ru_maxrss in KiB, so 2048 becomes 2 MiB.
  return {wall.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
          static_cast<double>(usage.ru_maxrss) / 1024.0};
}

ChildRun CheapestOf(int repeat, const std::vector<std::string>& argv,
                    const std::filesystem::path& folder, const std::filesystem::path& removeFirst) {
  return CheapestInTurns(repeat, {{argv, removeFirst}}, folder).front();
}

std::vector<ChildRun> CheapestInTurns(int repeat, const std::vector<Turn>& turns,
                                      const std::filesystem::path& folder) {
  std::vector<ChildRun> best(turns.size());
  for (int round = 0; round < repeat; ++round) {
    for (std::size_t i = 0; i < turns.size(); ++i) {
      // A file that is already gone is no error here.
      if (!turns[i].RemoveFirst.empty()) std::filesystem::remove(turns[i].RemoveFirst);
      const ChildRun run = RunChild(turns[i].Argv, folder);
      // Round 0 always fills the slot, since no run could beat its initial Cpu of 0.
      if (round == 0 || run.Cpu < best[i].Cpu) best[i] = run;
    }
  }
  return best;
}

}  // namespace tarnwick::bench
