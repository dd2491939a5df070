// The text of tarnwick-merge --help and of its usage line.
#pragma once

#include <string>

namespace tarnwick {

// The usage lines, without a line end after the last.
std::u16string UsageText();

// What --help prints after the usage lines: what the program does, every
// option of the option table with its help, and how it ends.
std::u16string HelpText();

}  // namespace tarnwick
