// Runs a benchmark's program in a child process of its own and measures it from
// outside, so each figure covers that program alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::bench {

struct ChildRun {
  double Wall = 0;     // seconds
  double Cpu = 0;      // user and system seconds: what waits on the disk or the CPU is not in it
  double PeakMib = 0;  // the child's ru_maxrss; never below this process's few MiB at the fork
};

// Runs argv (argv[0] looked up in PATH) in folder with its standard output
// discarded. Throws std::runtime_error when it cannot be waited for or exits
// with anything but 0.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& folder);

// Returns the run of least CPU time among repeat runs; each run first removes
// removeFirst, when it is given, so every run starts from the same state.
ChildRun CheapestOf(int repeat, const std::vector<std::string>& argv,
                    const std::filesystem::path& folder,
                    const std::filesystem::path& removeFirst = {});

// One command of CheapestInTurns: its argv, and the file each of its runs
// removes first (none when empty).
struct Turn {
  std::vector<std::string> Argv;
  std::filesystem::path RemoveFirst;
};

// Runs the commands one after another, repeat rounds of them, and returns
// the run of least CPU time of each, in their order: commands whose ratios
// are the figures take turns, so that a machine that slows down or speeds
// up meanwhile weighs on each of them alike.
std::vector<ChildRun> CheapestInTurns(int repeat, const std::vector<Turn>& turns,
                                      const std::filesystem::path& folder);

}  // namespace tarnwick::bench
