// Scratch folders and the files in them: raw bytes, sorted names, and the
// conversion between file system paths and engine text.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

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

// Write or read a whole file; throw std::runtime_error when they cannot.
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

// The names in a folder, sorted, as std::string (UTF-8) or std::u16string, so
// that a check can see that no temporary file stayed.
template <class Name = std::string>
std::vector<Name> FolderNames(const std::filesystem::path& folder) {
  std::vector<Name> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().template string<typename Name::value_type>());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The failure of a result that cannot be created or replaced, as the save words it.
std::u16string CannotCreateMessage(const std::u16string& path, platform::ErrorCode code);

}  // namespace tarnwick::test
