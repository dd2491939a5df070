// Times one drop of many 1 MB inputs through tarnwick-merge against its floor
// (`wc -l` over the same files) and a plain Python configparser script doing
// the same sums, each in a child process of its own: wall and CPU time, files/s,
// MB/s and peak memory (the child's ru_maxrss). The drop also runs on a quarter
// of the files, for the linear-growth check, and with --report, whose cost
// against the plain drop has a target of its own.
//   merge_bench [--files N] [--repeat N] [--keep] [SCRATCH]
// The inputs are generated under SCRATCH (default /tmp/tarnwick-merge-bench), in
// turn in the default code page, UTF-8 with its mark and UTF-16LE with its mark,
// and removed afterwards unless --keep is given.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 1'000'000;
constexpr int kSections = 1000;
constexpr int kKeys = 100;
const char* const kEncodings[] = {"default code page", "UTF-8 with mark", "UTF-16LE with mark"};

// The text of one input: whole sections of numbered keys, from a section that
// depends on the file, never repeating a section within the file.
std::string InputText(int index, std::size_t targetBytes) {
  std::string text;
  text.reserve(targetBytes + 4096);
  int section = (index * 137) % kSections;
  while (text.size() < targetBytes) {
    text += "[section" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < kKeys && text.size() < targetBytes; ++key) {
      const int value = (index * 31 + key * 7 + section) % 2001 - 1000;
      text += "key" + std::to_string(key) + "=" + std::to_string(value) + "\r\n";
    }
    section = (section + 1) % kSections;
  }
  return text;
}

// The bytes of input index: its text in the encoding of its turn.
std::string InputBytes(int index) {
  switch (index % 3) {
    case 0:
      return InputText(index, kFileBytes);
    case 1:
      return "\xEF\xBB\xBF" + InputText(index, kFileBytes - 3);
    default: {
      const std::string text = InputText(index, (kFileBytes - 2) / 2);
      std::string bytes = "\xFF\xFE";
      for (const char c : text) {
        bytes += c;
        bytes += '\0';
      }
      return bytes;
    }
  }
}

fs::path InputPath(const fs::path& folder, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "in%04d.txt", index);
  return folder / name;
}

void Generate(const fs::path& folder, int count) {
  fs::create_directories(folder);
  for (int index = 0; index < count; ++index) {
    std::ofstream out(InputPath(folder, index), std::ios::binary | std::ios::trunc);
    const std::string bytes = InputBytes(index);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + InputPath(folder, index).string());
  }
}

