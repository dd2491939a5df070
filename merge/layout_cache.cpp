/*
 * Gives each section name one entry, tried first as the successor of the section counted before
 * and then through the name indexes. No entry is removed, so indices stay good, while a new name
 * may move the entries and end references to them. Held sums must reach their records before the
 * places go.
 */
#include "merge/layout_cache.h"

#include "document/name_match.h"
#include "merge/accumulation_table.h"

namespace tarnwick {

std::uint32_t LayoutCache::Named(const std::u16string& name) {
  const std::uint32_t prefix = SectionHashPrefix(name);
  const std::uint32_t found =
      byName_.Find(prefix, [&](std::uint32_t item) { return sections_[item].Name == name; });
  if (found != kNone) return found;
  const auto at = static_cast<std::uint32_t>(sections_.size());
  const std::uint32_t fold = folds_.FindOrAdd(NameHash(name), at, [&](std::uint32_t item) {
    return NamesMatch(sections_[item].Name, name);
  });
  RecentSection& added = sections_.emplace_back();
  headers_.emplace_back();
  added.Name = name;
  added.Prefix = prefix;
  // With "Abc" at entry 0, a later "ABC" gets entry 1 but Fold 0; a name that matches none before
  // it is its own fold.
  added.Fold = fold == kNone ? at : fold;
  byName_.Add(prefix, at);
  return at;
}

std::uint32_t LayoutCache::Following(std::uint32_t previous, const std::u16string& name) {
  std::uint32_t at = kNone;
  if (previous != kNone) {
    const std::uint32_t next = sections_[previous].Next;
    if (next != kNone && sections_[next].Name == name) at = next;
  }
  if (at == kNone) at = Named(name);
  // A wrong guess is replaced, so the latest order is the one tried next time.
  if (previous != kNone) sections_[previous].Next = at;
  return at;
}

void LayoutCache::FlushHeld() {
  for (RecentSection& recent : sections_) {
    // Bounded by Seen, which may be empty while Records is not.
    for (std::size_t place = 0; place < recent.Seen.size(); ++place) {
      AddHeld(recent.Seen[place], *recent.Records[place]);
    }
  }
}

void LayoutCache::ForgetPlaces() {
  for (RecentSection& recent : sections_) {
    recent.Records.clear();
    recent.Seen.clear();
  }
}

void LayoutCache::ForgetLayout() {
  // Clearing first would lose the sums still held in Seen.
  FlushHeld();
  ForgetPlaces();
  for (RecentSection& recent : sections_) recent.Next = kNone;
  for (HeaderBytes& header : headers_) header.Forget();
}

}  // namespace tarnwick
