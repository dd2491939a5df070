// The bytes of a text file: byte-order marks, code pages and line breaks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/text_encoding.h"

namespace tarnwick {

// Documents address their text with 32 bits, which no realistic file reaches.
constexpr std::size_t kLargestText = UINT32_MAX;

// Throws Failure "The document is too large": a text past kLargestText units.
[[noreturn]] void ThrowTooLarge();

// An ordered list of lines kept in one buffer, so that loading a large file
// costs one allocation for the text and one for the line bounds.
class TLines {
 public:
  TLines() = default;

  // Takes a text and the bounds of its lines; each bound is (start, length).
  // 32-bit bounds halve their memory; a text past 2^32 units fails to split.
  struct Bound {
    std::uint32_t Start;
    std::uint32_t Length;
  };
  TLines(std::u16string text, std::vector<Bound> bounds)
      : text_(std::move(text)), bounds_(std::move(bounds)) {}

  std::size_t Count() const { return bounds_.size(); }
  bool Empty() const { return bounds_.empty(); }

  std::u16string_view operator[](std::size_t index) const {
    return std::u16string_view(text_).substr(bounds_[index].Start, bounds_[index].Length);
  }

  // Appends a line (it must hold no CR or LF).
  void Add(std::u16string_view line);

  // Reserves room for lines holding about units code units in all.
  void Reserve(std::size_t lines, std::size_t units);

 private:
  std::u16string text_;
  std::vector<Bound> bounds_;
};

// Splits decoded text into lines: CR LF, a lone CR and a lone LF each end a
// line; a line end at the very end starts no empty line; U+0000 is ordinary.
// Throws Failure "The document is too large" for a text past 2^32 - 1 units.
TLines SplitLines(std::u16string text);

// The bytes of a whole file, in one buffer that is not zeroed first.
struct FileBytes {
  std::unique_ptr<char[]> Data;  // NOLINT(modernize-avoid-c-arrays): a vector would zero it
  std::size_t Size = 0;

  std::string_view View() const { return {Data.get(), Size}; }
};

// Reads a whole file. Throws OpenError when it cannot be opened, ReadError
// when reading fails after the open.
FileBytes ReadFileBytes(const std::u16string& fileName);

// The encoding a file's first bytes name (EF BB BF, FF FE, FE FF, else the
// default code page); a mark counts only when whole.
TextEncoding DetectEncoding(std::string_view bytes);

// The byte-order mark an encoding writes and skips (the default code page has
// EF BB BF when it is UTF-8, else none).
std::string_view MarkOf(TextEncoding encoding);

// The bytes after the encoding's mark, when they begin with it.
std::string_view BodyAfterMark(std::string_view bytes, TextEncoding encoding);

// Decodes the bytes after the mark. Throws DecodingError when bytes are there
// and decode to nothing (any ill-formed UTF-8, one byte of UTF-16).
std::u16string DecodeBody(std::string_view body, TextEncoding encoding);

// Loads the whole text of a file, not yet split into lines; otherwise as LoadFromFile.
std::u16string LoadTextFromFile(const std::u16string& fileName,
                                std::optional<TextEncoding> encoding, TextEncoding* used);

// Loads a whole file. With no encoding given, the first bytes choose it (EF BB
// BF, FF FE, FE FF, else the default code page); the encoding used is stored
// in *used when used is not null.
// Throws OpenError when the file cannot be opened, ReadError when reading
// fails after the open, DecodingError when bytes follow the mark and decode
// to nothing (any ill-formed UTF-8 after a UTF-8 mark, one byte of UTF-16).
TLines LoadFromFile(const std::u16string& fileName, std::optional<TextEncoding> encoding,
                    TextEncoding* used = nullptr);

// Saves lines, each followed by CR LF, with the encoding's mark, through a
// temporary file in the target's folder that then replaces the target in one
// step; on failure the target is left byte for byte as it was. A save in the
// default code page of text that the code page cannot represent is written as
// UTF-8 with its mark instead, so no character is lost. When the folder
// refuses the temporary file for lack of permission and the target is an
// existing file, or its file system refuses to give the temporary file the
// target's mode (platform::RefusesFileModes), the target is overwritten in
// place instead, with every byte built first; it keeps its owner, permissions
// and links, and a failed write there leaves it holding what was written.
// Throws CreateError when the target is read-only or the temporary file
// cannot be created (nor the target opened in its place) or cannot replace
// the target, WriteError when a write fails.
void SaveToFile(const TLines& lines, const std::u16string& fileName,
                std::optional<TextEncoding> encoding);

// Asks, writing nothing, whether SaveToFile could save to fileName: throws
// the CreateError the save would meet when the target is read-only, or its
// folder refuses the temporary file and the in-place overwrite could not
// take its place either. A save can still fail later on what cannot be asked
// without writing: a full disk, a failing write or replacement.
void CheckSaveToFile(const std::u16string& fileName);

// A text handed over piece by piece: the source calls the sink with every
// piece in order, and may be asked for them more than once. A source of many
// short pieces hands them on through TextRuns, which calls the sink once a run.
using TextSink = std::function<void(std::u16string_view piece)>;
using TextSource = std::function<void(const TextSink& put)>;

// The code units a save encodes at a time: large enough that a call per run
// costs nothing, small enough that a save never holds its whole text beside its bytes.
constexpr std::size_t kTextRunUnits = std::size_t{1} << 16;

// Gathers the pieces of a text into runs of at most kTextRunUnits units and
// hands each run to the sink; a piece longer than that goes on by itself.
class TextRuns {
 public:
  explicit TextRuns(const TextSink& put)
      // NOLINTNEXTLINE(modernize-avoid-c-arrays): a buffer filled before it is read
      : put_(put), run_(std::make_unique_for_overwrite<char16_t[]>(kTextRunUnits)) {}
  TextRuns(const TextRuns&) = delete;
  TextRuns& operator=(const TextRuns&) = delete;
  ~TextRuns() = default;

