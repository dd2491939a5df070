// Times one drop of many generated 1 MB inputs through tarnwick-merge beside
// what a user could run instead, over the same files, each in a child process
// of its own: `wc -l` (the cost of reading the bytes), a C++ program on the
// inih parser, an awk one-liner and a Python configparser script. Reports wall
// and CPU time, MB/s and peak memory (the child's ru_maxrss), every ratio, the
// growth from a quarter of the files to all of them (the drop's past its
// first file, timed alone: the cost a drop has once), the drop's peak memory
// against its bound, and a final table of the targets.
//   merge_bench [--files N] [--repeat N] [--script-files N] [--shape ascii|cjk|gbk|hand|all]
//               [--quick] [--keep] [SCRATCH]
// The gbk shape runs under the locale zh_CN.GBK (localedef -i zh_CN -f GBK zh_CN.GBK).
// The inputs are generated under SCRATCH (default /tmp/tarnwick-merge-bench)
// and removed afterwards unless --keep is given.
#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/child_process.h"
#include "bench/machine.h"
#include "bench/memory_bound.h"
#include "bench/merge_corpus.h"
#include "bench/merge_report.h"
#include "bench/peers.h"
#include "bench/result_totals.h"

namespace tarnwick::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = TARNWICK_BENCH_DIR "/configparser_merge.py";

struct Options {
  int Files = 1000;
  int Repeat = 3;
  std::optional<int> ScriptFiles;  // default: a tenth of the files; 0 leaves the script out
  std::vector<Shape> Shapes = {Shape::Ascii, Shape::Cjk, Shape::Gbk, Shape::Hand};
  bool Keep = false;
  fs::path Scratch = "/tmp/tarnwick-merge-bench";
};

