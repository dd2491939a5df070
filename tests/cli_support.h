// Runs the built tarnwick-merge as a program of its own, in a scratch folder,
// with its output captured, for the suites of the command-line front end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "tests/merge_program.h"
#include "tests/test_support.h"

namespace tarnwick::test {

struct Outcome {
  int Status = -1;
  std::string Out;  // line ends turned into "\n"
  std::string Err;
};

// The text without its CRs.
std::string WithoutCr(std::string text);

// The mark a new result file gets when the default code page is UTF-8.
std::string NewFileMark();

// The log's start line with its line end, and the success line's start (UTF-8).
extern const std::string kStart;
extern const std::string kSuccess;

// A folder to run tarnwick-merge in, with its output captured elsewhere.
class CliFolder : public testing::Test {
 protected:
  // Runs the program; standard input holds stdinBytes when given.
  Outcome Run(const std::vector<std::u16string>& args,
              const std::optional<std::string>& stdinBytes = std::nullopt);
  // Runs the program in a locale of its own (ProgramSetup::Locale).
  Outcome RunIn(const std::vector<std::pair<std::string, std::string>>& locale,
                const std::vector<std::u16string>& args);
  // Runs the program with the setup's other fields, in the folder, its output captured.
  Outcome RunWith(const std::vector<std::u16string>& args, ProgramSetup setup);

  // Names are UTF-8; a narrow path would be read in the ANSI code page on Windows.
  void Write(std::string_view name, std::string_view bytes) const {
    WriteBytes(dir_.Path() / DecodeUtf8Lenient(name), bytes);
  }
  std::string Read(std::string_view name) const {
    return ReadBytes(dir_.Path() / DecodeUtf8Lenient(name));
  }
  // The full path of a name in the folder, as the program prints it (UTF-8).
  std::string Full(std::string_view name) const;
  std::vector<std::string> Names() const;

  ScratchDir dir_;
  ScratchDir capture_;
};

}  // namespace tarnwick::test
