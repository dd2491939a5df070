// The bytes of a text file: byte-order marks, code pages and line breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

enum class TextEncoding { DefaultCodePage, Utf8, Utf16LE, Utf16BE };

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

  // Hands over the text and the bounds, leaving no lines, so that a parser
  // can rewrite the text in place instead of copying it.
  void Release(std::u16string& text, std::vector<Bound>& bounds) {
    text = std::move(text_);
    bounds = std::move(bounds_);
    text_.clear();
    bounds_.clear();
  }

 private:
  std::u16string text_;
  std::vector<Bound> bounds_;
};

// Splits decoded text into lines: CR LF, a lone CR and a lone LF each end a
// line; a line end at the very end starts no empty line; U+0000 is ordinary.
// Throws Failure "The document is too large" for a text past 2^32 - 1 units.
TLines SplitLines(std::u16string text);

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
// existing file, the target is overwritten in place instead, with every byte
// built first; it keeps its owner, permissions and links, and a failed write
// there leaves it holding what was written.
// Throws CreateError when the target is read-only or the temporary file
// cannot be created (nor the target opened in its place) or cannot replace
// the target, WriteError when a write fails.
void SaveToFile(const TLines& lines, const std::u16string& fileName,
                std::optional<TextEncoding> encoding);

// The bytes SaveToFile writes for lines in an encoding, mark included; the
// encoding actually written is stored in *written when written is not null.
std::string EncodeLines(const TLines& lines, TextEncoding encoding,
                        TextEncoding* written = nullptr);

}  // namespace tarnwick
