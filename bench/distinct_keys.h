// The drop of distinct keys that the scale and fast-path benchmarks share:
// one file whose every line is a key of its own, a lookup of a new key.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tarnwick::bench {

// Writes "[S]" and count lines "k<i>=<i>", each ending in CR LF, to file.
// Throws std::runtime_error when the file cannot be written.
void WriteDistinctKeys(const std::filesystem::path& file, std::uint64_t count);

}  // namespace tarnwick::bench
