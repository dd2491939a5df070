// Times one drop of many generated 1 MB inputs through tarnwick-merge beside
// what a user could run instead, over the same files, each in a child process
// of its own: `wc -l` (the cost of reading the bytes), a C++ program on the
// inih parser, an awk one-liner and a Python configparser script. Reports wall
// and CPU time, MB/s and peak memory (the child's ru_maxrss), every ratio, the
// growth from a quarter of the files to all of them, the drop's peak memory
// against its bound, and a final table of the targets.
//   merge_bench [--files N] [--repeat N] [--script-files N] [--shape ascii|cjk|both]
//               [--quick] [--keep] [SCRATCH]
// The inputs are generated under SCRATCH (default /tmp/tarnwick-merge-bench)
// and removed afterwards unless --keep is given.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/child_process.h"
#include "bench/memory_bound.h"
#include "bench/merge_corpus.h"
#include "bench/result_totals.h"

namespace tarnwick::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAwk = "/usr/bin/awk";
// The sums as a user would write them in awk: CR LF ends a line, a file's
// UTF-8 mark is dropped, and a line with exactly one "=" adds its value.
constexpr const char* kAwkProgram =
    R"(BEGIN{FS="=";RS="\r\n"} FNR==1{sub(/^\357\273\277/,"")} )"
    R"(/^\[/{s=substr($0,2,length($0)-2);next} NF==2{t[s "_" $1]+=$2} )"
    R"(END{for(k in t)printf "%s=%d\n",k,t[k] > out})";

struct Options {
  int Files = 1000;
  int Repeat = 3;
  std::optional<int> ScriptFiles;  // default: a tenth of the files; 0 leaves the script out
  std::vector<Shape> Shapes = {Shape::Ascii, Shape::Cjk};
  bool Keep = false;
  fs::path Scratch = "/tmp/tarnwick-merge-bench";
};

constexpr const char* kUsage =
    "usage: merge_bench [--files N] [--repeat N] [--script-files N] [--shape ascii|cjk|both]\n"
    "                   [--quick] [--keep] [SCRATCH]\n";

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--files" && hasValue) {
      options.Files = std::atoi(argv[++i]);
    } else if (arg == "--repeat" && hasValue) {
      options.Repeat = std::atoi(argv[++i]);
    } else if (arg == "--script-files" && hasValue) {
      options.ScriptFiles = std::atoi(argv[++i]);
    } else if (arg == "--shape" && hasValue) {
      const std::string shape = argv[++i];
      if (shape == "ascii") {
        options.Shapes = {Shape::Ascii};
      } else if (shape == "cjk") {
        options.Shapes = {Shape::Cjk};
      } else if (shape != "both") {
        return std::nullopt;
      }
    } else if (arg == "--quick") {
      options.Files = 40;
      options.Repeat = 1;
    } else if (arg == "--keep") {
      options.Keep = true;
    } else if (!arg.empty() && arg[0] != '-') {
      options.Scratch = arg;
    } else {
      return std::nullopt;
    }
  }
  if (!options.ScriptFiles) options.ScriptFiles = options.Files / 10;
  if (options.Files < 4 || options.Repeat < 1 || *options.ScriptFiles < 0 ||
      *options.ScriptFiles > options.Files) {
    return std::nullopt;
  }
  return options;
}

// The load average of the last minute, since other work on the machine moves the figures.
std::string LoadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  double load = 0;
  const bool known = file != nullptr && std::fscanf(file, "%lf", &load) == 1;
  if (file != nullptr) std::fclose(file);
  char text[32] = "unknown";
  if (known) std::snprintf(text, sizeof text, "%.2f", load);
  return text;
}

// What /usr/bin/awk is on this machine, with its own version line.
std::string AwkName() {
  std::string name = fs::canonical(kAwk).string();
  if (std::FILE* version = popen("/usr/bin/awk -W version 2>&1", "r")) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, version) != nullptr) {
      std::string text = line;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      name += ", " + text;
    }
    pclose(version);
  }
  return name;
}

std::vector<std::string> Command(std::vector<std::string> head,
                                 const std::vector<std::string>& paths, int count) {
  head.insert(head.end(), paths.begin(), paths.begin() + count);
  return head;
}

struct Row {
  std::string Name;
  int Files = 0;
  double Mb = 0;  // what the program read
  int Runs = 0;
  ChildRun Run;
  bool Scaled = false;  // times scaled from fewer files; no memory figure
};

void PrintHeader() {
  std::printf("  %-40s %5s %8s %4s %8s %8s %9s %9s %8s\n", "run", "files", "MB read", "runs",
              "wall s", "CPU s", "MB/s CPU", "MB/s wall", "peak MiB");
}

