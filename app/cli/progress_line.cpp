/*
 * Draws a merge's progress as one terminal line, rewritten in place. Each file start or end calls
 * Update, which reads the clock, drops a draw that comes too early and otherwise writes through
 * the caller's function. shownLength_ links Update and Clear: it says whether a line stands and
 * how many characters have to be blanked.
 */
#include "app/cli/progress_line.h"

#include <chrono>
#include <utility>

#include "app/cli/messages.h"
#include "app/cli/number_text.h"

namespace tarnwick {

namespace {

constexpr double kQuietSeconds = 0.5;
constexpr double kRedrawSeconds = 0.1;

// A count of tenths as text with one decimal: 12 gives "1.2".
std::u16string Tenths(std::uint64_t tenths) {
  return Number(tenths / 10) + u"." + static_cast<char16_t>(u'0' + tenths % 10);
}

}  // namespace

std::u16string ProgressText(std::size_t filesDone, std::size_t fileCount, std::uint64_t bytes,
                            double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  // Dividing by 100'000 gives tenths of a megabyte, cut and not rounded: 1'290'000 bytes become
  // 12, shown as "1.2".
  return Format(Tr("%1$s of %2$s files, %3$s MB, %4$s MB/s"),
                {Number(filesDone), Number(fileCount), Tenths(bytes / 100'000),
                 Tenths(static_cast<std::uint64_t>(rate / 100'000))});
}

// start_ calls the member clock_, so clock_ must stay declared before start_ in the class.
ProgressLine::ProgressLine(std::size_t fileCount, Clock clock, Write write)
    : fileCount_(fileCount), clock_(std::move(clock)), write_(std::move(write)), start_(clock_()) {}

void ProgressLine::FileStarted(std::size_t /*index*/, const std::u16string& /*path*/,
                               ListedFileKind /*kind*/) {
  Update();
}

void ProgressLine::FileDone(std::size_t /*index*/, std::uint64_t bytes) {
  ++filesDone_;
  bytes_ += bytes;
  Update();
}

void ProgressLine::Clear() {
  if (shownLength_ == 0) return;
  // For 30 characters shown this writes a return, 30 blanks and a return, which leaves the cursor
  // at the line's start.
  std::u16string blanks(shownLength_ + 2, u' ');
  blanks.front() = blanks.back() = u'\r';
  write_(blanks);
  shownLength_ = 0;
}

double ProgressLine::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ProgressLine::Update() {
  const double now = clock_();
  if (now - start_ <= kQuietSeconds) return;
  // With no line shown the gap is not checked, so the first draw, or one after Clear, is not held
  // back.
  if (shownLength_ != 0 && now - drawnAt_ < kRedrawSeconds) return;
  std::u16string text = ProgressText(filesDone_, fileCount_, bytes_, now - start_);
  const std::size_t length = text.size();
  // Blanks over what is left of a longer line before.
  if (length < shownLength_) text.append(shownLength_ - length, u' ');
  write_(u"\r" + text);
  // Keeps the longest length since the last Clear, so Clear also covers the blanks added here.
  shownLength_ = std::max(length, shownLength_);
  drawnAt_ = now;
}

}  // namespace tarnwick
