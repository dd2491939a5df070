// What each fast path of the count pays for: one drop of the merge
// benchmark's generated files in each shape, and of one file of 1,000,000
// distinct keys, run with every switching of the fast paths that counts
// differently (all on, all off, each alone on with what it needs), each in a
// child process of its own, the cheapest of --repeat runs taken in turns.
// Reports each switching's CPU seconds and their ratio to all paths on.
//   fast_paths_bench [--files N] [--repeat N] [SCRATCH]
//   fast_paths_bench run SWITCHING OUTPUT FILE...   one drop (the child)
// The inputs are generated under SCRATCH (default /tmp/tarnwick-fast-paths)
// and removed afterwards.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "bench/child_process.h"
#include "bench/distinct_keys.h"
#include "bench/machine.h"
#include "bench/merge_corpus.h"
#include "merge/merge_files.h"
#include "tests/support/fast_paths_scope.h"

namespace tarnwick::bench {
namespace {

namespace fs = std::filesystem;

// One drop with the named switching; the exit status tells whether it ran.
int RunDrop(const std::string& switching, const std::string& output,
            const std::vector<std::string>& files) {
  for (const test::PathsCase& paths : test::PathSwitchings()) {
    if (paths.Name != switching) continue;
    const test::FastPathsScope scope(paths.Paths);
    std::vector<std::u16string> list;
    for (const std::string& file : files) list.push_back(DecodeUtf8Lenient(file));
    try {
      MergeFiles(list, DecodeUtf8Lenient(output));
    } catch (const Failure& failure) {
      std::fprintf(stderr, "drop failed: %s\n", failure.what());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "no switching %s\n", switching.c_str());
  return 2;
}

struct Drop {
  std::string Name;
  std::vector<std::string> Files;
  const char* Locale = nullptr;
};

// One file of a million distinct keys: every line a lookup of a new key.
Drop DistinctKeys(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path path = folder / "keys.txt";
  WriteDistinctKeys(path, 1000000);
  return {"1,000,000 distinct keys", {path.string()}, nullptr};
}

void Report(const Drop& drop, const std::string& self, int repeat, const fs::path& scratch) {
  const std::vector<test::PathsCase> switchings = test::PathSwitchings();
  const fs::path output = scratch / "ok.txt";
  std::vector<Turn> turns;
  for (const test::PathsCase& paths : switchings) {
    std::vector<std::string> argv =
        UnderLocale(drop.Locale, {self, "run", paths.Name, output.string()});
    argv.insert(argv.end(), drop.Files.begin(), drop.Files.end());
    turns.push_back({argv, output});
  }
  const std::vector<ChildRun> runs = CheapestInTurns(repeat, turns, scratch);
  std::printf("%s (%zu files)\n", drop.Name.c_str(), drop.Files.size());
  for (std::size_t i = 0; i < switchings.size(); ++i) {
    std::printf("  %-28s %8.3f cpu s  %6.2f x all on  %7.1f peak MiB\n", switchings[i].Name.c_str(),
                runs[i].Cpu, runs[i].Cpu / runs[0].Cpu, runs[i].PeakMib);
  }
}

int Main(int argc, char** argv) {
  if (argc >= 4 && std::string_view(argv[1]) == "run") {
    return RunDrop(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
  }
  int files = 200;
  int repeat = 3;
  fs::path scratch = "/tmp/tarnwick-fast-paths";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::atoi(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (!arg.starts_with("-")) {
      scratch = arg;
    } else {
      std::fprintf(stderr, "usage: fast_paths_bench [--files N] [--repeat N] [SCRATCH]\n");
      return 2;
    }
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::printf("%s\n", ProcessorLine().c_str());
  for (const Shape shape : {Shape::Ascii, Shape::Cjk, Shape::Gbk, Shape::Hand}) {
    const Corpus corpus = GenerateCorpus(shape, scratch / ShapeName(shape), files);
    Report({EncodingsOf(shape), corpus.Inputs, corpus.Locale}, self, repeat, scratch);
    fs::remove_all(scratch / ShapeName(shape));
  }
  Report(DistinctKeys(scratch / "keys"), self, repeat, scratch);
  fs::remove_all(scratch);
  return 0;
}

}  // namespace
}  // namespace tarnwick::bench

int main(int argc, char** argv) { return tarnwick::bench::Main(argc, argv); }
