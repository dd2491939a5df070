// Reads the totals that the drop and its peers write, to check that all of
// them summed the same.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tarnwick::bench {

// Totals by merge key, "section_key", in UTF-8.
using Totals = std::map<std::string, long long>;

// Reads a result file in section-value form, in UTF-8 with or without its
// mark, or in the character set named (such as "GBK").
Totals ReadSectionTotals(const std::filesystem::path& path, const char* charset = nullptr);

// Reads a file of "section_key=total" lines, in UTF-8 or in the character set named.
Totals ReadKeyTotals(const std::filesystem::path& path, const char* charset = nullptr);

}  // namespace tarnwick::bench