void PrintRow(const Row& row) {
  char peak[16] = "-";
  if (!row.Scaled) std::snprintf(peak, sizeof peak, "%.1f", row.Run.PeakMib);
  std::printf("  %-40s %5d %8.1f %4d %8.3f %8.3f %9.1f %9.1f %8s\n", row.Name.c_str(), row.Files,
              row.Mb, row.Runs, row.Run.Wall, row.Run.Cpu, row.Mb / row.Run.Cpu,
              row.Mb / row.Run.Wall, peak);
}

// The figures of one shape that the final table judges; ratios in CPU seconds.
struct Figures {
  Shape Which = Shape::Ascii;
  double DropVsFloor = 0;
  double InihVsDrop = 0;
  double AwkVsDrop = 0;
  std::optional<double> ScriptVsDrop;
  bool ScriptScaled = false;
  double Growth = 0;
  double PeakMib = 0;
  double BoundMib = 0;
  bool SameTotals = false;
};

// The growth of cost from a quarter of the files to all of them, per MB: 1 is linear.
double Growth(double quarterCost, double allCost, double quarterMb, double allMb) {
  return (allCost / quarterCost) / (allMb / quarterMb);
}

Figures RunShape(Shape shape, const Options& options) {
  const fs::path folder = options.Scratch / ShapeName(shape);
  const fs::path work = options.Scratch / "work";
  fs::remove_all(folder);
  fs::create_directories(work);
  const auto started = std::chrono::steady_clock::now();
  const Corpus corpus = GenerateCorpus(shape, folder, options.Files);
  const std::chrono::duration<double> generation = std::chrono::steady_clock::now() - started;

  const int files = options.Files;
  const int quarter = files / 4;
  const int scriptFiles = *options.ScriptFiles;
  const double mb = MbOf(corpus.InputMb, files);
  const double quarterMb = MbOf(corpus.InputMb, quarter);
  const double readableMb = MbOf(corpus.ReadableMb, files);
  const double readableQuarterMb = MbOf(corpus.ReadableMb, quarter);
  std::printf("\n=== %s shape: %d files, %.1f MB (%s); generated in %.0f s\n", ShapeName(shape),
              files, mb, EncodingsOf(shape).c_str(), generation.count());
  std::printf("  %llu distinct sections and keys; largest file %llu bytes\n",
              static_cast<unsigned long long>(corpus.DistinctPairs),
              static_cast<unsigned long long>(corpus.LargestInputBytes));
  std::printf(
      "  the drop, wc -l and configparser read these files; inih and awk know no UTF-16, so\n"
      "  they read the %d others as they are and a UTF-8 copy of each of the %d UTF-16\n"
      "  files: the same text, %.1f MB in all\n",
      files - corpus.CopiedFiles, corpus.CopiedFiles, readableMb);

  const auto drop = [&](int count, const fs::path& output) {
    return Command({TARNWICK_MERGE_EXE, "-o", output.string()}, corpus.Inputs, count);
  };
  const auto inih = [&](int count, const fs::path& output) {
    return Command({TARNWICK_INIH_MERGE_EXE, output.string()}, corpus.Readable, count);
  };
  const auto awk = [&](int count, const fs::path& output) {
    return Command({kAwk, "-v", "out=" + output.string(), kAwkProgram}, corpus.Readable, count);
  };
  const fs::path dropAll = work / "drop_all.txt";
  const fs::path dropQuarter = work / "drop_quarter.txt";
  const fs::path inihAll = work / "inih_all.txt";
  const fs::path awkAll = work / "awk_all.txt";
  const fs::path scratchOutput = work / "scratch_output.txt";
  const int repeat = options.Repeat;

  // Warms the page cache for every later run.
  RunChild(Command({"wc", "-l"}, corpus.Inputs, files), work);
  RunChild(Command({"wc", "-l"}, corpus.Readable, files), work);

  std::vector<Row> rows;
  const auto measure = [&](std::string name, int count, double readMb, int runs,
                           const std::vector<std::string>& argv, const fs::path& output) {
    rows.push_back({std::move(name), count, readMb, runs, CheapestOf(runs, argv, work, output)});
    PrintRow(rows.back());
    return rows.back().Run;
  };
  std::printf("  load average (1 minute) before the runs: %s\n", LoadAverage().c_str());
  PrintHeader();
  const ChildRun floor = measure("wc -l (the floor)", files, mb, repeat,
                                 Command({"wc", "-l"}, corpus.Inputs, files), {});
  const ChildRun dropSmall = measure("tarnwick-merge, a quarter", quarter, quarterMb, repeat,
                                     drop(quarter, dropQuarter), dropQuarter);
  const ChildRun dropRun =
      measure("tarnwick-merge (the drop)", files, mb, repeat, drop(files, dropAll), dropAll);
  const ChildRun inihSmall = measure("inih program, a quarter", quarter, readableQuarterMb, repeat,
                                     inih(quarter, scratchOutput), scratchOutput);
  const ChildRun inihRun =
      measure("inih program", files, readableMb, repeat, inih(files, inihAll), inihAll);
  // awk and the script are far slower than the drop: one run is exact enough.
  const ChildRun awkSmall = measure("awk one-liner, a quarter", quarter, readableQuarterMb, 1,
                                    awk(quarter, scratchOutput), scratchOutput);
  const ChildRun awkRun =
      measure("awk one-liner", files, readableMb, 1, awk(files, awkAll), awkAll);

  Figures figures;
  figures.Which = shape;
  bool sameScript = true;
  if (scriptFiles > 0) {
    const fs::path scriptOutput = work / "script.txt";
    const double scriptMb = MbOf(corpus.InputMb, scriptFiles);
    const ChildRun script = measure(
        "configparser script" + (scriptFiles < files
                                     ? ", first " + std::to_string(scriptFiles) + " files"
                                     : std::string()),
        scriptFiles, scriptMb, 1,
        Command(
            {"python3", TARNWICK_BENCH_DIR "/configparser_merge.py", "-o", scriptOutput.string()},
            corpus.Inputs, scriptFiles),
        scriptOutput);
    ChildRun scaled = script;
    if (scriptFiles < files) {
      scaled.Wall *= mb / scriptMb;
      scaled.Cpu *= mb / scriptMb;
      rows.push_back({"configparser script, SCALED to all files", files, mb, 1, scaled, true});
      PrintRow(rows.back());
    }
    figures.ScriptVsDrop = scaled.Cpu / dropRun.Cpu;
    figures.ScriptScaled = scriptFiles < files;
    // Its totals are checked against a drop of the same files.
    fs::path dropSame = scriptFiles == files     ? dropAll
                        : scriptFiles == quarter ? dropQuarter
                                                 : scratchOutput;
    if (dropSame == scratchOutput) {
      fs::remove(scratchOutput);
      RunChild(drop(scriptFiles, scratchOutput), work);
    }
    sameScript = ReadSectionTotals(dropSame) == ReadSectionTotals(scriptOutput);
    if (scriptFiles == quarter) {
      std::printf(
          "  (configparser against the drop of the same %d files, like for like: %.1f x in CPU)\n",
          quarter, script.Cpu / dropSmall.Cpu);
    }
  }
  std::printf("  load average (1 minute) after the runs: %s\n", LoadAverage().c_str());
  std::printf(
      "  (CPU seconds are the child's user and system time: on a busy machine they stay\n"
      "  near what the run costs while wall seconds grow; the ratios below use them)\n");

  figures.DropVsFloor = dropRun.Cpu / floor.Cpu;
  figures.InihVsDrop = inihRun.Cpu / dropRun.Cpu;
  figures.AwkVsDrop = awkRun.Cpu / dropRun.Cpu;
  figures.Growth = Growth(dropSmall.Cpu, dropRun.Cpu, quarterMb, mb);
  figures.PeakMib = dropRun.PeakMib;
  figures.BoundMib = MemoryBoundMib(corpus.LargestInputBytes, corpus.DistinctPairs);
  const Totals dropTotals = ReadSectionTotals(dropAll);
  const bool sameInih = ReadKeyTotals(inihAll) == dropTotals;
  const bool sameAwk = ReadKeyTotals(awkAll) == dropTotals;
  figures.SameTotals = sameInih && sameAwk && sameScript;

  std::printf("  ratios, in CPU seconds (wall seconds in brackets):\n");
  std::printf("    drop / wc -l          %7.2f x  (%.2f x)\n", figures.DropVsFloor,
              dropRun.Wall / floor.Wall);
  std::printf("    inih / drop           %7.2f x  (%.2f x)\n", figures.InihVsDrop,
              inihRun.Wall / dropRun.Wall);
  std::printf("    awk / drop            %7.2f x  (%.2f x)\n", figures.AwkVsDrop,
              awkRun.Wall / dropRun.Wall);
  if (figures.ScriptVsDrop) {
    std::printf("    configparser / drop   %7.1f x  %s\n", *figures.ScriptVsDrop,
                figures.ScriptScaled ? "(SCALED from the first files by MB)" : "");
  } else {
    std::printf("    configparser / drop   not run (--script-files 0)\n");
  }
  std::printf(
      "  growth from a quarter of the files to all, per MB (1.00 is linear), CPU (wall):\n");
  std::printf("    drop %.2f (%.2f), inih %.2f (%.2f), awk %.2f (%.2f)\n", figures.Growth,
              Growth(dropSmall.Wall, dropRun.Wall, quarterMb, mb),
              Growth(inihSmall.Cpu, inihRun.Cpu, readableQuarterMb, readableMb),
              Growth(inihSmall.Wall, inihRun.Wall, readableQuarterMb, readableMb),
              Growth(awkSmall.Cpu, awkRun.Cpu, readableQuarterMb, readableMb),
              Growth(awkSmall.Wall, awkRun.Wall, readableQuarterMb, readableMb));
  std::printf(
      "  peak memory of the drop: %.1f MiB; bound 64 MiB + 2 x %.2f MiB + 150 B x %llu = %.1f "
      "MiB\n",
      figures.PeakMib, static_cast<double>(corpus.LargestInputBytes) / kMebibyte,
      static_cast<unsigned long long>(corpus.DistinctPairs), figures.BoundMib);
  std::printf("  same totals as the drop: inih %s, awk %s, configparser %s\n",
              sameInih ? "yes" : "NO", sameAwk ? "yes" : "NO",
              scriptFiles == 0 ? "not run"
              : sameScript     ? "yes (against a drop of the same files)"
                               : "NO");

  if (!options.Keep) fs::remove_all(folder);
  return figures;
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

void PrintTargets(const std::vector<Figures>& all) {
  std::printf("\n=== targets (ratios in CPU seconds)\n");
  std::printf("  %-36s", "target");
  for (const Figures& figures : all) std::printf(" %-28s", ShapeName(figures.Which));
  std::printf("\n");
  const auto line = [&](const char* target, auto cell) {
    std::printf("  %-36s", target);
    for (const Figures& figures : all) std::printf(" %-28s", cell(figures).c_str());
    std::printf("\n");
  };
  const auto judged = [](double value, const char* unit, bool met) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s %s", value, unit, Verdict(met));
    return std::string(text);
  };
  line("drop <= 8 x wc -l",
       [&](const Figures& f) { return judged(f.DropVsFloor, " x", f.DropVsFloor <= 8); });
  line("  next goal: drop <= 4 x wc -l",
       [&](const Figures& f) { return judged(f.DropVsFloor, " x", f.DropVsFloor <= 4); });
  line("drop >= 3 x faster than inih",
       [&](const Figures& f) { return judged(f.InihVsDrop, " x", f.InihVsDrop >= 3); });
  line("drop >= 6 x faster than awk",
       [&](const Figures& f) { return judged(f.AwkVsDrop, " x", f.AwkVsDrop >= 6); });
  line("drop >= 60 x faster than configparser", [&](const Figures& f) {
    if (!f.ScriptVsDrop) return std::string("not run");
    return judged(*f.ScriptVsDrop, f.ScriptScaled ? " x (scaled)" : " x", *f.ScriptVsDrop >= 60);
  });
  line("linear growth (0.8 to 1.25)",
       [&](const Figures& f) { return judged(f.Growth, "", f.Growth >= 0.8 && f.Growth <= 1.25); });
  line("peak memory within the bound", [&](const Figures& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f of %.1f MiB %s", f.PeakMib, f.BoundMib,
                  Verdict(f.PeakMib <= f.BoundMib));
    return std::string(text);
  });
  line("same totals everywhere",
       [&](const Figures& f) { return std::string(f.SameTotals ? "yes" : "NO"); });
}

