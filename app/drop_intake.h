// One drop, as plain values: the dropped paths in the shell's order, the
// current directory and a sink for log lines. Every front end drives it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_observer.h"

namespace tarnwick {

using LineSink = std::function<void(const std::u16string& line)>;

// The rules of one kind of system for paths.
struct PathRules {
  char16_t Separator;              // joins the directory and "ok.txt"
  std::u16string_view Delimiters;  // end an extension scan besides "."
};

// Windows: "\\" joins, "\\" and ":" end the scan. POSIX: "/" both.
PathRules WindowsPathRules();
PathRules PosixPathRules();
// The rules of the system the program runs on.
PathRules NativePathRules();

// The text from the last full stop to the end of path, or empty when a
// delimiter follows that full stop or there is none.
std::u16string_view ExtensionOf(std::u16string_view path, const PathRules& rules);

// Equal length and equal code units once a to z are turned into A to Z.
bool SameTextAsciiCase(std::u16string_view a, std::u16string_view b);

// True when a dropped path is kept for the merge: its extension is ".txt" in
// any ASCII letter case.
bool IsAcceptedPath(std::u16string_view path, const PathRules& rules);

// The file list of a drop: its accepted paths in drop order, duplicates kept.
std::vector<std::u16string> FileListOf(const std::vector<std::u16string>& droppedPaths,
                                       const PathRules& rules);

// The current directory joined with "ok.txt" by plain concatenation.
std::u16string OutputPathFor(std::u16string_view currentDirectory, const PathRules& rules);

// Runs one drop: logs the start line, keeps and logs each ".txt" path, merges
// them into outputPath (also with none) and logs the success line. A failure
// passes on after the lines already logged; no success line is logged then.
// The merge holds the result file's lock (platform::FileSystem::LockResult),
// so an overlapping drop on the same result waits until this one has saved;
// after 30 seconds of waiting it fails with BusyError instead, leaving the
// result as it was.
void RunDrop(const std::vector<std::u16string>& droppedPaths, const std::u16string& outputPath,
             const PathRules& rules, const LineSink& appendLine);
// The same with the merge's options (an observer, a dry run).
void RunDrop(const std::vector<std::u16string>& droppedPaths, const std::u16string& outputPath,
             const PathRules& rules, const LineSink& appendLine, const MergeOptions& options);

// RunDrop into the output path formed from currentDirectory.
void DropIntake(const std::vector<std::u16string>& droppedPaths,
                const std::u16string& currentDirectory, const LineSink& appendLine);

}  // namespace tarnwick
