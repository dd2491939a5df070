// A file system that forwards every operation to the system's own, for the
// fakes of the suites to derive from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tarnwick::test {

// The system's own files: a fake derives from it and overrides only the
// operations it changes or watches.
class ForwardingFiles : public platform::FileSystem {
 public:
  platform::FileKind Kind(const std::u16string& path) override { return System().Kind(path); }
  // The handle comes from the system and goes back to it unchanged in Size, Read, Write, Flush and
  // Close. A fake that makes up its own handles has to override those as well, or the system gets
  // a handle it never gave out.
  platform::ErrorCode OpenForReading(const std::u16string& path,
                                     platform::FileHandle& file) override {
    return System().OpenForReading(path, file);
  }
  platform::ErrorCode Size(platform::FileHandle file, std::uint64_t& size) override {
    return System().Size(file, size);
  }
  // The error and the count both come back as the system set them. A fake can force a short read
  // by forwarding a smaller size, for instance 1 in place of 4096.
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
  // The system fills in temporary as well as file, so an override learns the name only after it
  // has forwarded.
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
  // The source comes first here, while CopyPermissions takes the target first. Both are plain
  // strings, so swapped arguments would compile.
  platform::ErrorCode Replace(const std::u16string& source, const std::u16string& target) override {
    return System().Replace(source, target);
  }
  platform::ErrorCode FlushFolder(const std::u16string& path) override {
    return System().FlushFolder(path);
  }
  platform::ErrorCode Remove(const std::u16string& path) override { return System().Remove(path); }
  // Runs on the caller's thread, which is also where Unlock has to be called, as a Windows mutex
  // belongs to the thread that took it.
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
  // A fake forwards to a separate object, so calls that object makes to its own methods do not
  // come back to the fake's overrides.
  static platform::FileSystem& System() { return platform::SystemFiles(); }
};

}  // namespace tarnwick::test
