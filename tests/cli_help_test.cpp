// The help and the option table it prints, and the README's table of options,
// which must name the same options as the program's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "app/cli/help_text.h"
#include "app/cli/option_table.h"
#include "base/unicode.h"

namespace tarnwick {
namespace {

// The option names of a spelling: the first word of each of its ", " parts.
void AddNames(std::string_view spelling, std::set<std::string>& names) {
  while (!spelling.empty()) {
    const std::size_t comma = spelling.find(", ");
    const std::string_view part = spelling.substr(0, comma);
    names.emplace(part.substr(0, part.find(' ')));
    spelling = comma == std::string_view::npos ? std::string_view() : spelling.substr(comma + 2);
  }
}

std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const OptionRow& row : kOptionTable) AddNames(row.Spelling, names);
  return names;
}

// The option names in the first column of the README's table of options: the
// table under the line that says --help lists every option.
std::set<std::string> ReadmeNames() {
  std::ifstream file(TARNWICK_README);
  const std::string readme((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  std::istringstream lines(readme.substr(readme.find("| option | what it does |")));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);  // the rule under the heading
  std::set<std::string> names;
  while (std::getline(lines, line) && line.starts_with("| ")) {
    const std::string first = line.substr(2, line.find(" | ") - 2);
    for (std::size_t at = first.find('`'); at != std::string::npos;) {
      const std::size_t end = first.find('`', at + 1);
      const std::string code = first.substr(at + 1, end - at - 1);
      if (code.starts_with('-')) AddNames(code, names);
      at = first.find('`', end + 1);
    }
  }
  return names;
}

TEST(OptionTable, TheReadmeNamesTheOptionsTheProgramHas) {
  const std::set<std::string> readme = ReadmeNames();
  ASSERT_FALSE(readme.empty()) << "no table of options in " << TARNWICK_README;
  EXPECT_EQ(readme, TableNames());
}

TEST(OptionTable, NamesEveryOptionOnce) {
  std::size_t spelled = 0;
  for (const OptionRow& row : kOptionTable) {
    std::set<std::string> names;
    AddNames(row.Spelling, names);
    spelled += names.size();
  }
  // --format is spelled once per value.
  EXPECT_EQ(TableNames().size() + 1, spelled);
}

TEST(HelpText, PrintsEveryRowAtTheStartOfALineWithinEightyColumns) {
  const std::string help = EncodeUtf8(HelpText());
  for (const OptionRow& row : kOptionTable) {
    const std::string line = "\n  " + std::string(row.Spelling);
    EXPECT_TRUE(help.find(line + " ") != std::string::npos ||
                help.find(line + "\n") != std::string::npos)
        << row.Spelling;
    EXPECT_NE(help.find(std::string(row.Help).substr(0, std::string(row.Help).find('\n'))),
              std::string::npos)
        << row.Help;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;
  EXPECT_NE(help.find("\n  --files-from LIST  merge the paths listed in LIST too"),
            std::string::npos)
      << "a short spelling's help starts in the help column";
  EXPECT_NE(help.find("\n  -o OUTPUT, --output OUTPUT\n                     write the totals"),
            std::string::npos)
      << "a long spelling's help starts below it";
}

}  // namespace
}  // namespace tarnwick
