#include "app/drop_intake.h"

#include <cstdint>

#include "base/ascii_case.h"
#include "base/failure.h"
#include "merge/merge_files.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

constexpr std::u16string_view kStartLine = u"开始合并文本数据...";
constexpr std::u16string_view kSuccessLine = u"合并成功：";
constexpr std::u16string_view kAcceptedExtension = u".txt";
constexpr std::u16string_view kResultName = u"ok.txt";

// The longest a drop waits for another run that is updating the same result.
constexpr std::uint32_t kLockWaitMilliseconds = 30000;

// The lock of a result file, held for one drop so that an overlapping drop
// on the same result cannot read the old totals and save over this one.
class ResultLock {
 public:
  explicit ResultLock(const std::u16string& outputPath) : files_(platform::Files()) {
    const platform::ErrorCode error =
        files_.LockResult(outputPath, platform::LockWaitForTesting(kLockWaitMilliseconds), lock_);
    if (error == platform::TimedOutCode()) {
      throw BusyError(u"The result file \"" + platform::FullPath(outputPath) +
                      u"\" is being updated by another run");
    }
    // A lock that cannot be had at all (its folder is missing or cannot be
    // read) leaves the drop unlocked as before: the save reports a missing
    // folder itself.
    held_ = error == 0;
  }
  ~ResultLock() {
    if (held_) files_.Unlock(lock_);
  }
  ResultLock(const ResultLock&) = delete;
  ResultLock& operator=(const ResultLock&) = delete;

 private:
  platform::FileSystem& files_;
  platform::FileHandle lock_ = 0;
  bool held_ = false;
};

}  // namespace

PathRules WindowsPathRules() { return {u'\\', u"\\:"}; }

PathRules PosixPathRules() { return {u'/', u"/"}; }

PathRules NativePathRules() { return {platform::PathSeparator(), platform::PathDelimiters()}; }

std::u16string_view ExtensionOf(std::u16string_view path, const PathRules& rules) {
  for (std::size_t index = path.size(); index-- > 0;) {
    if (path[index] == u'.') return path.substr(index);
    if (rules.Delimiters.find(path[index]) != std::u16string_view::npos) break;
  }
  return {};
}

bool SameTextAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (AsciiUpper(a[index]) != AsciiUpper(b[index])) return false;
  }
  return true;
}

bool IsAcceptedPath(std::u16string_view path, const PathRules& rules) {
  return SameTextAsciiCase(ExtensionOf(path, rules), kAcceptedExtension);
}

std::vector<std::u16string> FileListOf(const std::vector<std::u16string>& droppedPaths,
                                       const PathRules& rules) {
  std::vector<std::u16string> fileList;
  for (const std::u16string& path : droppedPaths) {
    if (IsAcceptedPath(path, rules)) fileList.push_back(path);
  }
  return fileList;
}

std::u16string OutputPathFor(std::u16string_view currentDirectory, const PathRules& rules) {
  std::u16string path(currentDirectory);
  path += rules.Separator;
  path += kResultName;
  return path;
}

void RunDrop(const std::vector<std::u16string>& droppedPaths, const std::u16string& outputPath,
             const PathRules& rules, const LineSink& appendLine) {
  RunDrop(droppedPaths, outputPath, rules, appendLine, MergeOptions{});
}

void RunDrop(const std::vector<std::u16string>& droppedPaths, const std::u16string& outputPath,
             const PathRules& rules, const LineSink& appendLine, const MergeOptions& options) {
  appendLine(std::u16string(kStartLine));
  // A drop reads file after file into buffers of their size.
  platform::KeepFreedHeapForReuse();
  const std::vector<std::u16string> fileList = FileListOf(droppedPaths, rules);
  for (const std::u16string& path : fileList) appendLine(path);
  {
    const ResultLock lock(outputPath);
    MergeFiles(fileList, outputPath, options);
  }
  appendLine(std::u16string(kSuccessLine) + outputPath);
}

void DropIntake(const std::vector<std::u16string>& droppedPaths,
                const std::u16string& currentDirectory, const LineSink& appendLine) {
  const PathRules rules = NativePathRules();
  RunDrop(droppedPaths, OutputPathFor(currentDirectory, rules), rules, appendLine);
}

}  // namespace tarnwick
