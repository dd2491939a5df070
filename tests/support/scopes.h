// Settings of the process that hold for one scope of a test: the default code
// page, an environment variable and the file system.
#pragma once

#include "platform/platform.h"
#include "platform/test_seams.h"

namespace tarnwick::test {

// Sets the default code page (a Windows code page number) for one scope.
class CodePageScope {
 public:
  explicit CodePageScope(unsigned codePage);
  ~CodePageScope();
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;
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

// Installs a file system for one scope.
class FilesScope {
 public:
  explicit FilesScope(platform::FileSystem& files) { platform::SetFilesForTesting(&files); }
  ~FilesScope() { platform::SetFilesForTesting(nullptr); }
  FilesScope(const FilesScope&) = delete;
  FilesScope& operator=(const FilesScope&) = delete;
};

}  // namespace tarnwick::test
