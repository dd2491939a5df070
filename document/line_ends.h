// Where lines end: CR LF, a lone CR and a lone LF each end one line. The one
// rule, in the three forms its readers need: over a unit and the one after it,
// and over the CR and LF masks of a block (document/block_masks.h), marking
// either the first or the last unit of each line break.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tarnwick {

// Whether a unit is a CR or an LF, either of which is part of a line break.
template <typename Unit>
constexpr bool IsBreakUnit(Unit unit) {
  return unit == Unit('\r') || unit == Unit('\n');
}

// Whether two units are a CR LF, which ends one line.
template <typename Unit>
constexpr bool IsCrLf(Unit unit, Unit next) {
  return unit == Unit('\r') && next == Unit('\n');
}

// Whether a unit ends its line break, so that the next line starts after it:
// an LF, or a CR that no LF follows. next is the unit after it; at the end of
// the text, any unit but LF.
template <typename Unit>
constexpr bool EndsBreak(Unit unit, Unit next) {
  return unit == Unit('\n') || (unit == Unit('\r') && next != Unit('\n'));
}

// The first unit of every line break in a block: every CR, and every LF that
// no CR comes before. crBefore tells whether the unit before the block is a CR.
constexpr std::uint64_t BreakStarts(std::uint64_t returns, std::uint64_t feeds, bool crBefore) {
  return returns | (feeds & ~((returns << 1) | static_cast<std::uint64_t>(crBefore)));
}

// The last unit of every line break in a block: every LF, and every CR that no
// LF follows. lfAfter tells whether the unit after the block is an LF.
constexpr std::uint64_t BreakLasts(std::uint64_t returns, std::uint64_t feeds, bool lfAfter) {
  return feeds | (returns & ~((feeds >> 1) | (static_cast<std::uint64_t>(lfAfter) << 63)));
}

}  // namespace tarnwick
