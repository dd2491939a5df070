#include "bench/merge_corpus.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "bench/reencode.h"

namespace tarnwick::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 1'000'000;

// Utf8Bare: UTF-8 without a mark, its lines ended by LF alone; every other
// file's lines end in CR LF.
enum class Encoding { DefaultCodePage, Utf8, Utf8Bare, Utf16Le, Utf16Be, Gbk };

struct Layout {
  int Sections;
  int Keys;  // every section holds keys 0 to Keys - 1, the last of a file perhaps fewer
  std::vector<Encoding> Encodings;
};

Layout LayoutOf(Shape shape) {
  if (shape == Shape::Hand) return {10000, 10, {Encoding::Utf8, Encoding::Utf8Bare}};
  if (shape == Shape::Ascii) {
    return {1000, 100, {Encoding::DefaultCodePage, Encoding::Utf8, Encoding::Utf16Le}};
  }
  if (shape == Shape::Gbk) return {20000, 5, {Encoding::Gbk}};
  return {20000, 5, {Encoding::Utf8, Encoding::Utf16Be}};
}

// Writes n in CJK digits, so the name holds no ASCII at all.
std::string CjkNumber(int n) {
  static const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string digits;
  for (const char c : std::to_string(n)) digits += kDigits[c - '0'];
  return digits;
}

// The header line of a section. (Built by appending: GCC 12 mistakes chains of +
// for overlapping copies.)
std::string HeaderLine(Shape shape, int section) {
  const bool ascii = shape == Shape::Ascii;
  std::string line = ascii ? "[section" : "[城";
  line += ascii ? std::to_string(section) : CjkNumber(section);
  line += "]\r\n";
  return line;
}

std::string EntryLine(Shape shape, int key, int value) {
  static const char* const kCjkKeys[] = {"金币", "银两", "铜钱", "铁矿", "粮草"};
  std::string line = shape == Shape::Ascii ? "key" + std::to_string(key) : kCjkKeys[key];
  line += '=';
  line += std::to_string(value);
  line += "\r\n";
  return line;
}

bool IsUtf16(Encoding encoding) {
  return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
}

std::string_view MarkOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::DefaultCodePage:
    case Encoding::Utf8Bare:
    case Encoding::Gbk:
      return "";
    case Encoding::Utf8:
      return "\xEF\xBB\xBF";
    case Encoding::Utf16Le:
      return "\xFF\xFE";
    case Encoding::Utf16Be:
      break;
  }
  return "\xFE\xFF";
}

// Sections and keys written by hand: ASCII and CJK names in turn; most lines
// with blanks around the "=", some without, some with blanks after the value;
// the first key of a section indented by a tab (a later indented line would
// continue a value for inih and configparser); comment lines before some
// sections and among some keys; an empty line after each section. Each line's
// way of writing depends on its section and key alone, as in files made from
// one template; the values on the file.
std::string HandHeader(int section, const std::string& end) {
  // Built by appending: GCC 12 mistakes chains of + for overlapping copies.
  std::string lines;
  if (section % 4 == 0) {
    lines += "; stock of storehouse ";
    lines += std::to_string(section);
    lines += end;
  }
  lines += section % 2 == 0 ? "[Storehouse " : "[仓库";
  lines += section % 2 == 0 ? std::to_string(section) : CjkNumber(section);
  lines += ']';
  lines += end;
  return lines;
}

std::string HandEntry(int section, int key, int value, const std::string& end) {
  static const char* const kKeys[] = {"count", "金币",  "weight", "银两",  "price",
                                      "铜钱",  "stock", "铁矿",   "level", "粮草"};
  static const char* const kEquals[] = {" = ", " = ", " = ", " = ", " = ",
                                        " = ", "=",   "= ",  " =",  "\t=\t"};
  const int style = (section * 7 + key * 3) % 10;
  std::string line;
  if (key == 0) line += '\t';
  line += kKeys[key];
  line += kEquals[style];
  line += std::to_string(value);
  if (style == 4) line += "  ";
  line += end;
  if ((section + key) % 17 == 0) {
    line += "; checked";
    line += end;
  }
  return line;
}

