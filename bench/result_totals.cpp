/*
 * Loads a whole result file into memory, brings it to UTF-8 and parses its lines into a sorted
 * map. Both readers build the same keys, so their maps compare directly: "count=1" under "[Gold]"
 * and the line "Gold_count=1" both give Gold_count with 1. A file that does not open, text that
 * does not convert or a value that does not start with a number throws instead of giving partial
 * totals.
 */
#include "bench/result_totals.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "bench/reencode.h"

namespace tarnwick::bench {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

// Calls visit with every line of text, its line break removed.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
    // The last line may lack a line break; then end + 1 is past the text, and remove_prefix must
    // not go beyond its size.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

}  // namespace

Totals ReadSectionTotals(const std::filesystem::path& path, const char* charset) {
  Totals totals;
  std::string section;
  std::string text = ReadAll(path);
  // Converted before parsing, because the second byte of a GBK character can equal '[' or ']'.
  if (charset != nullptr) text = Reencode(text, charset, "UTF-8");
  ForEachLine(text, [&](std::string_view line) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      // A repeated key keeps its last value; nothing is summed here.
      totals[section + "_" + std::string(line.substr(0, equals))] =
          std::stoll(std::string(line.substr(equals + 1)));
    }
  });
  return totals;
}

Totals ReadKeyTotals(const std::filesystem::path& path, const char* charset) {
  Totals totals;
  std::string text = ReadAll(path);
  if (charset != nullptr) text = Reencode(text, charset, "UTF-8");
  ForEachLine(text, [&](std::string_view line) {
    if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      totals[std::string(line.substr(0, equals))] =
          std::stoll(std::string(line.substr(equals + 1)));
    }
  });
  return totals;
}

}  // namespace tarnwick::bench
