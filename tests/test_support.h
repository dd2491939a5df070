// Helpers shared by the test suites: scratch folders, raw file bytes, the
// default code page for one test and fakes of the file system.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/test_seams.h"

namespace tarnwick::test {

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The full path of a name inside the folder, as engine text.
  std::u16string File(std::u16string_view name) const;

 private:
  std::filesystem::path path_;
};

// Engine text of a file system path, and back.
std::u16string Text(const std::filesystem::path& path);
std::filesystem::path PathOf(std::u16string_view text);

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);
inline void WriteBytes(std::u16string_view path, std::string_view bytes) {
  WriteBytes(PathOf(path), bytes);
}
inline std::string ReadBytes(std::u16string_view path) { return ReadBytes(PathOf(path)); }
// Exact matches for engine text, which converts to both of the above.
inline void WriteBytes(const std::u16string& path, std::string_view bytes) {
  WriteBytes(PathOf(path), bytes);
}
inline std::string ReadBytes(const std::u16string& path) { return ReadBytes(PathOf(path)); }

// Sets the default code page (a Windows code page number) for one scope.
class CodePageScope {
 public:
  explicit CodePageScope(unsigned codePage);
  ~CodePageScope();
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;
};

// UTF-8 source text as engine text.
std::u16string U(std::string_view utf8);

// The UTF-16 bytes of text in one byte order, without a mark.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian);

// The names in a folder (UTF-8), sorted, so a test can see that no temporary
// file stayed.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// The failure of a result that cannot be created or replaced, as the save words it.
std::u16string CannotCreateMessage(const std::u16string& path, platform::ErrorCode code);

// Names each case of a parameterised test after the Name of its row.
struct RowName {
  template <class Info>
  std::string operator()(const Info& row) const {
    return row.param.Name;
  }
};

// The system's own files: a fake derives from it and overrides only the
// operations it changes or watches.
class ForwardingFiles : public platform::FileSystem {
 public:
  platform::FileKind Kind(const std::u16string& path) override { return System().Kind(path); }
  platform::ErrorCode OpenForReading(const std::u16string& path,
                                     platform::FileHandle& file) override {
    return System().OpenForReading(path, file);
  }
  platform::ErrorCode Size(platform::FileHandle file, std::uint64_t& size) override {
    return System().Size(file, size);
  }
  platform::ErrorCode Read(platform::FileHandle file, char* buffer, std::size_t size,
                           std::size_t& read) override {
    return System().Read(file, buffer, size, read);
  }
  std::u16string ResolveLinks(const std::u16string& path) override {
    return System().ResolveLinks(path);
  }
  platform::ErrorCode CheckReplaceable(const std::u16string& target) override {
    return System().CheckReplaceable(target);
  }
  platform::ErrorCode CreateTemporary(const std::u16string& target, std::u16string& temporary,
                                      platform::FileHandle& file) override {
    return System().CreateTemporary(target, temporary, file);
  }
  platform::ErrorCode OpenForOverwrite(const std::u16string& target,
                                       platform::FileHandle& file) override {
    return System().OpenForOverwrite(target, file);
  }
  platform::ErrorCode Write(platform::FileHandle file, const char* data, std::size_t size,
                            std::size_t& written) override {
    return System().Write(file, data, size, written);
  }
  platform::ErrorCode Flush(platform::FileHandle file) override { return System().Flush(file); }
  platform::ErrorCode Close(platform::FileHandle file) override { return System().Close(file); }
  platform::ErrorCode CopyPermissions(const std::u16string& target,
                                      const std::u16string& temporary) override {
    return System().CopyPermissions(target, temporary);
  }
  platform::ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    return System().Replace(source, target);
  }
  platform::ErrorCode FlushFolder(const std::u16string& path) override {
    return System().FlushFolder(path);
  }
  platform::ErrorCode Remove(const std::u16string& path) override { return System().Remove(path); }
  platform::ErrorCode LockResult(const std::u16string& path, std::uint32_t waitMilliseconds,
                                 platform::FileHandle& lock) override {
    return System().LockResult(path, waitMilliseconds, lock);
  }
  platform::ErrorCode Unlock(platform::FileHandle lock) override { return System().Unlock(lock); }
  platform::ErrorCode CheckFolderTakesFile(const std::u16string& target) override {
    return System().CheckFolderTakesFile(target);
  }
  platform::ErrorCode CheckOverwritable(const std::u16string& target) override {
    return System().CheckOverwritable(target);
  }

 protected:
  static platform::FileSystem& System() { return platform::SystemFiles(); }
};

// Sets an environment variable for one scope, then removes it; a null value
// removes it at once. Programs started meanwhile inherit it.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const char* value);
  ~EnvironmentScope();
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* name_;
};

// Holds the lock of a result file on a thread of its own (a Windows mutex
// belongs to its thread) from construction until Release or destruction, as
// another run would.
class HeldResultLock {
 public:
  explicit HeldResultLock(const std::u16string& path);
  ~HeldResultLock();
  HeldResultLock(const HeldResultLock&) = delete;
  HeldResultLock& operator=(const HeldResultLock&) = delete;

  // What taking the lock gave: 0 when it is held.
  platform::ErrorCode Error() const { return error_; }
  // Lets the lock go; may be called from any thread, once.
  void Release();

 private:
  platform::ErrorCode error_ = 0;
  std::promise<void> release_;
  std::thread holder_;
};

// Installs a file system for one scope.
class FilesScope {
 public:
  explicit FilesScope(platform::FileSystem& files) { platform::SetFilesForTesting(&files); }
  ~FilesScope() { platform::SetFilesForTesting(nullptr); }
  FilesScope(const FilesScope&) = delete;
  FilesScope& operator=(const FilesScope&) = delete;
};

// Keeps the processor level at or below a level for one scope.
class ProcessorLevelScope {
 public:
  explicit ProcessorLevelScope(platform::ProcessorLevel highest) {
    platform::LimitProcessorLevelForTesting(highest);
  }
  ~ProcessorLevelScope() {
    platform::LimitProcessorLevelForTesting(platform::ProcessorLevel::Avx2);
  }
  ProcessorLevelScope(const ProcessorLevelScope&) = delete;
  ProcessorLevelScope& operator=(const ProcessorLevelScope&) = delete;
};

// The levels this processor runs, from Scalar up to its own, each the highest of one run.
std::vector<platform::ProcessorLevel> ProcessorLevelsHere();
std::string LevelName(platform::ProcessorLevel level);

}  // namespace tarnwick::test

// Makes a symbolic link, or skips the test where the system cannot.
#define MAKE_SYMLINK_OR_SKIP(target, link)                                                  \
  do {                                                                                      \
    std::error_code symlinkError;                                                           \
    std::filesystem::create_symlink((target), (link), symlinkError);                        \
    if (symlinkError) {                                                                     \
      GTEST_SKIP() << "this system cannot make symbolic links: " << symlinkError.message(); \
    }                                                                                       \
  } while (false)
