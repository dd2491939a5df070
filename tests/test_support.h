// Helpers shared by the test suites: scratch folders, raw file bytes and the
// default code page for one test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// Names each case of a parameterised test after the Name of its row.
struct RowName {
  template <class Info>
  std::string operator()(const Info& row) const {
    return row.param.Name;
  }
};

}  // namespace tarnwick::test
