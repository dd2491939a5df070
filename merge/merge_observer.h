// What a merge meets on its way that a user may want explained or watched:
// lines that did not count the way their text suggests, listed files that added
// nothing, records summed into one result entry, each total as it is written,
// and each file as it is read. A merge without an observer pays nothing for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/section_value_document.h"
#include "merge/config.h"

namespace tarnwick {

enum class LineNoteKind {
  ValueNotRead,         // one "=", but the value is no integer the read accepts: counts 0
  SeveralEquals,        // more than one "=": skipped
  BareLine,             // no "=": skipped
  BeforeFirstHeader,    // a line before the first header: ignored
  RepeatedHeader,       // a header that repeats an earlier section of the same file
  UnderRepeatedHeader,  // a line under such a header: ignored
};

// One noteworthy line of an input. The views live only for the call.
struct LineNote {
  LineNoteKind Kind;
  std::uint32_t Line;  // 1-based: CR LF, a lone CR and a lone LF each end one line
  // The trimmed line; for ValueNotRead the value as stored (after the "=").
  std::u16string_view Text;
  // The section the line belongs to (empty before the first header); for the
  // two repeated-header kinds, the earlier section's name as first written.
  std::u16string_view Section;
  std::u16string_view Ident;      // ValueNotRead: the key name
  std::uint32_t FirstHeaderLine;  // the two repeated-header kinds: the line of the first header
};

enum class ListedFileKind { File, Missing, Directory, Other };

class MergeObserver {
 public:
  MergeObserver() = default;
  MergeObserver(const MergeObserver&) = delete;
  MergeObserver& operator=(const MergeObserver&) = delete;
  virtual ~MergeObserver() = default;

  // A listed file is about to be read; index is its place in the file list.
  // Files that are missing or folders add nothing and are not read.
  virtual void FileStarted(std::size_t /*index*/, const std::u16string& /*path*/,
                           ListedFileKind /*kind*/) {}
  // A listed file has been read and counted; bytes is its size on disk.
  virtual void FileDone(std::size_t /*index*/, std::uint64_t /*bytes*/) {}
  // A line of the file being read that did not count as its text suggests.
  virtual void LineNoted(std::size_t /*index*/, const LineNote& /*note*/) {}
  // joined lands on the same result entry as into (their names match without
  // regard to letter case) and its total is summed into into's; into comes first in write order.
  virtual void RecordsJoined(const TConfig& /*into*/, const TConfig& /*joined*/) {}
  // A total is written (or, without saving, would be): section and ident name
  // the record, saved the entry as the saved result names it (an existing
  // entry's own names, else the record's); oldValue is the value the result
  // file held for the entry, null when it held no value entry of that name.
  // Called in write order, after every input has been read.
  virtual void TotalWritten(std::u16string_view /*section*/, std::u16string_view /*ident*/,
                            const StoredNames& /*saved*/, const std::u16string* /*oldValue*/,
                            std::int64_t /*total*/) {}
  // False for an observer that ignores TotalWritten, which spares the merge
  // looking up each entry's old value and names.
  virtual bool WantsTotals() const { return true; }
};

struct MergeOptions {
  MergeObserver* Observer = nullptr;
  // False for a dry run: the whole merge runs, the result file included as
  // the starting point, the save is asked whether it could take place, and
  // nothing is written.
  bool Save = true;
};

}  // namespace tarnwick
