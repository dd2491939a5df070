// The progress line of a long drop: one line on a terminal, redrawn in place
// ("\r" and the text), that says how far the merge has come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "merge/merge_observer.h"

namespace tarnwick {

// "3 of 10 files, 1.2 MB, 0.4 MB/s" (megabytes of 10^6 bytes, one decimal).
std::u16string ProgressText(std::size_t filesDone, std::size_t fileCount, std::uint64_t bytes,
                            double seconds);

// Shows the progress once the drop has run longer than half a second, at most
// ten times a second. It looks at the clock only when a file starts or ends,
// so the lines of a file cost it nothing.
class ProgressLine : public MergeObserver {
 public:
  using Clock = std::function<double()>;                   // seconds, never going back
  using Write = std::function<void(std::u16string_view)>;  // to the terminal, no line end

  // Starts the drop's clock now.
  ProgressLine(std::size_t fileCount, Clock clock, Write write);

  void FileStarted(std::size_t index, const std::u16string& path, ListedFileKind kind) override;
  void FileDone(std::size_t index, std::uint64_t bytes) override;
  bool WantsTotals() const override { return false; }

  // Rubs the line out, when it is shown, so that the next text starts clean.
  void Clear();

  // The seconds of a steady clock.
  static double SteadySeconds();

 private:
  void Update();

  std::size_t fileCount_;
  Clock clock_;
  Write write_;
  double start_;
  double drawnAt_ = 0;
  std::size_t filesDone_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t shownLength_ = 0;  // 0 when no line is shown
};

}  // namespace tarnwick
