// Where the forward count stands in the layout cache (merge/README.md): the
// section being read, how many of its lines have been counted, and, while no
// lookup waits and the count goes on, the places from its next line on. The
// cursor path counts a line at its place when the place's record holds the
// line's key, without reading the section or its lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "merge/config.h"
#include "merge/layout_cache.h"

namespace tarnwick {

struct Cursor {
  std::uint32_t Section = LayoutCache::kNone;
  std::size_t Counted = 0;  // of the section's lines, queued ones included
  RecentSection* Recent = nullptr;
  // The place of the section's next line and the end of its places; equal
  // while the cursor is set aside. A list's growth moves the places, so
  // every step that may grow it aims the cursor again.
  TConfig** Next = nullptr;
  TConfig** End = nullptr;

  [[gnu::always_inline]] bool AtPlace() const { return Next != End; }
  // The places left from Next on.
  [[gnu::always_inline]] std::size_t PlacesLeft() const {
    return static_cast<std::size_t>(End - Next);
  }

  void SetAside() {
    Next = nullptr;
    End = nullptr;
  }
  // Points at the place of the section's next line in its entry.
  [[gnu::always_inline]] void Aim(RecentSection& recent) {
    Recent = &recent;
    std::vector<TConfig*>& places = recent.Records;
    Next = places.data() + std::min(Counted, places.size());
    End = places.data() + places.size();
  }
  // Starts reading the section of this entry, from its first place.
  [[gnu::always_inline]] void Enter(std::uint32_t at, RecentSection& recent) {
    Section = at;
    Counted = 0;
    Aim(recent);
  }
  // Moves past lines counted at the cursor.
  [[gnu::always_inline]] void Pass(std::size_t lines) {
    Next += lines;
    Counted += lines;
  }
};

}  // namespace tarnwick
