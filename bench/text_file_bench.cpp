// Loading and saving of 100 MB text files, in MB/s: one read into one buffer,
// one decoding pass and one splitting pass each way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "document/text_file.h"
#include "platform/platform.h"
#include "platform/test_seams.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = std::size_t{100} * 1024 * 1024;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// An INI-style text of at least size bytes whose every key holds one "é",
// written as the given bytes.
std::string MakeText(std::size_t size, std::string_view accent) {
  std::string text;
  text.reserve(size + 64);
  for (std::size_t n = 0; text.size() < size; ++n) {
    if (n % 1000 == 0) text += "[Section" + std::to_string(n / 1000) + "]\r\n";
    text += "key";
    text += accent;
    text += std::to_string(n);
    text += '=';
    text += std::to_string(n * 7919 % 100000);
    text += "\r\n";
  }
  return text;
}

// A generated file under the build folder, made once and kept for later runs.
fs::path DataFile(const std::string& name, std::string_view mark, std::string_view accent) {
  const fs::path folder(TARNWICK_BENCH_DATA);
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::error_code missing;
  if (fs::file_size(path, missing) < kFileBytes || missing) {
    const std::string bytes = std::string(mark) + MakeText(kFileBytes, accent);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

const fs::path& DefaultCodePageFile() {
  static const fs::path path = DataFile("windows-1252.txt", "", "\xE9");
  return path;
}

const fs::path& Utf8File() {
  static const fs::path path = DataFile("utf-8.txt", kUtf8Mark, "\xC3\xA9");
  return path;
}

// Windows-1252 for the whole run, so the numbers do not depend on the locale.
class CodePage1252 {
 public:
  CodePage1252() { platform::SetDefaultCodePageForTesting(1252); }
  ~CodePage1252() { platform::SetDefaultCodePageForTesting(0); }
  CodePage1252(const CodePage1252&) = delete;
  CodePage1252& operator=(const CodePage1252&) = delete;
};

void Load(benchmark::State& state, const fs::path& path) {
  const CodePage1252 codePage;
  const std::u16string name = path.u16string();
  for (auto _ : state) {
    const TLines lines = LoadFromFile(name, std::nullopt);
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

void Save(benchmark::State& state, const fs::path& path) {
  const CodePage1252 codePage;
  TextEncoding encoding = TextEncoding::DefaultCodePage;
  const TLines lines = LoadFromFile(path.u16string(), std::nullopt, &encoding);
  const fs::path saved = path.parent_path() / ("saved-" + path.filename().string());
  for (auto _ : state) SaveToFile(lines, saved.u16string(), encoding);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(saved)));
  fs::remove(saved);
}

void BM_LoadDefaultCodePage(benchmark::State& state) { Load(state, DefaultCodePageFile()); }
void BM_LoadUtf8(benchmark::State& state) { Load(state, Utf8File()); }
void BM_SaveDefaultCodePage(benchmark::State& state) { Save(state, DefaultCodePageFile()); }
void BM_SaveUtf8(benchmark::State& state) { Save(state, Utf8File()); }

BENCHMARK(BM_LoadDefaultCodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDefaultCodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick
