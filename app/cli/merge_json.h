// The command line's JSON document after a merge, for scripts. The schema is
// in the README ("JSON output").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/explain.h"
#include "app/cli/merge_record.h"

namespace tarnwick {

struct JsonParts {
  bool DryRun = false;                   // "saved" is false and "changes" and "unchanged" are added
  bool Report = false;                   // "report" is added
  const Explanation* Explain = nullptr;  // "explain" is added when not null
};

// The document: the result path, whether it was saved, the totals in write
// order, and the parts asked for.
std::u16string MergeJson(const MergeRecord& record, std::u16string_view outputPath,
                         const JsonParts& parts);

// The name a reason has in the document ("bare-line", "missing", ...).
std::u16string_view JsonReasonName(ReportReason reason);

}  // namespace tarnwick
