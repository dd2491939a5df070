// The merge as it read its inputs through section-value documents, kept as
// the model that the streaming count must match byte for byte, and a run of
// both over the same files. Shared by the merge suite and the merge fuzz target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::test {

// Reads every listed file as a document (sections, then lines, from last to
// first), sums each line with exactly one "=" per exact (section, key) pair,
// joins the pairs that land on one result entry under the first in the
// table's walk, and writes the totals into the result document, which it saves.
void MergeThroughDocuments(const std::vector<std::u16string>& fileList,
                           const std::u16string& outputPath);

// What a merge left behind.
struct MergeOutcome {
  std::string FailureKind;  // the failure's class, empty on success
  std::u16string Message;
  std::optional<std::string> Result;   // the result file's bytes, none when absent
  std::vector<std::u16string> Folder;  // the names in the result file's folder, sorted

  bool operator==(const MergeOutcome&) const = default;
};

// Readable form of an outcome, for failure messages.
std::string Show(const MergeOutcome& outcome);
// Bytes with every byte outside printable ASCII, and the backslash, as \xNN.
std::string Escaped(std::string_view bytes);

// Runs MergeThroughDocuments, puts the result file back as it was, then runs
// MergeFiles: the document-based outcome first, the streaming one second.
std::pair<MergeOutcome, MergeOutcome> MergeBothWays(const std::vector<std::u16string>& fileList,
                                                    const std::u16string& outputPath);

}  // namespace tarnwick::test
