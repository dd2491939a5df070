/*
 * Gives the tests scratch folders, fixtures read and written byte for byte, and scoped changes of
 * state that the whole process shares. A scope makes its change in the constructor and undoes it
 * in the destructor. The code page and environment scopes go back to a fixed state, not to the
 * earlier one, so an inner scope's end also undoes the outer one. Text and PathOf carry paths
 * between std::filesystem and UTF-16 strings.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/unicode.h"
#include "platform/platform.h"
#include "platform/test_seams.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // The clock separates one run from another and the serial separates folders made within one
  // tick; it is atomic so that two threads cannot draw the same number.
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() /
          ("tarnwick-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // Each step reports into this and carries on, since a destructor must not throw.
  std::error_code ignored;
  // Give back write permission first, so read-only fixtures can go too.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::u16string ScratchDir::File(std::u16string_view name) const {
  return Text(path_ / PathOf(name));
}

std::u16string Text(const fs::path& path) { return path.u16string(); }

fs::path PathOf(std::u16string_view text) { return fs::path(std::u16string(text)); }

void WriteBytes(const fs::path& path, std::string_view bytes) {
  // Binary mode keeps LF from becoming CR LF on Windows.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write fixture " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CodePageScope::CodePageScope(unsigned codePage) {
  platform::SetDefaultCodePageForTesting(codePage);
}

CodePageScope::~CodePageScope() { platform::SetDefaultCodePageForTesting(0); }

std::u16string U(std::string_view utf8) { return DecodeUtf8Lenient(utf8); }

namespace {
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  // Both the C library's copy, which getenv reads, and the one programs inherit.
  _putenv_s(name, value != nullptr ? value : "");
  // A null value removes the variable here; for the C library's copy the empty string above does
  // so.
  SetEnvironmentVariableA(name, value);
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}
}  // namespace

EnvironmentScope::EnvironmentScope(const char* name, const char* value) : name_(name) {
  SetVariable(name_, value);
}

EnvironmentScope::~EnvironmentScope() { SetVariable(name_, nullptr); }

HeldResultLock::HeldResultLock(const std::u16string& path) {
  std::promise<void> taken;
  std::future<void> takenFuture = taken.get_future();
  // One thread both takes the lock and gives it back, so the test's own thread meets it as held by
  // another. error_ is set before taken is, so the caller can read it as soon as the constructor
  // returns.
  holder_ = std::thread([this, path, &taken, released = release_.get_future()] {
    platform::FileHandle lock = 0;
    error_ = platform::SystemFiles().LockResult(path, 10000, lock);
    taken.set_value();
    released.wait();
    if (error_ == 0) platform::SystemFiles().Unlock(lock);
  });
  takenFuture.wait();
}

HeldResultLock::~HeldResultLock() { Release(); }

void HeldResultLock::Release() {
  // The destructor comes here again after an explicit Release, and a second set_value would throw.
  if (!holder_.joinable()) return;
  release_.set_value();
  holder_.join();
}

std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * text.size());
  for (const char16_t unit : text) {
    // U+4E2D becomes 2D 4E, or 4E 2D when big-endian; no mark is put in front.
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, and the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::u16string CannotCreateMessage(const std::u16string& path, platform::ErrorCode code) {
  return u"Cannot create file \"" + platform::FullPath(path) + u"\". " + platform::ErrorText(code);
}

std::vector<platform::ProcessorLevel> ProcessorLevelsHere() {
  using platform::ProcessorLevel;
  std::vector<ProcessorLevel> levels;
  for (const ProcessorLevel level : {ProcessorLevel::Scalar, ProcessorLevel::Sse2,
                                     ProcessorLevel::Ssse3, ProcessorLevel::Avx2}) {
    // Relies on the enum rising from Scalar to Avx2: at Ssse3 this keeps Scalar, Sse2 and Ssse3.
    if (level <= platform::CurrentProcessorLevel()) levels.push_back(level);
  }
  return levels;
}

std::string LevelName(platform::ProcessorLevel level) {
  switch (level) {
    case platform::ProcessorLevel::Scalar:
      return "scalar";
    case platform::ProcessorLevel::Sse2:
      return "SSE2";
    case platform::ProcessorLevel::Ssse3:
      return "SSSE3";
    case platform::ProcessorLevel::Avx2:
      return "AVX2";
  }
  return "?";
}

}  // namespace tarnwick::test
