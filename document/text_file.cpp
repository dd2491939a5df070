#include "document/text_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/unicode.h"
#include "base/utf8_sequence.h"
#include "document/block_masks.h"
#include "document/line_walk.h"
#include "document/text_codec.h"
#include "document/text_reading.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

using platform::ErrorCode;
using platform::FileHandle;
using platform::FileSystem;

constexpr std::u16string_view kNoMapping =
    u"No mapping for the Unicode character exists in the target multi-byte code page";
constexpr std::u16string_view kReadError = u"Stream read error";
constexpr std::u16string_view kWriteError = u"Stream write error";

std::u16string FileMessage(std::u16string_view pattern, const std::u16string& fullPath,
                           ErrorCode error) {
  std::u16string message(pattern);
  message += fullPath;
  message += u"\". ";
  message += platform::ErrorText(error);
  return message;
}

OpenError CannotOpen(const std::u16string& fullPath, ErrorCode error) {
  return OpenError{FileMessage(u"Cannot open file \"", fullPath, error)};
}

CreateError CannotCreate(const std::u16string& fullPath, ErrorCode error) {
  return CreateError{FileMessage(u"Cannot create file \"", fullPath, error)};
}

// Reads to the real end of the file; the size is only the first guess.
FileBytes ReadAll(FileSystem& files, FileHandle file) {
  constexpr std::size_t kGrowth = std::size_t{64} * 1024;
  std::uint64_t hint = 0;
  if (files.Size(file, hint) != 0) hint = 0;
  // One spare byte lets the final read that finds the end need no growth.
  std::size_t capacity = hint < SIZE_MAX - kGrowth ? static_cast<std::size_t>(hint) + 1 : SIZE_MAX;
  FileBytes bytes;
  // NOLINTNEXTLINE(modernize-avoid-c-arrays): a buffer that is not zeroed first
  bytes.Data = std::make_unique_for_overwrite<char[]>(capacity);
  platform::AdviseFilledWhole(bytes.Data.get(), capacity);
  for (;;) {
    if (bytes.Size == capacity) {
      const std::size_t larger = capacity + capacity / 2 + kGrowth;
      // NOLINTNEXTLINE(modernize-avoid-c-arrays): a buffer that is not zeroed first
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      platform::AdviseFilledWhole(grown.get(), larger);
      std::copy_n(bytes.Data.get(), bytes.Size, grown.get());
      bytes.Data = std::move(grown);
      capacity = larger;
    }
    std::size_t read = 0;
    if (files.Read(file, bytes.Data.get() + bytes.Size, capacity - bytes.Size, read) != 0) {
      throw ReadError(std::u16string(kReadError));
    }
    if (read == 0) return bytes;
    bytes.Size += read;
  }
}

// Closes an open file on every way out, unless Close already did.
class OpenFile {
 public:
  OpenFile(FileSystem& files, FileHandle file) : files_(files), file_(file) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  FileHandle File() const { return file_; }

  ErrorCode Close() {
    if (!open_) return 0;
    open_ = false;
    return files_.Close(file_);
  }

 private:
  FileSystem& files_;
  FileHandle file_;
  bool open_ = true;
};

