// tarnwick-merge: one drop from the command line, for scripts and for testing
// the whole road without a window.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/drop_intake.h"
#include "docs/failure.h"
#include "docs/unicode.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick {
namespace {

constexpr std::u16string_view kUsage = u"usage: tarnwick-merge [-o OUTPUT] FILE...";
constexpr std::u16string_view kHelp =
    u"Sums the integer values of every section and key over the given \".txt\" files\n"
    u"and writes the totals into ok.txt in the current directory, keeping what it held.\n"
    u"\n"
    u"  -o OUTPUT   write the totals into OUTPUT instead\n"
    u"  --help      show this help and exit\n"
    u"  --version   show the version and exit\n"
    u"  --          end the options: every later argument is a file\n"
    u"\n"
    u"Exit status: 0 on success, 1 when the merge fails, 2 on a usage error.";
constexpr std::u16string_view kVersion = u"tarnwick-merge 1.0.0";

constexpr int kSuccess = 0;
constexpr int kMergeFailed = 1;
constexpr int kUsageError = 2;

enum class Stream { Out, Err };

#ifdef _WIN32
// Writes one line: through the console as UTF-16 when the stream is one, else as UTF-8.
void WriteLine(Stream stream, std::u16string_view text) {
  std::FILE* file = stream == Stream::Out ? stdout : stderr;
  const HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    std::wstring wide(text.begin(), text.end());
    wide += L"\r\n";
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = ToUtf8(text) + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
}
#else
// Writes one line as UTF-8.
void WriteLine(Stream stream, std::u16string_view text) {
  std::FILE* file = stream == Stream::Out ? stdout : stderr;
  const std::string bytes = ToUtf8(text) + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
}
#endif

struct Options {
  bool Help = false;
  bool Version = false;
  std::optional<std::u16string> Output;
  std::vector<std::u16string> Files;
};

// Reports a usage error and gives its exit status.
int UsageError(std::u16string_view problem) {
  WriteLine(Stream::Err, u"tarnwick-merge: " + std::u16string(problem));
  WriteLine(Stream::Err, kUsage);
  return kUsageError;
}

// Parses the arguments after the program name; a usage error gives its message.
std::optional<std::u16string> ParseOptions(const std::vector<std::u16string>& args,
                                           Options& options) {
  bool optionsEnded = false;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::u16string& arg = args[index];
    if (optionsEnded || arg.size() < 2 || arg[0] != u'-') {
      options.Files.push_back(arg);
    } else if (arg == u"--") {
      optionsEnded = true;
    } else if (arg == u"--help") {
      options.Help = true;
    } else if (arg == u"--version") {
      options.Version = true;
    } else if (arg.starts_with(u"-o")) {
      options.Output = arg.size() > 2            ? arg.substr(2)
                       : index + 1 < args.size() ? args[++index]
                                                 : u"";
      if (options.Output->empty()) return u"option -o needs a file name";
    } else {
      return u"unknown option \"" + arg + u"\"";
    }
  }
  if (!options.Help && !options.Version && options.Files.empty()) return u"no file given";
  return std::nullopt;
}

// Runs one drop of the given files and prints its log lines.
int Merge(const Options& options) {
  std::vector<std::u16string> paths;
  paths.reserve(options.Files.size());
  for (const std::u16string& file : options.Files) paths.push_back(platform::FullPath(file));
  const LineSink print = [](const std::u16string& line) { WriteLine(Stream::Out, line); };
  try {
    if (options.Output) {
      RunDrop(paths, platform::FullPath(*options.Output), NativePathRules(), print);
    } else {
      DropIntake(paths, platform::CurrentDirectory(), print);
    }
  } catch (const Failure& failure) {
    WriteLine(Stream::Err, failure.Message());
    return kMergeFailed;
  } catch (const std::bad_alloc&) {
    WriteLine(Stream::Err, u"Out of memory");
    return kMergeFailed;
  } catch (const std::exception& error) {
    WriteLine(Stream::Err, FromUtf8(error.what()));
    return kMergeFailed;
  }
  return kSuccess;
}

int Run(const std::vector<std::u16string>& args) {
  Options options;
  if (const auto problem = ParseOptions(args, options)) return UsageError(*problem);
  if (options.Help) {
    WriteLine(Stream::Out, kUsage);
    WriteLine(Stream::Out, kHelp);
    return kSuccess;
  }
  if (options.Version) {
    WriteLine(Stream::Out, kVersion);
    return kSuccess;
  }
  return Merge(options);
}

}  // namespace
}  // namespace tarnwick

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  for (int index = 1; index < argc; ++index) {
    const std::wstring_view arg(argv[index]);
    args.emplace_back(arg.begin(), arg.end());
  }
  return tarnwick::Run(args);
}
#else
int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int index = 1; index < argc; ++index) {
    args.push_back(tarnwick::platform::PathFromNativeBytes(argv[index]));
  }
  return tarnwick::Run(args);
}
#endif
