#include "tests/cli_support.h"

#include "base/unicode.h"
#include "platform/platform.h"
#include "tests/merge_program.h"

namespace tarnwick::test {

namespace fs = std::filesystem;

std::string WithoutCr(std::string text) {
  std::string plain;
  for (const char c : text) {
    if (c != '\r') plain += c;
  }
  return plain;
}

int RunProgram(const std::vector<std::u16string>& args, const fs::path& workDir,
               const fs::path& out, const fs::path& err, const std::optional<fs::path>& in) {
  return RunMergeProgram(
      args, {.WorkDir = workDir, .Out = out, .Err = err, .In = in.value_or(fs::path())});
}

std::string NewFileMark() { return platform::DefaultCodePageIsUtf8() ? "\xEF\xBB\xBF" : ""; }

const std::string kStart =
    "\xE5\xBC\x80\xE5\xA7\x8B\xE5\x90\x88\xE5\xB9\xB6\xE6\x96\x87\xE6\x9C\xAC"
    "\xE6\x95\xB0\xE6\x8D\xAE...\n";
const std::string kSuccess = "\xE5\x90\x88\xE5\xB9\xB6\xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x9A";

Outcome CliFolder::Run(const std::vector<std::u16string>& args,
                       const std::optional<std::string>& stdinBytes) {
  const fs::path out = capture_.Path() / "out.txt";
  const fs::path err = capture_.Path() / "err.txt";
  std::optional<fs::path> in;
  if (stdinBytes) {
    in = capture_.Path() / "in.txt";
    WriteBytes(*in, *stdinBytes);
  }
  Outcome outcome;
  outcome.Status = RunProgram(args, dir_.Path(), out, err, in);
  outcome.Out = WithoutCr(ReadBytes(out));
  outcome.Err = WithoutCr(ReadBytes(err));
  return outcome;
}

Outcome CliFolder::RunIn(const std::vector<std::pair<std::string, std::string>>& locale,
                         const std::vector<std::u16string>& args) {
  const fs::path out = capture_.Path() / "out.txt";
  const fs::path err = capture_.Path() / "err.txt";
  Outcome outcome;
  outcome.Status =
      RunMergeProgram(args, {.WorkDir = dir_.Path(), .Out = out, .Err = err, .Locale = locale});
  outcome.Out = WithoutCr(ReadBytes(out));
  outcome.Err = WithoutCr(ReadBytes(err));
  return outcome;
}

std::string CliFolder::Full(std::string_view name) const {
  return EncodeUtf8(dir_.File(DecodeUtf8Lenient(name)));
}

std::vector<std::string> CliFolder::Names() const { return FolderNames(dir_.Path()); }

}  // namespace tarnwick::test
