/*
 * Gives the fuzz targets a property check that ends the process on failure, a scratch folder of
 * their own, and ways to turn raw bytes into code units. The folder is named after the process id,
 * so runs side by side do not share files, and its first use also clears the folders of processes
 * that have ended.
 */
#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tarnwick::fuzz {

namespace fs = std::filesystem;

void Check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

namespace {

constexpr std::string_view kPrefix = "tarnwick-fuzz-";

// libFuzzer ends a run without static destructors, so the folders of
// processes that are gone are removed by the next one.
void RemoveLeftovers(const fs::path& base) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(base, ignored)) {
    const std::string name = entry.path().filename().string();
    // With position 0, rfind looks only at the start of the name, so this is a prefix test.
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string digits = name.substr(kPrefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 delivers nothing and only asks whether the process exists. Any error but ESRCH,
    // such as EPERM for another user's process, keeps the folder.
    if (::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ignored);
  }
}

struct Scratch {
  fs::path path;
  Scratch() {
    // Memory-backed when there is one: saves flush to the disk, which would
    // otherwise cost more than the run itself.
    std::error_code missing;
    const fs::path base =
        fs::is_directory("/dev/shm", missing) ? fs::path("/dev/shm") : fs::temp_directory_path();
    RemoveLeftovers(base);
    path = base / (std::string(kPrefix) + std::to_string(::getpid()));
    std::error_code ignored;
    // An earlier process may have had this same id; RemoveLeftovers spares its folder because the
    // id is now alive.
    fs::remove_all(path, ignored);
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

const fs::path& ScratchFolder() {
  // Built on the first call, then shared by all later ones.
  static const Scratch scratch;
  return scratch.path;
}

void EmptyFolder(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

unsigned CodePageFor(unsigned selector) {
  static constexpr unsigned kCodePages[] = {1252, 936, 65001};
  // The byte 0x61 is 97, and 97 % 3 = 1 picks 936.
  return kCodePages[selector % 3];
}

std::u16string UnitsOfBytes(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (const char byte : bytes)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
  return units;
}

std::u16string UnitsOfPairs(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Low byte first: 41 00 gives U+0041. An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(low | (high << 8)));
  }
  return units;
}

std::string Show(std::u16string_view text) {
  std::string shown;
  for (const char16_t unit : text) {
    // The backslash is escaped too, so an escape in the output cannot be mistaken for literal
    // text.
    if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
      shown.push_back(static_cast<char>(unit));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace tarnwick::fuzz
