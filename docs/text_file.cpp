/*
 * Carries text between files and UTF-16 strings or line lists. Loading reads the raw bytes, lets a
 * leading mark choose the encoding unless the caller names one, drops that mark, decodes the rest
 * and, for a line list, cuts the text into bounds over one buffer. Saving runs the other way: the
 * whole text is encoded in memory before the file system is touched, then written to a temporary
 * file that is flushed, closed, given the target's permissions and moved over the target. Failures
 * travel as exceptions, and two small handle owners close or remove files as those unwind.
 */
#include "docs/text_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "docs/failure.h"
#include "docs/unicode.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

using platform::ErrorCode;
using platform::FileHandle;
using platform::FileSystem;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::u16string_view kLineBreak = u"\r\n";

constexpr std::u16string_view kNoMapping =
    u"No mapping for the Unicode character exists in the target multi-byte code page";
constexpr std::u16string_view kReadError = u"Stream read error";
constexpr std::u16string_view kWriteError = u"Stream write error";

// Code units two bytes each; an odd last byte is dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Place of the high byte within each pair. The bytes 41 00 give U+0041 in little-endian order
  // and U+4100 in big-endian order; surrogates are copied without a check for pairs.
  const std::size_t high = bigEndian ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); ++i, p += 2) {
    text[i] = static_cast<char16_t>((p[high] << 8) | p[1 - high]);
  }
  return text;
}

// The pattern must end with the opening quote, because only the closing one is added here.
std::u16string FileMessage(std::u16string_view pattern, const std::u16string& fullPath,
                           ErrorCode error) {
  std::u16string message(pattern);
  message += fullPath;
  message += u"\". ";
  message += platform::ErrorText(error);
  return message;
}

OpenError CannotOpen(const std::u16string& fullPath, ErrorCode error) {
  return OpenError(FileMessage(u"Cannot open file \"", fullPath, error));
}

CreateError CannotCreate(const std::u16string& fullPath, ErrorCode error) {
  return CreateError(FileMessage(u"Cannot create file \"", fullPath, error));
}

// Reads to the real end of the file; the size is only the first guess.
FileBytes ReadAll(FileSystem& files, FileHandle file) {
  constexpr std::size_t kGrowth = std::size_t{64} * 1024;
  std::uint64_t hint = 0;
  // A failed size query is no error: the guess becomes 0 and the loop finds the length by reading.
  if (files.Size(file, hint) != 0) hint = 0;
  // One spare byte lets the final read that finds the end need no growth.
  std::size_t capacity = hint < SIZE_MAX - kGrowth ? static_cast<std::size_t>(hint) + 1 : SIZE_MAX;
  FileBytes bytes;
  bytes.Data = std::make_unique_for_overwrite<char[]>(capacity);
  for (;;) {
    // A full buffer has to grow before the next read: a request for zero bytes could only return
    // zero, which would pass for the end of the file.
    if (bytes.Size == capacity) {
      // The fixed part lets tiny buffers grow too: a capacity of 1, from an unknown size, becomes
      // 1 + 0 + 65536 = 65537.
      const std::size_t larger = capacity + capacity / 2 + kGrowth;
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::copy_n(bytes.Data.get(), bytes.Size, grown.get());
      bytes.Data = std::move(grown);
      capacity = larger;
    }
    std::size_t read = 0;
    if (files.Read(file, bytes.Data.get() + bytes.Size, capacity - bytes.Size, read) != 0) {
      throw ReadError(std::u16string(kReadError));
    }
    // Only a read of zero bytes ends the loop; a short read is kept and followed by another.
    if (read == 0) return bytes;
    bytes.Size += read;
  }
}

// Closes a file opened for reading on every way out.
class ReadingFile {
 public:
  ReadingFile(FileSystem& files, FileHandle file) : files_(files), file_(file) {}
  ~ReadingFile() { files_.Close(file_); }
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;

 private:
  FileSystem& files_;
  FileHandle file_;
};

// A temporary result file: closed and removed on every way out unless it
// replaced the target.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::u16string path, FileHandle file)
      : files_(files), path_(std::move(path)), file_(file) {}
  // Closes before removing, since Windows, for one, may refuse to remove a file that is still
  // open. After Close() without Keep() only the removal is left to do.
  ~TemporaryFile() {
    if (open_) files_.Close(file_);
    if (!kept_) files_.Remove(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  FileHandle File() const { return file_; }
  const std::u16string& Path() const { return path_; }

  ErrorCode Close() {
    // Cleared before the call, so that the destructor does not close the handle again even when
    // this close fails.
    open_ = false;
    return files_.Close(file_);
  }
  void Keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::u16string path_;
  FileHandle file_;
  bool open_ = true;
  bool kept_ = false;
};

// Writes all bytes, continuing a write that takes only part of them.
void WriteAll(FileSystem& files, FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    // A write that reports success but takes nothing counts as a failure, or the loop would never
    // end.
    if (files.Write(file, bytes.data(), bytes.size(), written) != 0 || written == 0) {
      throw WriteError(std::u16string(kWriteError));
    }
    bytes.remove_prefix(std::min(written, bytes.size()));
  }
}

