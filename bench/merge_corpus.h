// The generated inputs of the merge benchmark: one drop of many 1 MB files in
// one of four shapes, with a copy that tools without encodings can read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::bench {

enum class Shape {
  Ascii,  // 1,000 sections of 100 ASCII keys; default code page, UTF-8 and UTF-16LE in turn
  Cjk,    // 20,000 sections of 5 keys, all names CJK; UTF-8 and UTF-16BE in turn
  Gbk,    // the CJK shape in GBK, the default code page 936 of Chinese Windows
  Hand,   // written by hand: 10,000 sections of 10 ASCII and CJK keys, blanks at most "=",
          // tab indents, comment and empty lines; UTF-8 with mark and CR LF, and without
          // and LF, under C.UTF-8
};

// The locale the shape's files are read under, or null for the caller's own:
// on Linux the default code page follows the locale.
const char* LocaleOf(Shape shape);
// A command run under the locale given, or as it is for none.
std::vector<std::string> UnderLocale(const char* locale, std::vector<std::string> command);

const char* ShapeName(Shape shape);

// Returns the file encodings of the shape, in the order the files take them.
std::string EncodingsOf(Shape shape);

struct Corpus {
  std::vector<std::string> Inputs;    // the drop's files, in drop order
  std::vector<double> InputMb;        // the size of each, in MB (10^6 bytes)
  std::vector<std::string> Readable;  // the same files for tools that know no encoding:
                                      // each UTF-16 file replaced by a UTF-8 copy of its text
  std::vector<double> ReadableMb;
  int CopiedFiles = 0;  // how many of Readable are such copies
  std::uint64_t LargestInputBytes = 0;
  std::uint64_t DistinctPairs = 0;  // distinct sections and keys over all the files
  const char* Locale = nullptr;     // LocaleOf the shape
  bool HandWritten = false;         // lines that the awk one-liner must trim
};

// Writes count files of the shape under folder (the drop's in data/, the UTF-8
// copies in readable/). Throws std::runtime_error when a file cannot be written.
Corpus GenerateCorpus(Shape shape, const std::filesystem::path& folder, int count);

// Returns the MB of the first count files.
double MbOf(const std::vector<double>& sizes, int count);

}  // namespace tarnwick::bench
