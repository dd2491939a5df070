// Helpers shared by the fuzz targets: a scratch folder per process, the
// suites' file helpers, and a check that stops the run with a readable message.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"

namespace tarnwick::fuzz {

// The suites' own: engine text of a path, and a whole file's bytes (a file
// that cannot be written or read throws, which ends the run as a crash).
using test::ReadBytes;
using test::Text;
using test::WriteBytes;

// Stops the process (so libFuzzer keeps the input) when a property fails.
void Check(bool holds, std::string_view what);

// A folder of this process in memory (/dev/shm) or else under the system's
// temporary folder, made once and removed when the process ends.
const std::filesystem::path& ScratchFolder();

// Names of the entries of a folder, sorted: the suites' listing.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  return test::FolderNames(folder);
}

// Empties a folder without removing it.
void EmptyFolder(const std::filesystem::path& folder);

// The default code page a fuzzed selector stands for: 1252, 936 or 65001.
unsigned CodePageFor(unsigned selector);

// Bytes as code units: each byte one unit (Latin-1), so that digits and
// delimiters are easy for the fuzzer to reach.
std::u16string UnitsOfBytes(std::string_view bytes);

// Bytes as UTF-16LE code units; an odd last byte is dropped.
std::u16string UnitsOfPairs(std::string_view bytes);

// Printable form of text for failure messages.
std::string Show(std::u16string_view text);

}  // namespace tarnwick::fuzz
