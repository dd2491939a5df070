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

enum class Encoding { DefaultCodePage, Utf8, Utf16Le, Utf16Be, Gbk };

struct Layout {
  int Sections;
  int Keys;  // every section holds keys 0 to Keys - 1, the last of a file perhaps fewer
  std::vector<Encoding> Encodings;
};

Layout LayoutOf(Shape shape) {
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
  while (size < budget) {
    add(HeaderLine(shape, section));
    int key = 0;
    for (; key < layout.Keys && size < budget; ++key) {
      const int value = (index * 31 + key * 7 + section) % 2001 - 1000;
      add(EntryLine(shape, key, value));
    }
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
      break;
  }
  return "gbk";
}

std::string EncodingsOf(Shape shape) {
  switch (shape) {
    case Shape::Ascii:
      return "default code page, UTF-8 with mark, UTF-16LE with mark in turn";
    case Shape::Cjk:
      return "UTF-8 with mark, UTF-16BE with mark in turn";
    case Shape::Gbk:
      break;
  }
  return "GBK without a mark, the default code page under " + std::string(LocaleOf(shape));
}

const char* LocaleOf(Shape shape) { return shape == Shape::Gbk ? "zh_CN.GBK" : nullptr; }

Corpus GenerateCorpus(Shape shape, const fs::path& folder, int count) {
  const Layout layout = LayoutOf(shape);
  const fs::path data = folder / "data";
  const fs::path readable = folder / "readable";
  fs::create_directories(data);
  fs::create_directories(readable);
  std::vector<int> keysSeen(static_cast<std::size_t>(layout.Sections), 0);
  Corpus corpus;
  corpus.Locale = LocaleOf(shape);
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

}  // namespace tarnwick::bench
