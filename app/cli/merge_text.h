// The command line's text after a merge: what a dry run would change, and the
// report of what did not count. Each text is whole lines, each ended by "\n".
#pragma once

#include <string>
#include <string_view>

#include "app/cli/merge_record.h"

namespace tarnwick {

// A heading naming the result file, each total the run would change ("[S] k:
// old -> new", "new" for none), in write order, then the count left unchanged.
// A total changes its entry unless the old value is its very decimal text.
std::u16string DryRunText(const MergeRecord& record, std::u16string_view outputPath);

// Every file with something to report, in list order, with its lines, then
// the records summed into one entry; one line when there is nothing.
std::u16string ReportText(const MergeRecord& record);

// "[S] k", as the dry run and the report name an entry.
std::u16string EntryText(std::u16string_view section, std::u16string_view ident);

// True when writing total over oldValue changes the entry.
bool ChangesEntry(const WrittenTotal& written);

}  // namespace tarnwick
