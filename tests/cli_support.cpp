/*
 * Every run goes through RunWith: Run and RunIn only fill in a setup, and RunWith sets the working
 * folder and both capture files, starts the program and reads the captures back. The captures go
 * to capture_ rather than dir_, so Names sees no files of the harness.
 */
#include "tests/cli_support.h"

#include <utility>

#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/merge_program.h"

namespace tarnwick::test {

namespace fs = std::filesystem;

std::string WithoutCr(std::string text) {
  // Drops a CR anywhere, not only before an LF: "a\r\nb\rc" becomes "a\nbc".
  std::string plain;
  for (const char c : text) {
    if (c != '\r') plain += c;
  }
  return plain;
}

std::string NewFileMark() { return platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : ""; }

const std::string kStart =
    "\xE5\xBC\x80\xE5\xA7\x8B\xE5\x90\x88\xE5\xB9\xB6\xE6\x96\x87\xE6\x9C\xAC"
    "\xE6\x95\xB0\xE6\x8D\xAE...\n";
const std::string kSuccess = "\xE5\x90\x88\xE5\xB9\xB6\xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x9A";

Outcome CliFolder::Run(const std::vector<std::u16string>& args,
                       const std::optional<std::string>& stdinBytes) {
  ProgramSetup setup;
  // An empty string still makes an input file; only nullopt leaves setup.In unset.
  if (stdinBytes) {
    setup.In = capture_.Path() / "in.txt";
    WriteBytes(setup.In, *stdinBytes);
  }
  return RunWith(args, std::move(setup));
}

Outcome CliFolder::RunIn(const std::vector<std::pair<std::string, std::string>>& locale,
                         const std::vector<std::u16string>& args) {
  return RunWith(args, {.Locale = locale});
}

Outcome CliFolder::RunWith(const std::vector<std::u16string>& args, ProgramSetup setup) {
  // These three fields replace whatever the caller put in the setup.
  setup.WorkDir = dir_.Path();
  setup.Out = capture_.Path() / "out.txt";
  setup.Err = capture_.Path() / "err.txt";
  Outcome outcome;
  outcome.Status = RunMergeProgram(args, setup);
  outcome.Out = WithoutCr(ReadBytes(setup.Out));
  outcome.Err = WithoutCr(ReadBytes(setup.Err));
  return outcome;
}

std::string CliFolder::Full(std::string_view name) const {
  return EncodeUtf8(dir_.File(DecodeUtf8Lenient(name)));
}

std::vector<std::string> CliFolder::Names() const { return FolderNames(dir_.Path()); }

}  // namespace tarnwick::test
