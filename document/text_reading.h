// How a file's bytes reach the parser: the one place that looks at marks and
// at the default code page, and picks how a name becomes text.
//
// Bytes are read undecoded where every byte below 0x80 stands for its own
// code unit whatever surrounds it: well-formed UTF-8, a single-byte code page
// and UTF-16 whose every unit is ASCII. Text of a double-byte code page (GBK)
// is read as bytes too when each byte past ASCII leads a pair of its table
// and no pair ends in "]": a trail byte is 0x40 or past, so it is never a
// line end, a blank, ";" or "=", and "[" counts only as a line's first byte,
// but a header's last byte could be a trail. Other UTF-16 is read as code
// units where its bytes lie, put in the host's order. Other text (other
// multi-byte code pages, UTF-8 that is not well-formed) is decoded first.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "document/double_byte_text.h"
#include "document/key_forms.h"
#include "document/text_encoding.h"
#include "document/text_file.h"

namespace tarnwick {

// The forms a text is read in, each with what the count needs of it: how a
// piece of it becomes text, whether the whole is ASCII, and whether a name
// of it is a stored name (document/key_forms.h).

// Pieces of well-formed UTF-8, each cut at ASCII bytes and so well-formed too.
struct Utf8Pieces {
  static constexpr bool kUtf8 = true;
  std::u16string operator()(std::string_view piece) const;
  void Append(std::string_view piece, std::u16string& text) const;
  bool AllAscii() const { return Ascii; }
  // Whether a name of these bytes is the stored text, unit for unit.
  template <typename Stored>
  [[gnu::always_inline]] bool Spells(const Stored& stored, std::string_view name) const {
    return Ascii || IsAscii(name) ? SameKeyText(stored, name)
                                  : SameKeyText(stored, Utf8Ident{name});
  }
  // True when every byte of the text is ASCII, so that no piece needs checking.
  bool Ascii = false;
  // One scratch text for the whole file, so a name costs no allocation.
  mutable std::u16string scratch;
};

// Pieces of a single-byte code page, which decodes each byte by itself.
struct CodePagePieces {
  static constexpr bool kUtf8 = false;
  std::u16string operator()(std::string_view piece) const;
  void Append(std::string_view piece, std::u16string& text) const { text += (*this)(piece); }
  static constexpr bool AllAscii() { return false; }
  // Names past ASCII would need decoding to tell: they count as not the same
  // here, and take the path that decodes them.
  template <typename Stored>
  [[gnu::always_inline]] static bool Spells(const Stored& stored, std::string_view name) {
    return IsAscii(name) && SameKeyText(stored, name);
  }
};

// Pieces of double-byte code-page text that the reading step let through, each
// cut at ASCII bytes and so made of whole pairs too.
struct DoubleBytePieces {
  static constexpr bool kUtf8 = false;
  std::u16string operator()(std::string_view piece) const;
  void Append(std::string_view piece, std::u16string& text) const;
  static constexpr bool AllAscii() { return false; }
  template <typename Stored>
  [[gnu::always_inline]] bool Spells(const Stored& stored, std::string_view name) const {
    return SameKeyText(stored, DoubleByteIdent{name, Pairs});
  }
  const DoubleBytePairs* Pairs = nullptr;
};

// Pieces of text that is already UTF-16 are their own text.
struct SameUnits {
  std::u16string operator()(std::u16string_view piece) const { return std::u16string(piece); }
  static void Append(std::u16string_view piece, std::u16string& text) { text += piece; }
  static constexpr bool AllAscii() { return false; }
  template <typename Stored>
  [[gnu::always_inline]] static bool Spells(const Stored& stored, std::u16string_view name) {
    return SameKeyText(stored, name);
  }
};

// What the parser reads of one file, and the encoding that chose it.
class TextToRead {
 public:
  TextEncoding Encoding() const { return encoding_; }

  // Calls read(text, pieces) with the text in its form: bytes with the
  // decoder of their pieces, or code units with SameUnits.
  template <typename Read>
  decltype(auto) Visit(Read&& read) const {
    switch (form_) {
      case Form::Utf8Bytes: {
        Utf8Pieces pieces;
        pieces.Ascii = ascii_;
        return read(Bytes(), pieces);
      }
      case Form::CodePageBytes:
        return read(Bytes(), CodePagePieces{});
      case Form::DoubleByteBytes:
        return read(Bytes(), DoubleBytePieces{pairs_.get()});
      case Form::Units:
        break;
    }
    return read(Units(), SameUnits{});
  }

  // The whole text as code units, handed over.
  std::u16string TakeText();

 private:
  friend TextToRead ReadingOf(FileBytes bytes, std::optional<TextEncoding> encoding);
  enum class Form { Utf8Bytes, CodePageBytes, DoubleByteBytes, Units };

  // Picks the form in which the body is read undecoded, with what that
  // form needs; the form stays Units where the body must be decoded first.
  void ChooseBytesForm(std::string_view body);

  // The bytes read undecoded: the file's after its mark, or the narrowed UTF-16.
  std::string_view Bytes() const {
    return narrowedUtf16_ ? narrowed_.View() : file_.View().substr(markSize_);
  }

  // The code units: the file's own after its mark while the file is kept
  // (UTF-16 read where it lies), else the decoded text.
  std::u16string_view Units() const {
    if (file_.Data == nullptr) return units_;
    return {reinterpret_cast<const char16_t*>(file_.Data.get() + markSize_),
            (file_.Size - markSize_) / 2};
  }

  Form form_ = Form::Units;
  TextEncoding encoding_ = TextEncoding::DefaultCodePage;
  FileBytes file_;  // kept while its bytes are read undecoded, or as UTF-16 units
  std::size_t markSize_ = 0;
  bool narrowedUtf16_ = false;
  bool ascii_ = false;                            // the bytes read undecoded are all ASCII
  FileBytes narrowed_;                            // UTF-16 of ASCII units only, one byte a unit
  std::shared_ptr<const DoubleBytePairs> pairs_;  // of the code page, for its bytes
  std::u16string units_;                          // the decoded text
};

// Reads a file's bytes in the encoding given, or with none given in the one
// their first bytes choose (EF BB BF, FF FE, FE FF, else the default code
// page); the mark is not read. Bytes that are decoded are released at once;
// UTF-16 that is not narrowed is turned into the host's order in place.
// Throws DecodingError when bytes follow the mark and decode to nothing (any
// ill-formed UTF-8 after a UTF-8 mark, one byte of UTF-16), Failure "The
// document is too large" for a text past kLargestText units.
TextToRead ReadingOf(FileBytes bytes, std::optional<TextEncoding> encoding = std::nullopt);

}  // namespace tarnwick