constexpr const char* kUsage =
    "usage: merge_bench [--files N] [--repeat N] [--script-files N] [--shape "
    "ascii|cjk|gbk|hand|all]\n"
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
      } else if (shape == "gbk") {
        options.Shapes = {Shape::Gbk};
      } else if (shape == "hand") {
        options.Shapes = {Shape::Hand};
      } else if (shape != "all") {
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

bool LocaleExists(const char* name) {
  locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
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

std::vector<std::string> FirstOf(const std::vector<std::string>& paths, int count) {
  return {paths.begin(), paths.begin() + count};
}

std::vector<std::string> Command(std::vector<std::string> head,
                                 const std::vector<std::string>& paths, int count) {
  head.insert(head.end(), paths.begin(), paths.begin() + count);
  return head;
}

// The programs, each over the first count files of what it can read.
std::vector<std::string> Floor(const Corpus& corpus, int count) {
  return Command({"wc", "-l"}, corpus.Inputs, count);
}
// A program that reads the drop's own files, under the shape's locale: env
// starts it in its own place, so the child measured is the program itself.
std::vector<std::string> Drop(const Corpus& corpus, int count, const fs::path& output) {
  return Command(UnderLocale(corpus.Locale, {TARNWICK_MERGE_EXE, "-o", output.string()}),
                 corpus.Inputs, count);
}
std::vector<std::string> Inih(const Corpus& corpus, int count, const fs::path& output) {
  return InihCommand(output.string(), FirstOf(corpus.Readable, count));
}
std::vector<std::string> Awk(const Corpus& corpus, int count, const fs::path& output) {
  return AwkCommand(output.string(), FirstOf(corpus.Readable, count),
                    corpus.HandWritten ? kAwkTrimmingProgram : kAwkProgram);
}
std::vector<std::string> Script(const Corpus& corpus, int count, const fs::path& output) {
  return Command(UnderLocale(corpus.Locale, {"python3", kScript, "-o", output.string()}),
                 corpus.Inputs, count);
}

// Where the runs of one shape work and write their totals.
struct Outputs {
  fs::path Work;
  fs::path DropOne;
  fs::path DropQuarter;
  fs::path Drop;
  fs::path Inih;
  fs::path Awk;
  fs::path Script;
  fs::path Other;  // the totals of runs that are not checked
};

Outputs OutputsIn(const fs::path& work) {
  return {work,
          work / "drop_one.txt",
          work / "drop_quarter.txt",
          work / "drop.txt",
          work / "inih.txt",
          work / "awk.txt",
          work / "script.txt",
          work / "other.txt"};
}

// The runs of one shape, each the cheapest of its repeats.
struct ShapeRuns {
  ChildRun Floor;
  ChildRun DropOne;
  ChildRun DropQuarter;
  ChildRun Drop;
  ChildRun InihQuarter;
  ChildRun Inih;
  ChildRun AwkQuarter;
  ChildRun Awk;
  std::optional<ChildRun> Script;  // over the first ScriptFiles files
};

ShapeRuns MeasureShape(const Corpus& corpus, const Options& options, const Outputs& out) {
  const int files = options.Files;
  const int quarter = files / 4;
  const int scriptFiles = *options.ScriptFiles;
  const int repeat = options.Repeat;
  const double mb = MbOf(corpus.InputMb, files);
  const double readableMb = MbOf(corpus.ReadableMb, files);
  const double readableQuarterMb = MbOf(corpus.ReadableMb, quarter);
  const auto measure = [&](std::string name, int count, double readMb, int runs,
                           const std::vector<std::string>& argv, const fs::path& output) {
    const Row row{std::move(name), count, readMb, runs, CheapestOf(runs, argv, out.Work, output)};
    PrintRow(row);
    return row.Run;
  };
  const auto print = [&](std::string name, int count, double readMb, const ChildRun& run) {
    PrintRow({std::move(name), count, readMb, repeat, run});
    return run;
  };

  // Warms the page cache for every later run.
  RunChild(Floor(corpus, files), out.Work);
  RunChild(Command({"wc", "-l"}, corpus.Readable, files), out.Work);
  std::printf("  load average (1 minute) before the runs: %s\n", LoadAverage().c_str());
  PrintRowHeader();
  ShapeRuns runs;
  // The floor and the drop's runs, whose ratios are the shape's first
  // figures, take turns.
  const std::vector<ChildRun> turns =
      CheapestInTurns(repeat,
                      {{Floor(corpus, files), {}},
                       {Drop(corpus, 1, out.DropOne), out.DropOne},
                       {Drop(corpus, quarter, out.DropQuarter), out.DropQuarter},
                       {Drop(corpus, files, out.Drop), out.Drop}},
                      out.Work);
  runs.Floor = print("wc -l (the floor)", files, mb, turns[0]);
  runs.DropOne = print("tarnwick-merge, one file", 1, MbOf(corpus.InputMb, 1), turns[1]);
  runs.DropQuarter =
      print("tarnwick-merge, a quarter", quarter, MbOf(corpus.InputMb, quarter), turns[2]);
  runs.Drop = print("tarnwick-merge (the drop)", files, mb, turns[3]);
  runs.InihQuarter = measure("inih program, a quarter", quarter, readableQuarterMb, repeat,
                             Inih(corpus, quarter, out.Other), out.Other);
  runs.Inih =
      measure("inih program", files, readableMb, repeat, Inih(corpus, files, out.Inih), out.Inih);
  // awk and the script are many times slower than the drop: one run is exact enough.
  runs.AwkQuarter = measure("awk one-liner, a quarter", quarter, readableQuarterMb, 1,
                            Awk(corpus, quarter, out.Other), out.Other);
  runs.Awk = measure("awk one-liner", files, readableMb, 1, Awk(corpus, files, out.Awk), out.Awk);
  if (scriptFiles > 0) {
    const double scriptMb = MbOf(corpus.InputMb, scriptFiles);
    const std::string name = scriptFiles == files ? "configparser script"
                                                  : "configparser script, first " +
                                                        std::to_string(scriptFiles) + " files";
    ChildRun script = measure(name, scriptFiles, scriptMb, 1,
                              Script(corpus, scriptFiles, out.Script), out.Script);
    if (scriptFiles < files) {
      script.Wall *= mb / scriptMb;
      script.Cpu *= mb / scriptMb;
      PrintRow({"configparser script, SCALED to all files", files, mb, 1, script, true});
    }
    runs.Script = script;
  }
  std::printf("  load average (1 minute) after the runs: %s\n", LoadAverage().c_str());
  return runs;
}

// Checks that every program summed the same, and judges the shape's figures.
Figures JudgeShape(Shape shape, const Corpus& corpus, const Options& options, const ShapeRuns& runs,
                   const Outputs& out) {
  const int files = options.Files;
  const int quarter = files / 4;
  const int scriptFiles = *options.ScriptFiles;
  const double mb = MbOf(corpus.InputMb, files);
  const double quarterMb = MbOf(corpus.InputMb, quarter);
  const double readableMb = MbOf(corpus.ReadableMb, files);
  const double readableQuarterMb = MbOf(corpus.ReadableMb, quarter);

  Figures figures;
  figures.Which = shape;
  figures.DropVsFloor = runs.Drop.Cpu / runs.Floor.Cpu;
  figures.InihVsDrop = runs.Inih.Cpu / runs.Drop.Cpu;
  figures.AwkVsDrop = runs.Awk.Cpu / runs.Drop.Cpu;
  if (runs.Script) figures.ScriptVsDrop = runs.Script->Cpu / runs.Drop.Cpu;
  figures.ScriptScaled = scriptFiles < files;
  figures.Growth = GrowthPastFirst(runs.DropOne.Cpu, runs.DropQuarter.Cpu, runs.Drop.Cpu,
                                   MbOf(corpus.InputMb, 1), quarterMb, mb);
  figures.PeakMib = runs.Drop.PeakMib;
  figures.BoundMib = MemoryBoundMib(corpus.LargestInputBytes, corpus.DistinctPairs);

  // Under its locale the drop writes ok.txt in the locale's code page.
  const char* dropCharset = shape == Shape::Gbk ? "GBK" : nullptr;
  const Totals dropTotals = ReadSectionTotals(out.Drop, dropCharset);
  // inih and awk read GBK as its bytes, and write their totals in it.
  const bool sameInih = ReadKeyTotals(out.Inih, dropCharset) == dropTotals;
  const bool sameAwk = ReadKeyTotals(out.Awk, dropCharset) == dropTotals;
  bool sameScript = true;
  if (runs.Script) {
    // The script's totals are checked against a drop of the same files.
    fs::path dropSame = scriptFiles == files ? out.Drop : out.DropQuarter;
    if (scriptFiles != files && scriptFiles != quarter) {
      dropSame = out.Other;
      fs::remove(dropSame);
      RunChild(Drop(corpus, scriptFiles, dropSame), out.Work);
    }
    sameScript = ReadSectionTotals(dropSame, dropCharset) == ReadSectionTotals(out.Script);
  }
  figures.SameTotals = sameInih && sameAwk && sameScript;

  std::printf(
      "  (CPU seconds are the child's user and system time: on a busy machine they stay\n"
      "  near what the run costs while wall seconds grow; the ratios use them)\n");
  std::printf("  ratios of CPU seconds (of wall seconds in brackets):\n");
  std::printf("    drop / wc -l          %7.2f x  (%.2f x)\n", figures.DropVsFloor,
              runs.Drop.Wall / runs.Floor.Wall);
  std::printf("    inih / drop           %7.2f x  (%.2f x)\n", figures.InihVsDrop,
              runs.Inih.Wall / runs.Drop.Wall);
  std::printf("    awk / drop            %7.2f x  (%.2f x)\n", figures.AwkVsDrop,
              runs.Awk.Wall / runs.Drop.Wall);
  if (runs.Script) {
    std::printf("    configparser / drop   %7.2f x  (%.2f x)%s\n", *figures.ScriptVsDrop,
                runs.Script->Wall / runs.Drop.Wall,
                figures.ScriptScaled ? "  SCALED from the first files by MB" : "");
  } else {
    std::printf("    configparser / drop   not run (--script-files 0)\n");
  }
  std::printf(
      "  growth from a quarter of the files to all, per MB (1.00 is linear), CPU (wall):\n");
  const double oneMb = MbOf(corpus.InputMb, 1);
  std::printf("    drop past its first file %.2f (%.2f); with it %.2f (%.2f)\n", figures.Growth,
              GrowthPastFirst(runs.DropOne.Wall, runs.DropQuarter.Wall, runs.Drop.Wall, oneMb,
                              quarterMb, mb),
              Growth(runs.DropQuarter.Cpu, runs.Drop.Cpu, quarterMb, mb),
              Growth(runs.DropQuarter.Wall, runs.Drop.Wall, quarterMb, mb));
  std::printf("    inih %.2f (%.2f), awk %.2f (%.2f)\n",
              Growth(runs.InihQuarter.Cpu, runs.Inih.Cpu, readableQuarterMb, readableMb),
              Growth(runs.InihQuarter.Wall, runs.Inih.Wall, readableQuarterMb, readableMb),
              Growth(runs.AwkQuarter.Cpu, runs.Awk.Cpu, readableQuarterMb, readableMb),
              Growth(runs.AwkQuarter.Wall, runs.Awk.Wall, readableQuarterMb, readableMb));
  std::printf(
      "  peak memory of the drop %.1f MiB; bound 64 MiB + 2 x %.2f MiB + 150 B x %llu\n"
      "  = %.1f MiB\n",
      figures.PeakMib, static_cast<double>(corpus.LargestInputBytes) / kMebibyte,
      static_cast<unsigned long long>(corpus.DistinctPairs), figures.BoundMib);
  std::printf("  same totals as the drop: inih %s, awk %s, configparser %s\n",
              sameInih ? "yes" : "NO", sameAwk ? "yes" : "NO",
              !runs.Script ? "not run"
              : sameScript ? "yes (against a drop of the same files)"
                           : "NO");
  return figures;
}

Figures RunShape(Shape shape, const Options& options) {
  const fs::path folder = options.Scratch / ShapeName(shape);
  fs::remove_all(folder);
  const Outputs out = OutputsIn(options.Scratch / "work");
  fs::create_directories(out.Work);
  const auto started = std::chrono::steady_clock::now();
  const Corpus corpus = GenerateCorpus(shape, folder, options.Files);
  const std::chrono::duration<double> generation = std::chrono::steady_clock::now() - started;
  const int files = options.Files;
  std::printf("\n=== %s shape: %d files, %.1f MB (%s); generated in %.0f s\n", ShapeName(shape),
              files, MbOf(corpus.InputMb, files), EncodingsOf(shape).c_str(), generation.count());
  std::printf("  %llu distinct sections and keys; largest file %llu bytes\n",
              static_cast<unsigned long long>(corpus.DistinctPairs),
              static_cast<unsigned long long>(corpus.LargestInputBytes));
  std::printf(
      "  the drop, wc -l and configparser read these files; inih and awk know no UTF-16, so\n"
      "  they read the %d others as they are and a UTF-8 copy of each of the %d UTF-16\n"
      "  files: the same text, %.1f MB in all\n",
      files - corpus.CopiedFiles, corpus.CopiedFiles, MbOf(corpus.ReadableMb, files));
  const ShapeRuns runs = MeasureShape(corpus, options, out);
  const Figures figures = JudgeShape(shape, corpus, options, runs, out);
  if (!options.Keep) fs::remove_all(folder);
  return figures;
}

int Main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line shows as soon as it is known
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%s(at least 4 files; --script-files at most --files)\n", kUsage);
    return 2;
  }
  std::printf("processor: %s\n", ProcessorLine().c_str());
  std::printf("tarnwick-merge: %s\ninih program: %s\nawk: %s\n  program: %s\n", TARNWICK_MERGE_EXE,
              TARNWICK_INIH_MERGE_EXE, AwkName().c_str(), kAwkProgram);
  std::printf("  program for lines written by hand: %s\n", kAwkTrimmingProgram);
  std::printf("configparser script: %s, on the first %d of %d files\n", kScript,
              *options->ScriptFiles, options->Files);
  for (const Shape shape : options->Shapes) {
    if (const char* name = LocaleOf(shape); name != nullptr && !LocaleExists(name)) {
      std::fprintf(stderr,
                   "merge_bench: the %s shape needs the locale %s: localedef -i zh_CN -f GBK %s\n",
                   ShapeName(shape), name, name);
      return 2;
    }
  }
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
