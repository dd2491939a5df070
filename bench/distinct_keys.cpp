/*
 * Streams one section header and then the numbered lines into a BlockWriter, whose destructor
 * writes the last partial block on return.
 */
#include "bench/distinct_keys.h"

#include <string>

#include "bench/block_writer.h"

namespace tarnwick::bench {

void WriteDistinctKeys(const std::filesystem::path& file, std::uint64_t count) {
  BlockWriter out(file);
  out.Put("[S]\r\n");
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    out.Put(Cat({"k", number, "=", number, "\r\n"}));
  }
}

}  // namespace tarnwick::bench