// A temporary result file: closed and removed on every way out unless it
// replaced the target.
class TemporaryFile : public OpenFile {
 public:
  TemporaryFile(FileSystem& files, std::u16string path, FileHandle file)
      : OpenFile(files, file), files_(files), path_(std::move(path)) {}
  ~TemporaryFile() {
    Close();
    if (!kept_) files_.Remove(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::u16string& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::u16string path_;
  bool kept_ = false;
};

// Writes all bytes, continuing a write that takes only part of them.
void WriteAll(FileSystem& files, FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (files.Write(file, bytes.data(), bytes.size(), written) != 0 || written == 0) {
      throw WriteError(std::u16string(kWriteError));
    }
    bytes.remove_prefix(std::min(written, bytes.size()));
  }
}

// Writes the mark and then the text, flushes them to the disk and closes the
// file; any failure there is the write error.
void WriteWhole(FileSystem& files, OpenFile& file, std::string_view all, std::size_t markLength) {
  WriteAll(files, file.File(), all.substr(0, markLength));
  WriteAll(files, file.File(), all.substr(markLength));
  if (files.Flush(file.File()) != 0 || file.Close() != 0) {
    throw WriteError(std::u16string(kWriteError));
  }
}

// The file a save of fullPath writes, links followed; refuses a read-only one
// with the create error.
std::u16string ReplaceableTarget(FileSystem& files, const std::u16string& fullPath) {
  std::u16string target = files.ResolveLinks(fullPath);
  if (const ErrorCode error = files.CheckReplaceable(target); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  return target;
}

// Whether a folder's refusal of the temporary file leaves the save the plain
// overwrite: only a refusal for lack of permission, and only of an existing file.
bool OverwritesInPlace(FileSystem& files, const std::u16string& target, ErrorCode refusal) {
  return platform::DeniesPermission(refusal) && files.Kind(target) == platform::FileKind::File;
}

// The plain overwrite, for a result in a folder that refuses new files: the
// file keeps its owner, permissions and links, and since every byte is built
// before it is emptied, only the writes can fail after that.
void OverwriteInPlace(FileSystem& files, const std::u16string& target,
                      const std::u16string& fullPath, std::string_view all,
                      std::size_t markLength) {
  FileHandle file = 0;
  if (const ErrorCode error = files.OpenForOverwrite(target, file); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  OpenFile overwritten(files, file);
  WriteWhole(files, overwritten, all, markLength);
}

// Encodes a text that comes in pieces, a bounded run at a time, so that a
// large save never holds its whole text beside its bytes. A run never ends
// between the two halves of a surrogate pair.
class RunEncoder {
 public:
  RunEncoder(const TextCodec& codec, std::string& bytes) : codec_(codec), bytes_(bytes) {}

  void Put(std::u16string_view piece) {
    // A piece of half a run or more, as TextRuns hands on, is encoded where
    // it stands, a run at a time, each but for a last unit that may be the
    // first half of a pair.
    while (run_.empty() && piece.size() >= kRunUnits / 2) {
      std::size_t cut = std::min(piece.size(), kRunUnits);
      if (utf8::IsHighSurrogate(piece[cut - 1])) --cut;
      Encode(piece.substr(0, cut));
      piece.remove_prefix(cut);
    }
    while (!piece.empty()) {
      const std::size_t room = kRunUnits - run_.size();
      const std::size_t taken = std::min(room, piece.size());
      run_.append(piece.substr(0, taken));
      piece.remove_prefix(taken);
      if (run_.size() == kRunUnits) Flush(false);
    }
  }

  // Encodes what is left; false when the codec lacked a character.
  bool Finish() {
    Flush(true);
    return complete_;
  }

 private:
  static constexpr std::size_t kRunUnits = kTextRunUnits;

  void Flush(bool last) {
    std::size_t cut = run_.size();
    if (!last && cut > 0 && utf8::IsHighSurrogate(run_[cut - 1])) --cut;
    Encode(std::u16string_view(run_).substr(0, cut));
    run_.erase(0, cut);
  }

  void Encode(std::u16string_view text) {
    if (!codec_.Encode(text, bytes_)) complete_ = false;
  }

  const TextCodec& codec_;
  std::string& bytes_;
  std::u16string run_;
  bool complete_ = true;
};

// Appends the encoded text of source; false when the codec lacked a character.
bool EncodeAll(const TextSource& source, const TextCodec& codec, std::string& bytes) {
  RunEncoder encoder(codec, bytes);
  source([&](std::u16string_view piece) { encoder.Put(piece); });
  return encoder.Finish();
}

}  // namespace

std::string_view MarkOf(TextEncoding encoding) { return CodecOf(encoding).Mark(); }

void ThrowTooLarge() { throw Failure(u"The document is too large"); }

TextEncoding DetectEncoding(std::string_view bytes) {
  // The default code page's own mark, when it has one, is UTF-8's.
  for (const TextEncoding marked :
       {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
    if (bytes.starts_with(MarkOf(marked))) return marked;
  }
  return TextEncoding::DefaultCodePage;
}

void TLines::Add(std::u16string_view line) {
  if (text_.size() + line.size() > kLargestText) ThrowTooLarge();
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
  if (size > kLargestText) ThrowTooLarge();
  std::vector<TLines::Bound> bounds;
  // The parser's own walk of the lines, so that both read one rule of line ends.
  WithBlockMasks([&](auto makeMasks) {
    // Counting first gives the bounds one allocation of exactly their size.
    std::size_t count = 0;
    for (LineWalk lines(units, size, makeMasks); lines.More(); lines.Next()) ++count;
    bounds.reserve(count);
    for (LineWalk lines(units, size, makeMasks); lines.More();) {
      const std::size_t start = lines.UnitsStart();
      const std::size_t end = lines.Next().End;
      bounds.push_back(
          {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
    }
  });
  return {std::move(text), std::move(bounds)};
}

FileBytes ReadFileBytes(const std::u16string& fileName) {
  const std::u16string fullPath = platform::FullPath(fileName);
  FileSystem& files = platform::Files();
  FileHandle file = 0;
  if (const ErrorCode error = files.OpenForReading(fullPath, file); error != 0) {
    throw CannotOpen(fullPath, error);
  }
  const OpenFile closing(files, file);
  return ReadAll(files, file);
}

std::string_view BodyAfterMark(std::string_view bytes, TextEncoding encoding) {
  if (const std::string_view mark = MarkOf(encoding); !mark.empty() && bytes.starts_with(mark)) {
    bytes.remove_prefix(mark.size());
  }
  return bytes;
}

std::u16string DecodeBody(std::string_view body, TextEncoding encoding) {
  std::u16string text = CodecOf(encoding).Decode(body);
  if (!body.empty() && text.empty()) throw DecodingError(std::u16string(kNoMapping));
  return text;
}

std::u16string LoadTextFromFile(const std::u16string& fileName,
                                std::optional<TextEncoding> encoding, TextEncoding* used) {
  TextToRead text = ReadingOf(ReadFileBytes(fileName), encoding);
  if (used != nullptr) *used = text.Encoding();
  return text.TakeText();
}

TLines LoadFromFile(const std::u16string& fileName, std::optional<TextEncoding> encoding,
                    TextEncoding* used) {
  return SplitLines(LoadTextFromFile(fileName, encoding, used));
}

std::string EncodeTextSource(const TextSource& source, TextEncoding encoding, TextEncoding* written,
                             std::size_t units) {
  const TextCodec& codec = CodecOf(encoding);
  std::string bytes(codec.Mark());
  // The fewest bytes the units take: two each in UTF-16, one elsewhere.
  bytes.reserve(bytes.size() + (IsUtf16(encoding) ? 2 : 1) * units);
  platform::AdviseFilledWhole(bytes.data(), bytes.capacity());
  if (EncodeAll(source, codec, bytes)) {
    if (written != nullptr) *written = encoding;
    return bytes;
  }
  // The code page lacks a character: UTF-8 keeps every one of them.
  const TextCodec& utf8 = CodecOf(TextEncoding::Utf8);
  bytes = utf8.Mark();
  EncodeAll(source, utf8, bytes);
  if (written != nullptr) *written = TextEncoding::Utf8;
  return bytes;
}

TextSource LinesSource(const TLines& lines) {
  return [&lines](const TextSink& put) {
    TextRuns runs(put);
    for (std::size_t i = 0; i < lines.Count(); ++i) runs.PutLine(lines[i]);
    runs.Finish();
  };
}

void SaveToFile(const TLines& lines, const std::u16string& fileName,
                std::optional<TextEncoding> encoding) {
  SaveTextToFile(LinesSource(lines), fileName, encoding);
}

void SaveTextToFile(const TextSource& source, const std::u16string& fileName,
                    std::optional<TextEncoding> encoding, std::size_t units) {
  TextEncoding written = TextEncoding::DefaultCodePage;
  const std::string bytes =
      EncodeTextSource(source, encoding.value_or(TextEncoding::DefaultCodePage), &written, units);
  const std::string_view all(bytes);
  const std::size_t markLength = MarkOf(written).size();

  const std::u16string fullPath = platform::FullPath(fileName);
  FileSystem& files = platform::Files();
  const std::u16string target = ReplaceableTarget(files, fullPath);
  std::u16string temporaryPath;
  FileHandle file = 0;
  if (const ErrorCode error = files.CreateTemporary(target, temporaryPath, file); error != 0) {
    if (!OverwritesInPlace(files, target, error)) throw CannotCreate(fullPath, error);
    OverwriteInPlace(files, target, fullPath, all, markLength);
    return;
  }
  TemporaryFile temporary(files, std::move(temporaryPath), file);
  WriteWhole(files, temporary, all, markLength);
  if (const ErrorCode error = files.CopyPermissions(target, temporary.Path()); error != 0) {
    // A file system without modes (FAT) cannot give the new file the old
    // one's: the old file is overwritten in place instead, and keeps its own.
    if (!platform::RefusesFileModes(error)) throw CannotCreate(fullPath, error);
    OverwriteInPlace(files, target, fullPath, all, markLength);
    return;
  }
  if (const ErrorCode error = files.Replace(temporary.Path(), target); error != 0) {
    throw CannotCreate(fullPath, error);
  }
  temporary.Keep();
  // The new file is in place whatever the flush says: reporting a failure now
  // would invite a second drop that counts every value twice.
  static_cast<void>(files.FlushFolder(target));
}

void CheckSaveToFile(const std::u16string& fileName) {
  const std::u16string fullPath = platform::FullPath(fileName);
  FileSystem& files = platform::Files();
  const std::u16string target = ReplaceableTarget(files, fullPath);
  const ErrorCode refused = files.CheckFolderTakesFile(target);
  if (refused == 0) return;
  if (!OverwritesInPlace(files, target, refused)) throw CannotCreate(fullPath, refused);
  if (const ErrorCode error = files.CheckOverwritable(target); error != 0) {
    throw CannotCreate(fullPath, error);
  }
}

}  // namespace tarnwick
