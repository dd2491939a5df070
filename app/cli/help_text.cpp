/*
 * Builds the usage lines and the help text from translated blocks and the option table. HelpText
 * puts its paragraphs in order and has OptionText lay out each table row in two columns, so an
 * option added to the table appears in the help without a change here.
 */
#include "app/cli/help_text.h"

#include <cstddef>
#include <string_view>

#include "app/cli/messages.h"
#include "app/cli/option_table.h"
#include "base/unicode.h"

namespace tarnwick {

namespace {

// The column where an option's help starts; a longer spelling puts its help
// on the lines below.
constexpr std::size_t kHelpColumn = 21;
constexpr std::size_t kIndent = 2;

// One option: its spelling, then its help's lines in the help column.
std::u16string OptionText(const OptionRow& row) {
  std::u16string text(kIndent, u' ');
  text += DecodeUtf8Lenient(row.Spelling);
  // At least two blanks must part the spelling from its help. With the indent of 2, a spelling of
  // 17 characters ends at 19 and its help starts beside it at column 21; one of 18 has its help
  // below.
  const bool below = text.size() + 1 >= kHelpColumn;
  const std::u16string margin(kHelpColumn, u' ');
  const std::u16string help = Tr(row.Help);
  std::size_t start = 0;
  // The bound includes the size itself, so an empty help text still gets one pass and the row its
  // line end. After the last line start is size + 1, which ends the loop.
  for (bool first = true; start <= help.size(); first = false) {
    std::size_t end = help.find(u'\n', start);
    if (end == std::u16string::npos) end = help.size();
    if (first && !below) {
      text.append(kHelpColumn - text.size(), u' ');
    } else {
      text += u'\n';
      text += margin;
    }
    text.append(help, start, end - start);
    start = end + 1;
  }
  return text + u'\n';
}

}  // namespace

std::u16string UsageText() {
  return Tr(
      "usage: tarnwick-merge [-o OUTPUT] FILE...\n"
      "       tarnwick-merge [OPTION]... [FILE]... [--files-from LIST]...");
}

std::u16string HelpText() {
  // Each block but the last ends its own last line, so the single line feed added after it makes a
  // blank line. The last block has no line end, as in UsageText.
  std::u16string text =
      Tr("Sums the integer values of every section and key over the given \".txt\" files\n"
         "and writes the totals into ok.txt in the current directory, keeping what it\n"
         "held. Other files are left out, as a drop on the window leaves them out.\n");
  text += u'\n';
  for (const OptionRow& row : kOptionTable) text += OptionText(row);
  text += u'\n';
  text +=
      Tr("A long option's value may also follow it after \"=\", as in --output=OUTPUT,\n"
         "--format=json and --files-from=LIST.\n");
  text += u'\n';
  text +=
      Tr("On a terminal, a drop that runs longer than half a second shows its progress\n"
         "on standard error. Failures go to standard error.\n");
  text += u'\n';
  text +=
      Tr("Exit status: 0 on success, 1 when the merge fails or a list cannot be read,\n"
         "2 on a usage error.");
  return text;
}

}  // namespace tarnwick