// Every line followed by CR LF, in one buffer of exactly that length.
std::u16string JoinLines(const TLines& lines) {
  // The last line gets its break too, so "ab" and an empty line need 4 + 2 = 6 units. SplitLines
  // gives the same two lines back, as it starts no line after a final break.
  std::size_t length = 0;
  for (std::size_t i = 0; i < lines.Count(); ++i) length += lines[i].size() + kLineBreak.size();
  std::u16string text;
  text.reserve(length);
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    text += lines[i];
    text += kLineBreak;
  }
  return text;
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
  const std::string_view mark = bigEndian ? kUtf16BEMark : kUtf16LEMark;
  std::string bytes(mark.size() + 2 * text.size(), '\0');
  std::copy(mark.begin(), mark.end(), bytes.begin());
  const std::size_t high = bigEndian ? 0 : 1;
  char* out = bytes.data() + mark.size();
  for (const char16_t unit : text) {
    out[high] = static_cast<char>(unit >> 8);
    out[1 - high] = static_cast<char>(unit & 0xFF);
    out += 2;
  }
  return bytes;
}

[[noreturn]] void ThrowTooLarge() { throw Failure(u"The document is too large"); }

// The position of the next line end at or after start, or size.
std::size_t LineEnd(const char16_t* units, std::size_t start, std::size_t size) {
  std::size_t end = start;
  // Units above CR, such as letters and digits, pass on the first comparison alone.
  while (end < size && (units[end] > u'\r' || (units[end] != u'\r' && units[end] != u'\n'))) {
    ++end;
  }
  return end;
}

// Steps over one CR, then one LF, if they follow.
std::size_t SkipLineBreak(const char16_t* units, std::size_t end, std::size_t size) {
  // The order makes CR LF one break, while LF CR is two: the CR is left to end an empty line of
  // its own.
  if (end < size && units[end] == u'\r') ++end;
  if (end < size && units[end] == u'\n') ++end;
  return end;
}

}  // namespace

std::string_view MarkOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return kUtf8Mark;
    case TextEncoding::Utf16LE:
      return kUtf16LEMark;
    case TextEncoding::Utf16BE:
      return kUtf16BEMark;
    case TextEncoding::DefaultCodePage:
      break;
  }
  // The default code page has a mark only when it is UTF-8; otherwise the empty view tells callers
  // that there is none.
  return platform::DefaultCodePageIsUtf8() ? kUtf8Mark : std::string_view();
}

TextEncoding DetectEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return TextEncoding::Utf8;
  if (bytes.starts_with(kUtf16LEMark)) return TextEncoding::Utf16LE;
  if (bytes.starts_with(kUtf16BEMark)) return TextEncoding::Utf16BE;
  return TextEncoding::DefaultCodePage;
}

// The size is checked before anything changes, so a refused line leaves the list as it was. The
// bound must be stored before the text grows, because its start is the old length: "ab" then "c"
// gives (0, 2) and (2, 1), with no break between them.
void TLines::Add(std::u16string_view line) {
  if (text_.size() + line.size() > UINT32_MAX) ThrowTooLarge();
  bounds_.push_back(
      {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(line.size())});
  text_ += line;
}

void TLines::Reserve(std::size_t lines, std::size_t units) {
  bounds_.reserve(lines);
  text_.reserve(units);
}

TLines SplitLines(std::u16string text) {
  const char16_t* units = text.data();
  const std::size_t size = text.size();
  if (size > UINT32_MAX) ThrowTooLarge();
  // Counting first gives the bounds one allocation of exactly their size.
  std::size_t count = 0;
  // This pass must step just as the one below does, or the count would not match. Each turn moves
  // past at least one unit, a line's or its break's, so both loops end.
  for (std::size_t start = 0; start < size; ++count) {
    start = SkipLineBreak(units, LineEnd(units, start, size), size);
  }
  std::vector<TLines::Bound> bounds;
  bounds.reserve(count);
  // The breaks stay in the buffer between the bounds: "a", CR LF, LF, "b" gives (0, 1), (3, 0) and
  // (4, 1).
  for (std::size_t start = 0; start < size;) {
    const std::size_t end = LineEnd(units, start, size);
    bounds.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
    start = SkipLineBreak(units, end, size);
  }
  return TLines(std::move(text), std::move(bounds));
}

FileBytes ReadFileBytes(const std::u16string& fileName) {
  const std::u16string fullPath = platform::FullPath(fileName);
  FileSystem& files = platform::Files();
  FileHandle file = 0;
  if (const ErrorCode error = files.OpenForReading(fullPath, file); error != 0) {
    throw CannotOpen(fullPath, error);
  }
  // Takes over the handle only after a successful open, and closes it also when ReadAll throws.
  const ReadingFile closing(files, file);
  return ReadAll(files, file);
}

std::string_view BodyAfterMark(std::string_view bytes, TextEncoding encoding) {
  if (const std::string_view mark = MarkOf(encoding); !mark.empty() && bytes.starts_with(mark)) {
    bytes.remove_prefix(mark.size());
  }
  return bytes;
}

