// The fallback of the count (merge/README.md): a file the forward count
// cannot count within its budget (merge/budget.h), and every file after it,
// is parsed into lists, and the lists are counted from the last section to
// the first and each one's lines from the last to the first, as the merge's
// order has it, each sum checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/line_parser.h"
#include "document/name_index.h"
#include "document/name_match.h"
#include "merge/budget.h"
#include "merge/counting_sink.h"
#include "merge/lookup_queue.h"
#include "merge/merge_observer.h"

namespace tarnwick {

// The replay of one file: every line that counts is listed first, with its
// section, then the sections are counted from the last to the first and each
// one's lines from the last to the first, as the merge's order has it.
class BackwardReplay {
 public:
  // Replays a file after taking back the first `added` lines that a stopped
  // forward count added; tells the observer (when not null) what it meets.
  template <typename Unit, typename Decode>
  void Count(std::basic_string_view<Unit> text, const Decode& decode, std::size_t fileIndex,
             MergeObserver* observer, std::size_t added, const CountTargets& targets,
             LookupQueue& queue, Budget& budget);

  // A section of the file, in file order.
  struct Section {
    std::u16string Name;      // as its first header gives it
    std::uint32_t FirstLine;  // the number of lines listed before it
    std::uint32_t HeaderLine;
  };
  // A line that holds exactly one "=": where its key name stands in the
  // file's text, and its value (0 when that does not convert).
  struct CountedLine {
    std::uint32_t IdentStart;
    std::uint32_t IdentLength;
    std::int64_t Value;
  };

 private:
  template <typename Unit, typename Decode>
  void TakeBack(const Unit* text, const Decode& decode, std::size_t added,
                const CountTargets& targets) const;
  template <typename Unit, typename Decode>
  void Replay(const Unit* text, const Decode& decode, const CountTargets& targets,
              LookupQueue& queue, Budget& budget) const;

  // The parser's Out (merge/counting_sink.h): keeps the file's sections and
  // the lines that count.
  template <typename Unit>
  struct ListLines;

  std::vector<Section> sections_;
  std::vector<CountedLine> lines_;
  NameIndex sectionNames_;
};

template <typename Unit>
struct BackwardReplay::ListLines {
  const Unit* Text;
  BackwardReplay& Lists;
  std::uint32_t Current = NameIndex::kNone;

  template <typename Decode>
  bool OpenSection(std::basic_string_view<Unit> name, std::uint32_t line, const Decode& decode) {
    std::vector<Section>& sections = Lists.sections_;
    // Made in its place, and taken back in the rare case that it repeats one.
    const auto item = static_cast<std::uint32_t>(sections.size());
    Section& section = sections.emplace_back();
    section.Name = decode(name);
    const std::uint32_t found = Lists.sectionNames_.FindOrAdd(
        NameHash(section.Name), item,
        [&](std::uint32_t at) { return NamesMatch(sections[at].Name, section.Name); });
    if (found != NameIndex::kNone) {
      sections.pop_back();
      Current = found;
      return true;
    }
    section.FirstLine = static_cast<std::uint32_t>(Lists.lines_.size());
    section.HeaderLine = line;
    Current = item;
    return false;
  }
  void NameSection(LineNote& note) const {
    if (Current == NameIndex::kNone) return;
    note.Section = Lists.sections_[Current].Name;
    note.FirstHeaderLine = Lists.sections_[Current].HeaderLine;
  }
  template <typename Decode>
  void TakeLine(std::basic_string_view<Unit> name, std::int64_t value,
                const Decode& /*decode*/) const {
    Lists.lines_.push_back({static_cast<std::uint32_t>(name.data() - Text),
                            static_cast<std::uint32_t>(name.size()), value});
  }
};

template <typename Unit, typename Decode>
void BackwardReplay::Count(std::basic_string_view<Unit> text, const Decode& decode,
                           std::size_t fileIndex, MergeObserver* observer, std::size_t added,
                           const CountTargets& targets, LookupQueue& queue, Budget& budget) {
  sections_.clear();
  lines_.clear();
  sectionNames_.Clear();
  ListLines<Unit> lists{text.data(), *this};
  CountingSink<Unit, Decode, ListLines<Unit>> sink{text.data() + text.size(), decode, observer,
                                                   fileIndex, lists};
  ParseSectionValueText(text, sink);
  TakeBack(text.data(), decode, added, targets);
  Replay(text.data(), decode, targets, queue, budget);
}

template <typename Unit, typename Decode>
void BackwardReplay::TakeBack(const Unit* text, const Decode& decode, std::size_t added,
                              const CountTargets& targets) const {
  // Within the budget, so no difference leaves 64 bits. A line whose record
  // is gone counted into a record of this file, forgotten already.
  std::size_t s = 0;
  for (std::size_t i = 0; i < added; ++i) {
    while (s + 1 < sections_.size() && sections_[s + 1].FirstLine <= i) ++s;
    const CountedLine& line = lines_[i];
    const std::u16string ident =
        decode(std::basic_string_view<Unit>(text + line.IdentStart, line.IdentLength));
    TConfig* record = nullptr;
    if (targets.Table.TryGetValue(sections_[s].Name, ident, record)) record->Value -= line.Value;
  }
}

template <typename Unit, typename Decode>
void BackwardReplay::Replay(const Unit* text, const Decode& decode, const CountTargets& targets,
                            LookupQueue& queue, Budget& budget) const {
  std::uint32_t previous = LayoutCache::kNone;
  for (std::size_t s = sections_.size(); s-- > 0;) {
    const Section& section = sections_[s];
    const std::size_t first = section.FirstLine;
    const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1].FirstLine : lines_.size();
    previous = targets.Layout.Following(previous, section.Name);
    RecentSection& recent = targets.Layout[previous];
    // In chunks, so that the queue stays small whatever the section's length.
    std::size_t replayed = 0;
    for (std::size_t chunkEnd = end; chunkEnd > first;) {
      const std::size_t chunkStart =
          chunkEnd - first > LookupQueue::kChunk ? chunkEnd - LookupQueue::kChunk : first;
      queue.Clear();
      for (std::size_t i = chunkEnd; i-- > chunkStart;) {
        const CountedLine& line = lines_[i];
        queue.Add(std::basic_string_view<Unit>(text + line.IdentStart, line.IdentLength),
                  line.Value, decode);
      }
      queue.Count<false>(recent, replayed, 0, targets, budget);
      replayed += queue.Size();
      chunkEnd = chunkStart;
    }
  }
}

}  // namespace tarnwick
