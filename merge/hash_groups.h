// The records of a merge that may land on one result entry are those that
// share an EntryHash. Letter-case variants are rare, so the records are
// grouped in one pass through a hash index rather than by a sort of them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

// The groups of two or more places in a list of hashes that hold one hash:
// each group's places in ascending order, the groups in ascending order of
// their hash. A hash that one place holds alone forms no group.
struct HashGroups {
  std::vector<std::uint32_t> Places;  // every group's places, one group after another
  std::vector<std::size_t> Ends;      // where each group's places end in Places
};

// The groups of hashes, which a merge's records index: fewer than 2^31
// records, as its table holds no more.
HashGroups GroupByHash(std::span<const std::uint64_t> hashes);

}  // namespace tarnwick
