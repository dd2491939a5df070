// Helpers shared by the fuzz targets: a scratch folder per process, raw file
// bytes, and a check that stops the run with a readable message.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::fuzz {

// Stops the process (so libFuzzer keeps the input) when a property fails.
void Check(bool holds, std::string_view what);

// A folder of this process in memory (/dev/shm) or else under the system's
// temporary folder, made once and removed when the process ends.
const std::filesystem::path& ScratchFolder();

// Engine text of a path, and back (paths here are ASCII).
std::u16string Text(const std::filesystem::path& path);

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);
bool Exists(const std::filesystem::path& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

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