int Main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line shows as soon as it is known
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%s(at least 4 files; --script-files at most --files)\n", kUsage);
    return 2;
  }
  std::printf("tarnwick-merge: %s\ninih program: %s\nawk: %s\n  program: %s\n", TARNWICK_MERGE_EXE,
              TARNWICK_INIH_MERGE_EXE, AwkName().c_str(), kAwkProgram);
  std::printf("configparser script: %s, on the first %d of %d files\n",
              TARNWICK_BENCH_DIR "/configparser_merge.py", *options->ScriptFiles, options->Files);
  std::vector<Figures> all;
  for (const Shape shape : options->Shapes) all.push_back(RunShape(shape, *options));
  PrintTargets(all);
  if (options->Files < 1000) {
    std::printf(
        "(a smoke test: with %d files the fixed cost of the totals' table and result file\n"
        " weighs on every run, most on the quarter's, so only a run of 1,000 files gives\n"
        " figures to judge)\n",
        options->Files);
  }
  if (!options->Keep) fs::remove_all(options->Scratch);
  const bool same =
      std::all_of(all.begin(), all.end(), [](const Figures& f) { return f.SameTotals; });
  return same ? 0 : 1;
}

}  // namespace
}  // namespace tarnwick::bench

int main(int argc, char** argv) {
  try {
    return tarnwick::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "merge_bench: %s\n", error.what());
    return 1;
  }
}