  void Put(std::u16string_view piece) {
    if (piece.size() > kTextRunUnits - used_) Spill();
    if (piece.size() > kTextRunUnits) {
      put_(piece);
    } else {
      std::copy(piece.begin(), piece.end(), run_.get() + used_);
      used_ += piece.size();
    }
  }

  // A line followed by CR LF.
  void PutLine(std::u16string_view line) {
    if (char16_t* out = LineRoom(line.size())) {
      std::copy(line.begin(), line.end(), out);
      return;
    }
    put_(line);
    put_(u"\r\n");
  }

  // Room for a line of count units, followed by CR LF, at the end of the
  // run, for the caller to fill; null for a line longer than a run, which
  // the caller puts as a piece of its own.
  char16_t* LineRoom(std::size_t count) {
    if (count + 2 > kTextRunUnits - used_) Spill();
    if (count + 2 > kTextRunUnits) return nullptr;
    char16_t* const room = run_.get() + used_;
    room[count] = u'\r';
    room[count + 1] = u'\n';
    used_ += count + 2;
    return room;
  }

  // Hands on the last run; called once, after the last piece.
  void Finish() { Spill(); }

 private:
  // Hands on the run gathered so far, when it is not empty.
  void Spill() {
    if (used_ == 0) return;
    put_(std::u16string_view(run_.get(), used_));
    used_ = 0;
  }

  const TextSink& put_;
  // NOLINTNEXTLINE(modernize-avoid-c-arrays): a buffer that is not zeroed first
  std::unique_ptr<char16_t[]> run_;
  std::size_t used_ = 0;
};

// SaveToFile of a text whose pieces already hold every line followed by CR
// LF; the text is encoded a run at a time and never held whole. units, when
// not 0, is the number of code units the pieces hold: the bytes are reserved
// for them at once, so that a large save never holds them twice while they grow.
void SaveTextToFile(const TextSource& source, const std::u16string& fileName,
                    std::optional<TextEncoding> encoding, std::size_t units = 0);

// The text SaveToFile saves of lines: each line followed by CR LF. It
// refers to lines, which must outlive it.
TextSource LinesSource(const TLines& lines);

// The bytes SaveTextToFile writes for a text whose pieces hold every line
// followed by CR LF, in an encoding, mark included; the encoding actually
// written is stored in *written when written is not null.
std::string EncodeTextSource(const TextSource& source, TextEncoding encoding,
                             TextEncoding* written = nullptr, std::size_t units = 0);

}  // namespace tarnwick
