/*
 * Builds the overflow error out of line, so AddChecked inlines just the addition and a call.
 */
#include "merge/config.h"

#include <string>

#include "base/failure.h"

namespace tarnwick {

void ThrowTotalOverflow(const TConfig& record) {
  // Section is a view, so it is copied into a string for the concatenation.
  throw OverflowError(u"The total of key \"" + record.Ident.Text() + u"\" in section \"" +
                      std::u16string(record.Section) + u"\" exceeds the 64-bit integer range");
}

}  // namespace tarnwick
