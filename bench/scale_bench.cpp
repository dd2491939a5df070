// Scale runs of whole drops, each at half and at full size, in a child
// process of its own, the cheapest of three runs: wall time, CPU time, peak
// memory (the child's ru_maxrss) against the bound of one drop's memory, and
// the full-to-half ratios of CPU time and memory, which stay near 2 when cost
// grows linearly.
//   scale_bench [--only CASE] [SCRATCH]   generates, runs and reports every case
//   scale_bench run FOLDER OUTPUT         one drop of FOLDER's files (the child)
// Generated data lives under SCRATCH (default /tmp/tarnwick-scale) and is
// removed after each run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/drop_intake.h"
#include "base/failure.h"
#include "bench/block_writer.h"
#include "bench/child_process.h"
#include "bench/distinct_keys.h"
#include "bench/machine.h"
#include "bench/memory_bound.h"
#include "bench/peers.h"
#include "platform/platform.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

using tarnwick::bench::BlockWriter;
using tarnwick::bench::Cat;

// One input of about the given number of bytes: 1,000 sections, each
// cycling through the same 100 keys, so the table stays small.
void OneLargeFile(const fs::path& folder, std::uint64_t bytes) {
  BlockWriter out(folder / "large.txt");
  const std::uint64_t perSection = bytes / 1000;
  for (int section = 0; section < 1000; ++section) {
    const std::uint64_t start = out.Written();
    out.Put(Cat({"[section", std::to_string(section), "]\r\n"}));
    for (int line = 0; out.Written() - start < perSection; ++line) {
      out.Put(Cat({"key", std::to_string(line % 100), "=", std::to_string(line % 977), "\r\n"}));
    }
  }
}

void ManyFiles(const fs::path& folder, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    BlockWriter out(folder / Cat({"f", std::to_string(i), ".txt"}));
    out.Put(Cat({"[Gold]\r\ncount=1\r\n[Part", std::to_string(i % 100),
                 "]\r\nx=", std::to_string(i), "\r\n"}));
  }
}

void DistinctKeys(const fs::path& folder, std::uint64_t count) {
  tarnwick::bench::WriteDistinctKeys(folder / "keys.txt", count);
}

void DuplicateKeys(const fs::path& folder, std::uint64_t count) {
  BlockWriter out(folder / "duplicates.txt");
  out.Put("[S]\r\n");
  for (std::uint64_t i = 0; i < count; ++i) out.Put(Cat({"k=", std::to_string(i % 10), "\r\n"}));
}

// One line of the given length: a key name that long, with a value.
void SingleLine(const fs::path& folder, std::uint64_t bytes) {
  BlockWriter out(folder / "line.txt");
  out.Put("[S]\r\n");
  const std::string chunk(1 << 20, 'k');
  std::uint64_t left = bytes - 2;
  while (left > 0) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    out.Put(std::string_view(chunk).substr(0, take));
    left -= take;
  }
  out.Put("=1");
}

struct Case {
  const char* Name;
  const char* Unit;
  std::uint64_t Full;  // the size the issue names; the half run takes Full / 2
  std::function<void(const fs::path&, std::uint64_t)> Generate;
  // The distinct sections and keys of the generated drop of the given size.
  std::function<std::uint64_t(std::uint64_t)> DistinctPairs;
  // Whether the inih program and awk sum the full-size drop too, beside it.
  bool WithPeers = false;
};

const Case kCases[] = {
    {"one 1 GB input", "bytes", 1ull << 30, OneLargeFile, [](std::uint64_t) { return 100000ull; }},
    {"100,000 files in one drop", "files", 100000, ManyFiles,
     [](std::uint64_t files) { return 1 + std::min<std::uint64_t>(files, 100); }},
    {"1,000,000 distinct keys", "keys", 1000000, DistinctKeys,
     [](std::uint64_t keys) { return keys; }, true},
    {"1,000,000 duplicate keys in one section", "keys", 1000000, DuplicateKeys,
     [](std::uint64_t) { return 1ull; }},
    {"one 50 MB line", "bytes", 50ull << 20, SingleLine, [](std::uint64_t) { return 1ull; }},
};

// One drop's figures, and those of the peers beside it when they ran.
struct Measured {
  tarnwick::bench::ChildRun Run;
  std::uint64_t InputBytes = 0;
  std::uint64_t LargestInputBytes = 0;
  tarnwick::bench::ChildRun Inih;
  tarnwick::bench::ChildRun Awk;
};

std::vector<std::string> SortedFiles(const fs::path& folder) {
  std::vector<std::string> files;
  for (const std::string& name : tarnwick::test::FolderNames(folder)) {
    files.push_back((folder / name).string());
  }
  return files;
}

// Each drop, and each peer beside it, is the cheapest of this many runs: a
// single run is at the mercy of one busy moment of the machine (on a virtual
// machine a spell of slow page faults alone costs a drop of a million keys a
// third more).
constexpr int kRuns = 3;

