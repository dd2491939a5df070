// Section-value documents: parse speed of a large file, and lookups in one
// section of many keys, whose cost must grow linearly with the key count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "document/section_value_document.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A file in the temporary folder, removed when the object goes.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& name, const std::string& bytes) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() / ("tarnwick-bench-" + std::to_string(stamp) + "-" + name);
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~TemporaryFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  std::u16string Name() const { return path_.u16string(); }

 private:
  fs::path path_;
};

std::string KeyName(std::int64_t key) { return "key" + std::to_string(key); }

// About 32 MB of sections with mixed lines: blanks around "=", bare lines, comments.
std::string LargeDocument() {
  std::string text;
  constexpr int kSections = 2000;
  constexpr int kKeys = 1000;
  text.reserve(std::size_t{kSections} * kKeys * 16);
  for (int s = 0; s < kSections; ++s) {
    text += "[Section " + std::to_string(s) + "]\r\n; totals\r\n";
    for (int k = 0; k < kKeys; ++k) {
      text += k % 10 == 0 ? "  " + KeyName(k) + " = " + std::to_string(k * 7) + " \r\n"
                          : KeyName(k) + "=" + std::to_string(k) + "\r\n";
    }
    text += "bare line\r\n";
  }
  return text;
}

void BM_CreateLargeDocument(benchmark::State& state) {
  const std::string bytes = LargeDocument();
  const TemporaryFile file("large.txt", bytes);
  for (auto iteration : state) {
    (void)iteration;
    TSectionValueDocument document(file.Name());
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CreateLargeDocument)->Unit(benchmark::kMillisecond);

// One section of n keys: load, then ReadInteger of every key in another letter case.
void BM_OneSectionEveryLookup(benchmark::State& state) {
  const std::int64_t keys = state.range(0);
  std::string bytes = "[Totals]\r\n";
  for (std::int64_t k = 0; k < keys; ++k) bytes += KeyName(k) + "=" + std::to_string(k) + "\r\n";
  const TemporaryFile file("section.txt", bytes);
  std::vector<std::u16string> names;
  for (std::int64_t k = 0; k < keys; ++k)
    names.push_back(DecodeUtf8Lenient("KEY" + std::to_string(k)));
  for (auto iteration : state) {
    (void)iteration;
    const TSectionValueDocument document(file.Name());
    std::int64_t sum = 0;
    for (const std::u16string& name : names) sum += document.ReadInteger(u"totals", name, 0);
    if (sum != keys * (keys - 1) / 2) state.SkipWithError("a lookup missed");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * keys);
  state.SetComplexityN(keys);
}
BENCHMARK(BM_OneSectionEveryLookup)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The result side of a merge: n totals written into an empty document.
void BM_WriteTotals(benchmark::State& state) {
  const std::int64_t keys = state.range(0);
  std::vector<std::u16string> names;
  for (std::int64_t k = 0; k < keys; ++k) names.push_back(DecodeUtf8Lenient(KeyName(k)));
  for (auto iteration : state) {
    (void)iteration;
    TSectionValueDocument document(u"");
    for (std::int64_t k = 0; k < keys; ++k) {
      document.WriteInt64(u"Totals", names[static_cast<std::size_t>(k)], k * 1000000007);
    }
    benchmark::DoNotOptimize(document.Empty());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * keys);
  state.SetComplexityN(keys);
}
BENCHMARK(BM_WriteTotals)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tarnwick
