#include "app/cli/path_list.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/failure.h"
#include "document/text_file.h"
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

}  // namespace

[[noreturn]] void ThrowUnreadableList(const std::u16string& listName, platform::ErrorCode error) {
  throw Failure(u"Cannot read the file list \"" + listName + u"\". " + platform::ErrorText(error));
}

std::vector<std::u16string> PathsFromList(std::string_view bytes, const std::u16string& listName) {
  const TextEncoding encoding = DetectEncoding(bytes);
  const std::string_view body = BodyAfterMark(bytes, encoding);
  if (IsUtf16(encoding)) {
    // A text file drops an odd last byte; a list of paths refuses it rather than guess.
    if (body.size() % 2 != 0) {
      throw Failure(u"The file list \"" + listName +
                    u"\" is UTF-16 by its mark but has an odd number of bytes");
    }
    const std::u16string text = DecodeBody(body, encoding);
    return Lines(std::u16string_view(text),
                 [](std::u16string_view line) { return std::u16string(line); });
  }
  // Other bytes, after a UTF-8 mark or with none, are read as the system reads
  // a path given on its command line.
  return Lines(body, [](std::string_view line) { return platform::PathFromNativeBytes(line); });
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
