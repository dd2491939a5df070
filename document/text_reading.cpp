#include "document/text_reading.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "base/unicode.h"
#include "document/text_codec.h"
#include "document/utf8_validation.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

// The UTF-16 body as bytes when every code unit is ASCII, so that it is
// parsed as bytes too; false, with bytes unspecified, otherwise.
bool NarrowAsciiUtf16(std::string_view body, bool bigEndian, FileBytes& bytes) {
  const std::size_t units = body.size() / 2;
  // Room for all, not cleared, filled a piece at a time: a text that is not
  // ASCII mostly shows it in its first piece, and then touches no more of that room.
  // NOLINTNEXTLINE(modernize-avoid-c-arrays): a buffer that is not zeroed first
  bytes.Data = std::make_unique_for_overwrite<char[]>(units);
  bytes.Size = units;
  char* const out = bytes.Data.get();
  const auto* in = reinterpret_cast<const unsigned char*>(body.data());
  const std::size_t low = bigEndian ? 1 : 0;
  // No exit inside a piece, so that its loop stays one the compiler turns
  // into SIMD; a text that is not ASCII stops after its first piece that shows it.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t start = 0; start < units; start += kPiece) {
    const std::size_t end = units - start > kPiece ? start + kPiece : units;
    unsigned beyond = 0;
    for (std::size_t i = start; i < end; ++i) {
      const unsigned lowByte = in[2 * i + low];
      beyond |= in[2 * i + 1 - low] | (lowByte & 0x80U);
      out[i] = static_cast<char>(lowByte);
    }
    if (beyond != 0) return false;
  }
  return true;
}

}  // namespace

std::u16string Utf8Pieces::operator()(std::string_view piece) const {
  std::u16string text;
  Append(piece, text);
  return text;
}

void Utf8Pieces::Append(std::string_view piece, std::u16string& text) const {
  if (Ascii || IsAscii(piece)) {
    text.append(piece.begin(), piece.end());
    return;
  }
  DecodeUtf8Strict(piece, scratch);
  text += scratch;
}

std::u16string CodePagePieces::operator()(std::string_view piece) const {
  if (IsAscii(piece)) return WidenAscii(piece);
  return platform::DecodeDefaultCodePage(piece);
}

std::u16string DoubleBytePieces::operator()(std::string_view piece) const {
  std::u16string text;
  Append(piece, text);
  return text;
}

void DoubleBytePieces::Append(std::string_view piece, std::u16string& text) const {
  AppendDoubleByteText(piece, *Pairs, text);
}

std::u16string TextToRead::TakeText() {
  switch (form_) {
    case Form::Utf8Bytes:
    case Form::CodePageBytes:
    case Form::DoubleByteBytes:
      units_ = narrowedUtf16_ ? WidenAscii(narrowed_.View()) : DecodeBody(Bytes(), encoding_);
      break;
    case Form::Units:
      if (file_.Data != nullptr) units_ = std::u16string(Units());
      break;
  }
  form_ = Form::Units;
  narrowedUtf16_ = false;
  narrowed_ = {};
  pairs_.reset();
  file_.Data.reset();
  return std::move(units_);
}

void TextToRead::ChooseBytesForm(std::string_view body) {
  if (encoding_ == TextEncoding::Utf8) {
    const Utf8Check check = ValidateUtf8(body);
    if (check.WellFormed) form_ = Form::Utf8Bytes;
    ascii_ = check.Ascii;
    return;
  }
  if (encoding_ != TextEncoding::DefaultCodePage) return;
  // A single-byte code page decodes its pieces byte by byte (ASCII ones
  // without the code page), so only other code pages need their bytes checked.
  if (platform::DefaultCodePageIsSingleByteAscii()) {
    form_ = Form::CodePageBytes;
  } else if (std::shared_ptr<const DoubleBytePairs> pairs = PairsOfDefaultCodePage()) {
    // No pair may end in "]", which would end a header on its bytes.
    const DoubleBytePairs::Check check = pairs->CheckBytes(body, ']');
    if (check.Ascii) {
      form_ = Form::Utf8Bytes;
    } else if (check.Known) {
      form_ = Form::DoubleByteBytes;
      pairs_ = std::move(pairs);
    }
    ascii_ = check.Ascii;
  } else {
    const Utf8Check check = ValidateUtf8(body);
    if (check.Ascii || (check.WellFormed && platform::DefaultCodePageIsUtf8())) {
      form_ = Form::Utf8Bytes;
    }
    ascii_ = check.Ascii;
  }
}

TextToRead ReadingOf(FileBytes bytes, std::optional<TextEncoding> encoding) {
  TextToRead text;
  const std::string_view all = bytes.View();
  text.encoding_ = encoding.value_or(DetectEncoding(all));
  const std::string_view body = BodyAfterMark(all, text.encoding_);

  if (body.size() <= kLargestText) text.ChooseBytesForm(body);
  if (text.form_ != TextToRead::Form::Units) {
    text.markSize_ = all.size() - body.size();
    text.file_ = std::move(bytes);
    return text;
  }
  if (IsUtf16(text.encoding_) && body.size() >= 2) {
    if (body.size() / 2 > kLargestText) ThrowTooLarge();
    if (NarrowAsciiUtf16(body, text.encoding_ == TextEncoding::Utf16BE, text.narrowed_)) {
      bytes.Data.reset();
      text.form_ = TextToRead::Form::Utf8Bytes;
      text.narrowedUtf16_ = true;
      text.ascii_ = true;
      return text;
    }
    text.narrowed_ = {};
    // Its bytes are its code units once in the host's order: no copy.
    text.markSize_ = all.size() - body.size();
    PutUtf16InHostOrder(bytes.Data.get() + text.markSize_, body.size() / 2, text.encoding_);
    text.file_ = std::move(bytes);
    return text;
  }
  text.units_ = DecodeBody(body, text.encoding_);
  bytes.Data.reset();
  if (text.units_.size() > kLargestText) ThrowTooLarge();
  return text;
}

}  // namespace tarnwick
