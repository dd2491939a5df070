/*
 * Makes and removes the scratch folders tests work in, moves whole files in and out as raw bytes,
 * and converts between paths and engine text. A folder lives as long as its ScratchDir, whose File
 * turns a name into a full path by way of PathOf and Text. Reading and writing throw when they
 * fail, while removal drops its errors, since a destructor must not throw.
 */
#include "tests/support/files.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace tarnwick::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> serial{0};
  // CTest runs the tests as processes side by side, whose clocks and serials
  // may meet: a folder is ours only when this call made it.
  for (;;) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("tarnwick-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    // False without an exception means the folder already exists, so the loop tries the next stamp
    // and serial; a real failure throws and ends it.
    if (fs::create_directory(path_)) break;
  }
}

ScratchDir::~ScratchDir() {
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
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write fixture " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Closing writes out what the stream still buffers, so an error such as a full disk may first
  // show here.
  if (!out) throw std::runtime_error("cannot finish fixture " + path.string());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string CannotCreateMessage(const std::u16string& path, platform::ErrorCode code) {
  return u"Cannot create file \"" + platform::FullPath(path) + u"\". " + platform::ErrorText(code);
}

}  // namespace tarnwick::test
