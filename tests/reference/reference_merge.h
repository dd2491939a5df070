// A plain model of the whole merge, written from the rules and not from the
// engine: it reads the listed files and the result file as they stand and
// says how a merge of them must end, failure or ok.txt byte for byte.
//
// The rules it follows: every listed file is read in list order (a missing
// file or a folder adds nothing), its sections from the last to the first and
// their entries from the last to the first; an entry with exactly one "="
// adds its own value to the record of its exact (section, key) pair. The
// records sit in an FNV-1a table whose slot order is the order of the walk
// that writes them. Records whose names match without regard to letter case
// land on one entry of the result, which gets the sum of their totals under
// the names of the first of them in the walk. The first failure decides the
// outcome: a file that does not decode, a total that leaves 64 bits (a
// record's own as its file is read, a joined one after every file), a result
// file that does not decode.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::reference {

// What a merge left behind, or must leave.
struct MergeOutcome {
  std::string FailureKind;  // the failure's class, empty on success
  std::u16string Message;
  std::optional<std::string> Result;   // the result file's bytes, none when absent
  std::vector<std::u16string> Folder;  // the names in the result file's folder, sorted

  bool operator==(const MergeOutcome&) const = default;
};

// A listed file as the merge meets it: its bytes, or none for a missing
// file or a folder.
using ListedBytes = std::optional<std::string>;

// The outcome of a merge of these inputs into a result file that holds
// result (none when absent), the Folder left empty.
MergeOutcome ReferenceMerge(const std::vector<ListedBytes>& listed,
                            const std::optional<std::string>& result);

// The outcome of merging the listed files, as they stand now, into
// outputPath: ReferenceMerge over their bytes, with the folder's names.
MergeOutcome ReferenceMergeOfFiles(const std::vector<std::u16string>& fileList,
                                   const std::u16string& outputPath);

// Readable form of an outcome, for failure messages.
std::string Show(const MergeOutcome& outcome);
// Bytes with every byte outside printable ASCII, and the backslash, as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace tarnwick::reference
