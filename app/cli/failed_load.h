// Which file a failed merge was loading and, for bytes that do not decode,
// where in it: looked for only after the merge has failed, for the command
// line's one more line (or JSON document) after the failure's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "document/decoding_fault.h"
#include "merge/merge_observer.h"

namespace tarnwick {

// True when a caught failure is of the given kind.
template <typename Kind>
bool FailureIs(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Kind&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Keeps the path of the listed file the merge is reading, until it is done.
class ReadingFile : public MergeObserver {
 public:
  void FileStarted(std::size_t /*index*/, const std::u16string& path,
                   ListedFileKind kind) override {
    path_ = path;
    reading_ = kind == ListedFileKind::File;
  }
  void FileDone(std::size_t /*index*/, std::uint64_t /*bytes*/) override { reading_ = false; }
  bool WantsTotals() const override { return false; }

  // The file being read, or null when none is.
  const std::u16string* Current() const { return reading_ ? &path_ : nullptr; }

 private:
  std::u16string path_;
  bool reading_ = false;
};

struct FailedLoad {
  std::u16string File;                 // its full path
  std::optional<DecodingFault> Fault;  // where its bytes stop decoding, when they do
};

// The load a merge failed in: the listed file it was reading, else the result
// file. None when the failure is no load failure (open, read or decoding).
// A decoding failure reads the file again to find the place.
std::optional<FailedLoad> FailedLoadOf(const std::exception_ptr& failure,
                                       const std::u16string* reading,
                                       const std::u16string& outputPath);

// In file "PATH", line 3, byte offset 27: ill-formed UTF-8 sequence E0 80
std::u16string FailedLoadText(const FailedLoad& load);

// One JSON document: "error" (the message), and when a load failed "file",
// then "line", "byte", "bytes" and "reason" when the place is known.
std::u16string FailureJson(std::u16string_view message, const std::optional<FailedLoad>& load);

}  // namespace tarnwick
