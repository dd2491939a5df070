#include "bench/distinct_keys.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace tarnwick::bench {

void WriteDistinctKeys(const std::filesystem::path& file, std::uint64_t count) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Written in large blocks, so generation costs little beside the run.
  constexpr std::size_t kBlock = std::size_t{1} << 22U;
  std::string block = "[S]\r\n";
  block.reserve(kBlock + 64);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    block.append("k").append(number).append("=").append(number).append("\r\n");
    if (block.size() >= kBlock) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace tarnwick::bench
