#include "merge/input_count.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "document/text_file.h"
#include "document/text_reading.h"
#include "merge/backward_replay.h"
#include "merge/budget.h"
#include "merge/expected_run.h"
#include "merge/fast_paths.h"
#include "merge/forward_count.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

ListedFileKind KindOf(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::File:
      return ListedFileKind::File;
    case platform::FileKind::Missing:
      return ListedFileKind::Missing;
    case platform::FileKind::Directory:
      return ListedFileKind::Directory;
    case platform::FileKind::Other:
      break;
  }
  return ListedFileKind::Other;
}

}  // namespace

// The count's parts: the forward count, which owns the layout cache, and the
// replay it falls back to.
class InputCounter::Parts {
 public:
  Parts(TAccumulationTable& table, Records& records, MergeObserver* observer,
        const FastPaths& paths)
      : records_(records), observer_(observer), paths_(paths), forward_(table, records, paths) {
    if (!paths.ForwardCount) forward_.CountBudget().TurnBackward();
  }

  void CountFile(std::size_t index, const std::u16string& path) {
    index_ = index;
    const platform::FileKind kind = platform::Files().Kind(path);
    if (observer_ != nullptr) observer_->FileStarted(index, path, KindOf(kind));
    // An absent file or a folder gives an empty document, which adds nothing.
    if (path.empty() || kind != platform::FileKind::File) return;
    FileBytes bytes = ReadFileBytes(path);
    const std::uint64_t size = bytes.Size;
    {
      const TextToRead text = ReadingOf(std::move(bytes));
      text.Visit([this](auto view, const auto& form) { Count(view, form); });
    }
    // The table grows by the new records once the text is gone, so that a
    // file of new keys does not hold both at once.
    forward_.EnterNewRecords();
    if (observer_ != nullptr) observer_->FileDone(index, size);
  }

  void Finish() { forward_.FlushHeld(); }

 private:
  template <typename Unit, typename Decode>
  void Count(std::basic_string_view<Unit> text, const Decode& decode) {
    if (!paths_.LayoutCache) forward_.ForgetLayout();
    Budget& budget = forward_.CountBudget();
    if (budget.Mode() == CountMode::Backward) {
      replay_.Count(text, decode, index_, observer_, 0, forward_.Targets(), forward_.Queue(),
                    budget);
      return;
    }
    const std::size_t recordsBefore = records_.Count();
    if (forward_.Count(text, decode, index_, observer_)) return;
    forward_.ForgetStoppedFile(recordsBefore);
    budget.TurnBackward();
    // The observer has heard of every line already.
    replay_.Count(text, decode, index_, nullptr, budget.AddedBeforeStop(), forward_.Targets(),
                  forward_.Queue(), budget);
  }

  Records& records_;
  MergeObserver* observer_;
  FastPaths paths_;
  std::size_t index_ = 0;
  ForwardCount forward_;
  BackwardReplay replay_;
};

InputCounter::InputCounter(TAccumulationTable& table, Records& records, MergeObserver* observer)
    : parts_(std::make_unique<Parts>(table, records, observer, CurrentFastPaths())) {}

InputCounter::~InputCounter() = default;

void InputCounter::CountFiles(const std::vector<std::u16string>& fileList) {
  for (std::size_t index = 0; index < fileList.size(); ++index) {
    parts_->CountFile(index, fileList[index]);
  }
  parts_->Finish();
}

}  // namespace tarnwick