std::u16string DecodeBody(std::string_view body, TextEncoding encoding) {
  std::u16string text;
  switch (encoding) {
    case TextEncoding::Utf8:
      // A failed decode leaves the text at its provisional length, so it is cleared for the test
      // after the switch to catch.
      if (!DecodeUtf8Strict(body, text)) text.clear();
      break;
    case TextEncoding::Utf16LE:
      text = DecodeUtf16(body, false);
      break;
    case TextEncoding::Utf16BE:
      text = DecodeUtf16(body, true);
      break;
    case TextEncoding::DefaultCodePage:
      text = platform::DecodeDefaultCodePage(body);
      break;
  }
  // An empty body is a valid empty text. A single byte of UTF-16 makes no unit and so ends up
  // here.
  if (!body.empty() && text.empty()) throw DecodingError(std::u16string(kNoMapping));
  return text;
}

std::u16string LoadTextFromFile(const std::u16string& fileName,
                                std::optional<TextEncoding> encoding, TextEncoding* used) {
  FileBytes bytes = ReadFileBytes(fileName);
  const std::string_view all = bytes.View();
  const TextEncoding chosen = encoding.value_or(DetectEncoding(all));
  std::u16string text = DecodeBody(BodyAfterMark(all, chosen), chosen);
  // The view and the body point into this buffer, so it can go only after decoding; freeing it
  // here spares a caller that splits the text from holding both.
  bytes.Data.reset();
  if (used != nullptr) *used = chosen;
  return text;
}

TLines LoadFromFile(const std::u16string& fileName, std::optional<TextEncoding> encoding,
                    TextEncoding* used) {
  return SplitLines(LoadTextFromFile(fileName, encoding, used));
}

std::string EncodeLines(const TLines& lines, TextEncoding encoding, TextEncoding* written) {
  return EncodeText(JoinLines(lines), encoding, written);
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding, TextEncoding* written) {
  std::string bytes;
  if (encoding == TextEncoding::DefaultCodePage) {
    std::string encoded;
    if (platform::EncodeDefaultCodePage(text, encoded)) {
      if (written != nullptr) *written = encoding;
      // The encoding is still reported as the default code page although a UTF-8 mark goes in
      // front. MarkOf answers the same for it, so the mark length in SaveTextToFile agrees with
      // these bytes.
      if (!platform::DefaultCodePageIsUtf8()) return encoded;
      bytes = kUtf8Mark;
      bytes += encoded;
      return bytes;
    }
    // The code page lacks a character: UTF-8 keeps every one of them.
    encoding = TextEncoding::Utf8;
  }
  if (written != nullptr) *written = encoding;
  // DefaultCodePage has returned or turned into Utf8 by now; its label only completes the switch.
  switch (encoding) {
    case TextEncoding::Utf16LE:
      return EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
      return EncodeUtf16(text, true);
    case TextEncoding::Utf8:
    case TextEncoding::DefaultCodePage:
      break;
  }
  bytes = kUtf8Mark;
  bytes += EncodeUtf8(text);
  return bytes;
}

void SaveToFile(const TLines& lines, const std::u16string& fileName,
                std::optional<TextEncoding> encoding) {
  SaveTextToFile(JoinLines(lines), fileName, encoding);
}

void SaveTextToFile(std::u16string text, const std::u16string& fileName,
                    std::optional<TextEncoding> encoding) {
  TextEncoding written = TextEncoding::DefaultCodePage;
  const std::string bytes =
      EncodeText(text, encoding.value_or(TextEncoding::DefaultCodePage), &written);
  // The text is not needed once encoded; a large save so holds it only once.
  std::u16string().swap(text);
  const std::string_view all(bytes);
  // Measured from the encoding actually written, not the one asked for: after a fallback to UTF-8
  // the mark is three bytes, even if the default code page has none.
  const std::size_t markLength = MarkOf(written).size();

  const std::u16string fullPath = platform::FullPath(fileName);
  FileSystem& files = platform::Files();
  // Replacing a link itself would put a plain file in its place, so the work is done on the
  // resolved target, while error messages keep the path before resolving.
  const std::u16string target = files.ResolveLinks(fullPath);
  if (const ErrorCode error = files.CheckReplaceable(target); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  std::u16string temporaryPath;
  FileHandle file = 0;
  if (const ErrorCode error = files.CreateTemporary(target, temporaryPath, file); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  TemporaryFile temporary(files, std::move(temporaryPath), file);
  WriteAll(files, temporary.File(), all.substr(0, markLength));
  WriteAll(files, temporary.File(), all.substr(markLength));
  // Some write errors show only on flush or close, so both must succeed while the target still
  // holds its old content.
  if (files.Flush(temporary.File()) != 0) throw WriteError(std::u16string(kWriteError));
  if (temporary.Close() != 0) throw WriteError(std::u16string(kWriteError));
  // Done before the replacement, so that the new content does not appear under the target's name
  // with the temporary file's permissions.
  if (const ErrorCode error = files.CopyPermissions(target, temporary.Path()); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  if (const ErrorCode error = files.Replace(temporary.Path(), target); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  temporary.Keep();
}

}  // namespace tarnwick
