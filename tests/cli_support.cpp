#include "tests/cli_support.h"

#include <algorithm>

#include "docs/unicode.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick::test {

namespace fs = std::filesystem;

std::string WithoutCr(std::string text) {
  std::string plain;
  for (const char c : text) {
    if (c != '\r') plain += c;
  }
  return plain;
}

#ifdef _WIN32
namespace {

// Quotes one argument for the command line of a Windows program.
std::wstring Quoted(const std::u16string& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const char16_t unit : arg) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(unit == u'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += static_cast<wchar_t>(unit);
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableFile(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE InheritableInput(const fs::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const std::vector<std::u16string>& args, const fs::path& workDir,
               const fs::path& out, const fs::path& err, const std::optional<fs::path>& in) {
  const fs::path program = fs::absolute(TARNWICK_MERGE_EXE);
  std::wstring commandLine = Quoted(program.u16string());
  for (const std::u16string& arg : args) commandLine += L" " + Quoted(arg);
  HANDLE outFile = InheritableFile(out);
  HANDLE errFile = InheritableFile(err);
  HANDLE inFile = in ? InheritableInput(*in) : INVALID_HANDLE_VALUE;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inFile;
  startup.hStdOutput = outFile;
  startup.hStdError = errFile;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, workDir.wstring().c_str(), &startup, &process);
  CloseHandle(outFile);
  CloseHandle(errFile);
  if (inFile != INVALID_HANDLE_VALUE) CloseHandle(inFile);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
#else
int RunProgram(const std::vector<std::u16string>& args, const fs::path& workDir,
               const fs::path& out, const fs::path& err, const std::optional<fs::path>& in) {
  const std::string program = fs::absolute(TARNWICK_MERGE_EXE).string();
  std::vector<std::string> argv{program};
  for (const std::u16string& arg : args) argv.push_back(ToUtf8(arg));
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int inFile = in ? open(in->c_str(), O_RDONLY) : open("/dev/null", O_RDONLY);
    if (outFile < 0 || errFile < 0 || inFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 ||
        dup2(inFile, 0) < 0 || chdir(workDir.c_str()) != 0) {
      _exit(127);
    }
    execv(program.c_str(), pointers.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif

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

std::string CliFolder::Full(std::string_view name) const {
  return ToUtf8(dir_.File(FromUtf8(name)));
}

std::vector<std::string> CliFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarnwick::test
