#include "app/cli/path_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/failure.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

// Splits text at LF, dropping a CR before it and every empty line.
template <typename Char, typename Decode>
std::vector<std::u16string> Lines(std::basic_string_view<Char> text, Decode decode) {
  std::vector<std::u16string> paths;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(Char('\n')), text.size());
    std::basic_string_view<Char> line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.ends_with(Char('\r'))) line.remove_suffix(1);
    if (!line.empty()) paths.push_back(decode(line));
  }
  return paths;
}

std::optional<std::u16string> Utf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return text;
}

}  // namespace

[[noreturn]] void ThrowUnreadableList(const std::u16string& listName, platform::ErrorCode error) {
  throw Failure(u"Cannot read the file list \"" + listName + u"\". " + platform::ErrorText(error));
}

std::vector<std::u16string> PathsFromList(std::string_view bytes, const std::u16string& listName) {
  const auto same = [](std::u16string_view line) { return std::u16string(line); };
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const auto text = Utf16(bytes.substr(2), bytes[0] == '\xFE');
    if (!text) {
      throw Failure(u"The file list \"" + listName +
                    u"\" is UTF-16 by its mark but has an odd number of bytes");
    }
    return Lines(std::u16string_view(*text), same);
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return Lines(bytes, [](std::string_view line) { return platform::PathFromNativeBytes(line); });
}

std::string ReadListFile(const std::u16string& path) {
  platform::FileSystem& files = platform::Files();
  platform::FileHandle file{};
  if (const auto error = files.OpenForReading(path, file)) ThrowUnreadableList(path, error);
  std::string bytes;
  std::array<char, 1 << 16> buffer;
  for (;;) {
    std::size_t read = 0;
    if (const auto error = files.Read(file, buffer.data(), buffer.size(), read)) {
      files.Close(file);
      ThrowUnreadableList(path, error);
    }
    if (read == 0) break;
    bytes.append(buffer.data(), read);
  }
  files.Close(file);
  return bytes;
}

}  // namespace tarnwick