// Runs one drop in a child process and measures it from outside; with peers,
// in turns with the inih program and awk over the same files.
Measured MeasureDrop(const std::string& self, const fs::path& inputs, const fs::path& output,
                     const fs::path& scratch, bool withPeers) {
  Measured measured;
  for (const auto& entry : fs::directory_iterator(inputs)) {
    measured.InputBytes += entry.file_size();
    measured.LargestInputBytes =
        std::max<std::uint64_t>(measured.LargestInputBytes, entry.file_size());
  }
  // Each run of the drop writes a new result, not one summed into the last run's.
  std::vector<tarnwick::bench::Turn> turns = {
      {{self, "run", inputs.string(), output.string()}, output}};
  if (withPeers) {
    const std::vector<std::string> files = SortedFiles(inputs);
    turns.push_back({tarnwick::bench::InihCommand((scratch / "inih.txt").string(), files), {}});
    turns.push_back({tarnwick::bench::AwkCommand((scratch / "awk.txt").string(), files), {}});
  }
  const std::vector<tarnwick::bench::ChildRun> runs =
      tarnwick::bench::CheapestInTurns(kRuns, turns, fs::current_path());
  measured.Run = runs[0];
  if (withPeers) {
    measured.Inih = runs[1];
    measured.Awk = runs[2];
  }
  return measured;
}

// The peers' figures, each against the drop's CPU seconds.
void PrintPeers(const Measured& measured) {
  const double drop = measured.Run.Cpu;
  std::printf(
      "  beside it: inih program %.2f cpu s, %.1f peak MiB (inih / drop %.2f x); "
      "awk %.2f cpu s, %.1f peak MiB (awk / drop %.2f x)\n",
      measured.Inih.Cpu, measured.Inih.PeakMib, measured.Inih.Cpu / drop, measured.Awk.Cpu,
      measured.Awk.PeakMib, measured.Awk.Cpu / drop);
}

int RunDropOf(const fs::path& folder, const fs::path& output) {
  std::vector<std::u16string> paths;
  for (const std::u16string& name : tarnwick::test::FolderNames<std::u16string>(folder)) {
    paths.push_back((folder / name).u16string());
  }
  std::size_t lines = 0;
  try {
    tarnwick::RunDrop(paths, output.u16string(), tarnwick::NativePathRules(),
                      [&](const std::u16string&) { ++lines; });
  } catch (const tarnwick::Failure& failure) {
    std::fprintf(stderr, "drop failed: %s\n", failure.what());
    return 1;
  }
  return lines == paths.size() + 2 ? 0 : 1;
}

}  // namespace

namespace {

// Generates, runs and reports every case (or the one named after --only).
int RunAll(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "run") return RunDropOf(argv[2], argv[3]);
  std::string only;
  fs::path scratch = "/tmp/tarnwick-scale";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      scratch = argv[i];
    }
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::printf("processor: %s\n", tarnwick::bench::ProcessorLine().c_str());
  std::printf("%-42s %18s %10s %10s %10s %10s %10s %8s %8s %8s\n", "case", "size", "input MB",
              "seconds", "cpu s", "peak MiB", "bound MiB", "within", "cpu x", "memory x");
  std::printf("(bound: 64 MiB + 2 x the largest input + 150 bytes per distinct section and key)\n");
  for (const Case& c : kCases) {
    if (!only.empty() && std::string_view(c.Name).find(only) == std::string_view::npos) continue;
    Measured previous;
    for (const std::uint64_t size : {c.Full / 2, c.Full}) {
      const fs::path inputs = scratch / "in";
      const fs::path output = scratch / "ok.txt";
      fs::remove_all(scratch);
      fs::create_directories(inputs);
      c.Generate(inputs, size);
      const bool withPeers = size == c.Full && c.WithPeers;
      const Measured now = MeasureDrop(self, inputs, output, scratch, withPeers);
      const std::string sized = Cat({std::to_string(size), " ", c.Unit});
      const double bound =
          tarnwick::bench::MemoryBoundMib(now.LargestInputBytes, c.DistinctPairs(size));
      std::printf("%-42s %18s %10.1f %10.2f %10.2f %10.1f %10.1f %8s", c.Name, sized.c_str(),
                  static_cast<double>(now.InputBytes) / 1e6, now.Run.Wall, now.Run.Cpu,
                  now.Run.PeakMib, bound, now.Run.PeakMib <= bound ? "yes" : "NO");
      if (size == c.Full) {
        std::printf(" %8.2f %8.2f", now.Run.Cpu / previous.Run.Cpu,
                    now.Run.PeakMib / previous.Run.PeakMib);
      }
      std::printf("\n");
      if (withPeers) PrintPeers(now);
      std::fflush(stdout);
      previous = now;
      fs::remove_all(scratch);
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  try {
    return RunAll(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "scale_bench: %s\n", error.what());
    return 1;
  }
}
