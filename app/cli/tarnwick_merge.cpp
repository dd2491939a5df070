// tarnwick-merge: one drop from the command line, for scripts and for testing
// the whole road without a window.
#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/console.h"
#include "app/cli/explain.h"
#include "app/cli/failed_load.h"
#include "app/cli/help_text.h"
#include "app/cli/merge_json.h"
#include "app/cli/merge_record.h"
#include "app/cli/merge_text.h"
#include "app/cli/messages.h"
#include "app/cli/observer_fan_out.h"
#include "app/cli/path_list.h"
#include "app/cli/progress_line.h"
#include "app/drop_intake.h"
#include "app/failure_text.h"
#include "base/failure.h"
#include "platform/platform.h"

namespace tarnwick {
namespace {

// TARNWICK_VERSION is the project's version, given by the build.
constexpr std::u16string_view kVersion = u"tarnwick-merge " TARNWICK_VERSION;
constexpr std::u16string_view kStandardInput = u"-";

constexpr int kSuccess = 0;
constexpr int kMergeFailed = 1;
constexpr int kUsageError = 2;

struct Options {
  bool Help = false;
  bool Version = false;
  bool DryRun = false;
  bool Report = false;
  bool Json = false;
  bool Quiet = false;
  std::optional<std::u16string> Output;
  std::vector<std::u16string> Files;
  std::vector<std::u16string> Lists;    // --files-from, in order
  std::vector<std::u16string> Explain;  // --explain, in order
};

// Reports a usage error and gives its exit status.
int UsageError(std::u16string_view problem) {
  WriteLine(Stream::Err, u"tarnwick-merge: " + std::u16string(problem));
  WriteLine(Stream::Err, UsageText());
  return kUsageError;
}

// The value of an option given as "--name=value", "--name value" (or, for a
// short one, "-nvalue" and "-n value"); empty when there is none.
std::u16string ValueOf(const std::vector<std::u16string>& args, std::size_t& index,
                       std::u16string_view name) {
  const std::u16string& arg = args[index];
  if (arg.size() > name.size()) {
    return arg.substr(name.size() + (arg[name.size()] == u'=' && name.size() > 2 ? 1 : 0));
  }
  return index + 1 < args.size() ? args[++index] : u"";
}

// True when arg is the option name, alone or with a value joined to it.
bool IsOption(std::u16string_view arg, std::u16string_view name) {
  if (!arg.starts_with(name)) return false;
  return arg.size() == name.size() || name.size() == 2 || arg[name.size()] == u'=';
}

// The options that take no value, each setting one flag.
struct Switch {
  std::u16string_view Name;
  bool Options::*Flag;
};
constexpr std::array<Switch, 7> kSwitches = {{{u"--help", &Options::Help},
                                              {u"-h", &Options::Help},
                                              {u"--version", &Options::Version},
                                              {u"--dry-run", &Options::DryRun},
                                              {u"--report", &Options::Report},
                                              {u"--quiet", &Options::Quiet},
                                              {u"-q", &Options::Quiet}}};

// Sets the flag an argument names; false when it names none.
bool SetSwitch(const std::u16string& arg, Options& options) {
  const auto* const found = std::ranges::find(kSwitches, std::u16string_view(arg), &Switch::Name);
  if (found == kSwitches.end()) return false;
  options.*found->Flag = true;
  return true;
}

// Takes the value of -o or --output; a missing one gives the usage error's message.
std::optional<std::u16string> TakeOutput(const std::vector<std::u16string>& args,
                                         std::size_t& index, Options& options) {
  const std::u16string_view name = args[index].starts_with(u"--") ? u"--output" : u"-o";
  options.Output = ValueOf(args, index, name);
  if (!options.Output->empty()) return std::nullopt;
  return Format(Tr("option %s needs a file name"), {name});
}

// Takes the value of --explain; one that is no "[SECTION] KEY" gives the usage error's message.
std::optional<std::u16string> TakeExplain(const std::vector<std::u16string>& args,
                                          std::size_t& index, Options& options) {
  options.Explain.push_back(ValueOf(args, index, u"--explain"));
  if (!EntrySplits(options.Explain.back()).empty()) return std::nullopt;
  return Tr(R"(option --explain needs an entry written as "[SECTION] KEY")");
}

// Takes the value of --format: "json" or "text", else the usage error's message.
std::optional<std::u16string> TakeFormat(const std::vector<std::u16string>& args,
                                         std::size_t& index, Options& options) {
  const std::u16string format = ValueOf(args, index, u"--format");
  if (format != u"json" && format != u"text")
    return Tr(R"(option --format needs "json" or "text")");
  options.Json = format == u"json";
  return std::nullopt;
}

// Takes the value of --files-from; a missing one gives the usage error's message.
std::optional<std::u16string> TakeList(const std::vector<std::u16string>& args, std::size_t& index,
                                       Options& options) {
  options.Lists.push_back(ValueOf(args, index, u"--files-from"));
  if (!options.Lists.back().empty()) return std::nullopt;
  return Format(Tr("option %s needs a file name"), {u"--files-from"});
}

// The options that take a value, each with the step that takes it.
struct Valued {
  std::u16string_view Name;
  std::optional<std::u16string> (*Take)(const std::vector<std::u16string>& args, std::size_t& index,
                                        Options& options);
};
constexpr std::array<Valued, 5> kValued = {{{u"--format", TakeFormat},
                                            {u"--files-from", TakeList},
                                            {u"--explain", TakeExplain},
                                            {u"-o", TakeOutput},
                                            {u"--output", TakeOutput}}};

// Parses the arguments after the program name; a usage error gives its message.
std::optional<std::u16string> ParseOptions(const std::vector<std::u16string>& args,
                                           Options& options) {
  bool optionsEnded = false;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::u16string& arg = args[index];
    if (optionsEnded || arg.size() < 2 || arg[0] != u'-') {
      options.Files.push_back(arg);
      continue;
    }
    if (arg == u"--") {
      optionsEnded = true;
      continue;
    }
    if (SetSwitch(arg, options)) continue;
    const auto* const valued = std::ranges::find_if(
        kValued, [&](const Valued& option) { return IsOption(arg, option.Name); });
    if (valued == kValued.end()) return Format(Tr("unknown option \"%s\""), {arg});
    if (auto problem = valued->Take(args, index, options)) return problem;
  }
  if (!options.Help && !options.Version && options.Files.empty() && options.Lists.empty()) {
    return Tr("no file given");
  }
  return std::nullopt;
}

// The paths of one --files-from list; throws Failure when it cannot be read.
std::vector<std::u16string> ListedPaths(const std::u16string& list) {
  std::string bytes;
  const std::u16string name =
      list == kStandardInput ? u"(standard input)" : platform::FullPath(list);
  if (list == kStandardInput) {
    if (const auto error = ReadStandardInput(bytes)) ThrowUnreadableList(name, error);
  } else {
    bytes = ReadListFile(name);
  }
  return PathsFromList(bytes, name);
}

// The full paths to drop: the command line's, then each list's in turn.
std::vector<std::u16string> DroppedPaths(const Options& options) {
  std::vector<std::u16string> paths;
  paths.reserve(options.Files.size());
  for (const std::u16string& file : options.Files) paths.push_back(platform::FullPath(file));
  for (const std::u16string& list : options.Lists) {
    for (const std::u16string& path : ListedPaths(list)) {
      paths.push_back(platform::FullPath(path));
    }
  }
  return paths;
}

// Runs a step and gives its failure, if it fails.
template <typename Step>
std::exception_ptr FailureOf(const Step& step) {
  try {
    step();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Prints a failure on standard error: the text the windows' error boxes show,
// then the failed load's file and place when known; or all of it as one JSON
// document.
int Failed(const Options& options, const std::exception_ptr& failure,
           const std::optional<FailedLoad>& load) {
  const std::u16string message = FailureText(failure);
  if (options.Json) {
    WriteText(Stream::Err, FailureJson(message, load));
    return kMergeFailed;
  }
  WriteLine(Stream::Err, message);
  if (load) WriteLine(Stream::Err, FailedLoadText(*load));
  return kMergeFailed;
}

// What the run prints after its log lines.
void PrintOutcome(const Options& options, const MergeRecord& record,
                  const std::optional<ExplainRecorder>& explain, const std::u16string& outputPath) {
  std::optional<Explanation> explained;
  if (explain) explained = explain->Explained();
  if (options.Json) {
    WriteText(Stream::Out,
              MergeJson(record, outputPath,
                        {options.DryRun, options.Report, explained ? &*explained : nullptr}));
    return;
  }
  if (options.DryRun) WriteText(Stream::Out, DryRunText(record, outputPath));
  if (options.Report) WriteText(Stream::Out, ReportText(record));
  if (explained) WriteText(Stream::Out, ExplainText(*explained, options.DryRun));
}

// Runs one drop of the given files and prints its log lines, then what was asked for.
int Merge(const Options& options) {
  std::vector<std::u16string> paths;
  if (const auto failure = FailureOf([&] { paths = DroppedPaths(options); })) {
    return Failed(options, failure, std::nullopt);
  }
  const PathRules rules = NativePathRules();
  const std::u16string outputPath = options.Output
                                        ? platform::FullPath(*options.Output)
                                        : OutputPathFor(platform::CurrentDirectory(), rules);

  ObserverFanOut observers;
  ReadingFile reading;
  observers.Add(reading);
  std::optional<ProgressLine> progress;
  if (!options.Quiet && IsTerminal(Stream::Err)) {
    const auto files = static_cast<std::size_t>(std::ranges::count_if(
        paths, [&rules](const std::u16string& path) { return IsAcceptedPath(path, rules); }));
    progress.emplace(files, ProgressLine::SteadySeconds,
                     [](std::u16string_view text) { WriteText(Stream::Err, text); });
    observers.Add(*progress);
  }
  // The text report prints no totals, so it keeps none.
  MergeRecorder recorder(options.DryRun || options.Json);
  if (options.DryRun || options.Report || options.Json) observers.Add(recorder);
  // Only a run that asks for an explanation reads its files twice.
  std::optional<ExplainRecorder> explain;
  if (!options.Explain.empty()) observers.Add(explain.emplace(options.Explain));
  const auto clearProgress = [&] {
    if (progress) progress->Clear();
  };

  const bool logs = !options.Quiet && !options.Json;
  const LineSink print = [&](const std::u16string& line) {
    clearProgress();
    if (logs) WriteLine(Stream::Out, line);
  };
  const MergeOptions mergeOptions{observers.Target(), !options.DryRun};
  const auto failure = FailureOf([&] { RunDrop(paths, outputPath, rules, print, mergeOptions); });
  clearProgress();
  if (failure) {
    // A dry run meets a save's failure only once every change is known, and
    // those changes are still worth seeing.
    if (options.DryRun && FailureIs<CreateError>(failure)) {
      PrintOutcome(options, recorder.Record(), explain, outputPath);
    }
    return Failed(options, failure, FailedLoadOf(failure, reading.Current(), outputPath));
  }
  PrintOutcome(options, recorder.Record(), explain, outputPath);
  return kSuccess;
}

int Run(const std::vector<std::u16string>& args) {
  OpenCatalog();
  Options options;
  if (const auto problem = ParseOptions(args, options)) return UsageError(*problem);
  if (options.Help) {
    WriteLine(Stream::Out, UsageText());
    WriteLine(Stream::Out, HelpText());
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