struct Run {
  double Wall = 0;  // seconds
  double Cpu = 0;   // user and system seconds
  double PeakMb = 0;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs a program in folder with its output discarded and its standard error
// in a file, so that no run has a terminal (no progress line); fails when it
// fails, with what it said.
Run RunChild(const std::vector<std::string>& argv, const fs::path& folder) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    const int err = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || err < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4");
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream err(folder / "stderr.txt");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    throw std::runtime_error(argv[0] + " failed with status " + std::to_string(status) + ": " +
                             said);
  }
  return {wall.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
          static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The fastest of repeat runs, each after the given preparation.
Run BestOf(int repeat, const std::vector<std::string>& argv, const fs::path& folder,
           const fs::path& removeFirst = {}) {
  Run best;
  for (int i = 0; i < repeat; ++i) {
    if (!removeFirst.empty()) fs::remove(removeFirst);
    const Run run = RunChild(argv, folder);
    if (i == 0 || run.Wall < best.Wall) best = run;
  }
  return best;
}

// The totals of an ASCII result file, with or without a UTF-8 mark.
std::map<std::pair<std::string, std::string>, long long> Totals(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::map<std::pair<std::string, std::string>, long long> totals;
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const std::size_t equals = line.find('='); equals != std::string::npos) {
      totals[{section, line.substr(0, equals)}] = std::stoll(line.substr(equals + 1));
    }
  }
  return totals;
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line shows as soon as it is known
  int files = 1000;
  int repeat = 3;
  bool keep = false;
  fs::path scratch = "/tmp/tarnwick-merge-bench";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::atoi(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (arg == "--keep") {
      keep = true;
    } else if (!arg.empty() && arg[0] != '-') {
      scratch = arg;
    } else {
      std::fprintf(stderr, "usage: merge_bench [--files N] [--repeat N] [--keep] [SCRATCH]\n");
      return 2;
    }
  }
  if (files < 4 || repeat < 1) {
    std::fprintf(stderr, "merge_bench: at least 4 files and 1 repeat\n");
    return 2;
  }

  try {
    const fs::path data = scratch / "data";
    const fs::path work = scratch / "work";
    fs::create_directories(work);
    const auto started = std::chrono::steady_clock::now();
    Generate(data, files);
    const std::chrono::duration<double> generation = std::chrono::steady_clock::now() - started;

    std::vector<std::string> paths;
    double megabytes = 0;
    double quarterMegabytes = 0;
    double largestMb = 0;
    const int quarter = files / 4;
    for (int index = 0; index < files; ++index) {
      paths.push_back(InputPath(data, index).string());
      const double size = static_cast<double>(fs::file_size(paths.back()));
      megabytes += size / 1e6;
      if (index < quarter) quarterMegabytes += size / 1e6;
      largestMb = std::max(largestMb, size / (1 << 20));
    }
    std::printf("inputs: %d files, %.1f MB in all (%s, %s, %s in turn); generated in %.0f s\n",
                files, megabytes, kEncodings[0], kEncodings[1], kEncodings[2], generation.count());

    auto command = [&](std::vector<std::string> head, int count) {
      head.insert(head.end(), paths.begin(), paths.begin() + count);
      return head;
    };
    const fs::path ok = work / "ok.txt";
    const fs::path scriptOk = work / "script_ok.txt";
    const std::vector<std::string> wc = command({"wc", "-l"}, files);
    RunChild(wc, work);  // warms the page cache for every later run
    const Run floor = BestOf(repeat, wc, work);
    const Run small = BestOf(repeat, command({TARNWICK_MERGE_EXE}, quarter), work, ok);
    const Run drop = BestOf(repeat, command({TARNWICK_MERGE_EXE}, files), work, ok);
    const Run report = BestOf(repeat, command({TARNWICK_MERGE_EXE, "--report"}, files), work, ok);
    fs::remove(scriptOk);
    const Run script = RunChild(
        command({"python3", TARNWICK_BENCH_DIR "/configparser_merge.py", "-o", scriptOk.string()},
                files),
        work);
    const bool sameTotals = Totals(ok) == Totals(scriptOk);

    std::printf("%-28s %8s %8s %9s %8s %8s\n", "run", "wall s", "CPU s", "files/s", "MB/s",
                "peak MB");
    std::printf(
        "(CPU seconds are the child's user and system time; on a busy machine they\n"
        " stay near what the run costs while wall seconds grow)\n");
    const auto row = [](const char* name, const Run& run, int count, double mb) {
      std::printf("%-28s %8.3f %8.3f %9.1f %8.1f %8.1f\n", name, run.Wall, run.Cpu,
                  static_cast<double>(count) / run.Wall, mb / run.Wall, run.PeakMb);
    };
    row("wc -l (floor)", floor, files, megabytes);
    row("tarnwick-merge, a quarter", small, quarter, quarterMegabytes);
    row("tarnwick-merge, all files", drop, files, megabytes);
    row("tarnwick-merge --report", report, files, megabytes);
    row("configparser script", script, files, megabytes);

    const double versusFloor = drop.Wall / floor.Wall;
    const double versusScript = script.Wall / drop.Wall;
    const double reportCost = report.Wall / drop.Wall;
    const double peakLimit = 64 + 4 * largestMb;
    const double growth = (drop.Wall / small.Wall) / (megabytes / quarterMegabytes);
    const double cpuGrowth = (drop.Cpu / small.Cpu) / (megabytes / quarterMegabytes);
    std::printf("drop / wc -l          %7.2f x   target <= 4 x      %s\n", versusFloor,
                Verdict(versusFloor <= 4));
    std::printf("script / drop         %7.1f x   target >= 50 x     %s\n", versusScript,
                Verdict(versusScript >= 50));
    std::printf("--report / drop       %7.2f x   target <= 1.5 x    %s (%.2f in CPU)\n", reportCost,
                Verdict(reportCost <= 1.5), report.Cpu / drop.Cpu);
    std::printf("peak memory           %7.1f MB  target < %.1f MB  %s\n", drop.PeakMb, peakLimit,
                Verdict(drop.PeakMb < peakLimit));
    std::printf(
        "growth, 1/4 to all    %7.2f     target 0.8 to 1.25 %s (1.00 is linear; %.2f in CPU)\n",
        growth, Verdict(growth >= 0.8 && growth <= 1.25), cpuGrowth);
    std::printf("same totals as the script: %s\n", sameTotals ? "yes" : "NO");

    if (!keep) fs::remove_all(scratch);
    return sameTotals ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "merge_bench: %s\n", error.what());
    return 1;
  }
}
