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

}  // namespace tarnwick::bench
