// Generated benchmark files are written through this: in large blocks, so
// that generation costs little beside the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::bench {

// Joins pieces by appending (GCC 12 mistakes chains of + for overlapping copies).
inline std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const auto piece : pieces) text += piece;
  return text;
}

// Writes text in large blocks.
class BlockWriter {
 public:
  explicit BlockWriter(const std::filesystem::path& path) : out_(path, std::ios::binary) {
    if (!out_) throw std::runtime_error(Cat({"cannot write ", path.string()}));
    block_.reserve(kBlock);
  }
  ~BlockWriter() { Flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void Put(std::string_view text) {
    block_ += text;
    if (block_.size() >= kBlock) Flush();
  }
  std::uint64_t Written() const { return written_ + block_.size(); }

 private:
  static constexpr std::size_t kBlock = 1 << 22;
  void Flush() {
    out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
    written_ += block_.size();
    block_.clear();
  }
  std::ofstream out_;
  std::string block_;
  std::uint64_t written_ = 0;
};

}  // namespace tarnwick::bench