// The size of UTF-8 text (of the Basic Multilingual Plane only) once encoded.
std::size_t EncodedSize(std::string_view text, Encoding encoding) {
  if (!IsUtf16(encoding) && encoding != Encoding::Gbk) return text.size();
  const auto leads = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  if (IsUtf16(encoding)) return 2 * static_cast<std::size_t>(leads);
  // GBK: one byte for ASCII, two for each CJK character (three bytes of UTF-8).
  const auto ascii = std::count_if(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return static_cast<std::size_t>(ascii + 2 * (leads - ascii));
}

// The UTF-16 code units of UTF-8 text of the Basic Multilingual Plane, as bytes.
std::string Utf16Bytes(std::string_view text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(2 * text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    unsigned unit = length == 1 ? lead : length == 2 ? lead & 0x1Fu : lead & 0x0Fu;
    for (std::size_t k = 1; k < length; ++k) {
      unit = (unit << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFFu);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
    i += length;
  }
  return bytes;
}

// The text of one input (as UTF-8) that fills budget bytes once encoded: whole
// sections of numbered keys, from a section that depends on the file, never
// repeating a section within the file. Notes in keysSeen how many keys each
// section got.
std::string InputText(Shape shape, int index, Encoding encoding, std::size_t budget,
                      std::vector<int>& keysSeen) {
  const Layout layout = LayoutOf(shape);
  std::string text;
  text.reserve(budget + 4096);
  std::size_t size = 0;
  const auto add = [&](const std::string& line) {
    text += line;
    size += EncodedSize(line, encoding);
  };
  int section = (index * 137) % layout.Sections;
  const std::string end = encoding == Encoding::Utf8Bare ? "\n" : "\r\n";
  while (size < budget) {
    add(shape == Shape::Hand ? HandHeader(section, end) : HeaderLine(shape, section));
    int key = 0;
    for (; key < layout.Keys && size < budget; ++key) {
      const int value = (index * 31 + key * 7 + section) % 2001 - 1000;
      add(shape == Shape::Hand ? HandEntry(section, key, value, end)
                               : EntryLine(shape, key, value));
    }
    if (shape == Shape::Hand) add(end);
    const auto slot = static_cast<std::size_t>(section);
    keysSeen[slot] = std::max(keysSeen[slot], key);
    section = (section + 1) % layout.Sections;
  }
  return text;
}

std::string FileName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "in%04d.txt", index);
  return name;
}

void WriteFile(const fs::path& path, std::string_view mark, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(mark.data(), static_cast<std::streamsize>(mark.size()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Ascii:
      return "ascii";
    case Shape::Cjk:
      return "cjk";
    case Shape::Gbk:
      return "gbk";
    case Shape::Hand:
      break;
  }
  return "hand";
}

std::string EncodingsOf(Shape shape) {
  switch (shape) {
    case Shape::Ascii:
      return "default code page, UTF-8 with mark, UTF-16LE with mark in turn";
    case Shape::Cjk:
      return "UTF-8 with mark, UTF-16BE with mark in turn";
    case Shape::Gbk:
      return "GBK without a mark, the default code page under " + std::string(LocaleOf(shape));
    case Shape::Hand:
      break;
  }
  return "UTF-8 with mark and CR LF, without a mark and LF, in turn";
}

const char* LocaleOf(Shape shape) {
  // UTF-8 files without a mark are read in the default code page, which on
  // Linux the locale gives: a user who writes them has a UTF-8 one.
  if (shape == Shape::Hand) return "C.UTF-8";
  return shape == Shape::Gbk ? "zh_CN.GBK" : nullptr;
}

Corpus GenerateCorpus(Shape shape, const fs::path& folder, int count) {
  const Layout layout = LayoutOf(shape);
  const fs::path data = folder / "data";
  const fs::path readable = folder / "readable";
  fs::create_directories(data);
  fs::create_directories(readable);
  std::vector<int> keysSeen(static_cast<std::size_t>(layout.Sections), 0);
  Corpus corpus;
  corpus.Locale = LocaleOf(shape);
  corpus.HandWritten = shape == Shape::Hand;
  for (int index = 0; index < count; ++index) {
    const Encoding encoding =
        layout.Encodings[static_cast<std::size_t>(index) % layout.Encodings.size()];
    const std::string_view mark = MarkOf(encoding);
    const std::string text = InputText(shape, index, encoding, kFileBytes - mark.size(), keysSeen);
    const fs::path input = data / FileName(index);
    if (encoding == Encoding::Gbk) {
      // inih and awk read GBK as the bytes it is, as they would on a Chinese
      // system: none of the shape's names has a trail byte "[" or "]".
      WriteFile(input, mark, Reencode(text, "UTF-8", "GBK"));
      corpus.Readable.push_back(input.string());
    } else if (IsUtf16(encoding)) {
      WriteFile(input, mark, Utf16Bytes(text, encoding == Encoding::Utf16Be));
      const fs::path copy = readable / FileName(index);
      WriteFile(copy, "", text);
      corpus.Readable.push_back(copy.string());
      ++corpus.CopiedFiles;
    } else {
      WriteFile(input, mark, text);
      corpus.Readable.push_back(input.string());
    }
    corpus.Inputs.push_back(input.string());
    const std::uint64_t size = fs::file_size(input);
    corpus.InputMb.push_back(static_cast<double>(size) / 1e6);
    corpus.ReadableMb.push_back(static_cast<double>(fs::file_size(corpus.Readable.back())) / 1e6);
    corpus.LargestInputBytes = std::max(corpus.LargestInputBytes, size);
  }
  corpus.DistinctPairs = static_cast<std::uint64_t>(
      std::accumulate(keysSeen.begin(), keysSeen.end(), std::int64_t{0}));
  return corpus;
}

double MbOf(const std::vector<double>& sizes, int count) {
  return std::accumulate(sizes.begin(), sizes.begin() + count, 0.0);
}

std::vector<std::string> UnderLocale(const char* locale, std::vector<std::string> command) {
  if (locale != nullptr) {
    command.insert(command.begin(), {"/usr/bin/env", std::string("LC_ALL=") + locale});
  }
  return command;
}

}  // namespace tarnwick::bench
