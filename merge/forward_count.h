// The forward count (merge/README.md): a file goes through the parser once,
// and each line that counts is added as the parser reaches it, by the first
// way down this ladder that takes it:
//   1. the expected run (merge/expected_run.h): the lines the layout cache
//      expects are read without the parser's walk;
//   2. the cursor (merge/cursor.h): a line whose place's record holds its key;
//   3. a recent place: the same at the place after the queued lines, once
//      they are counted;
//   4. the lookup queue (merge/lookup_queue.h), the general path.
// Every line spends its value from the budget (merge/budget.h); the count
// stops at a line that does not fit. A file's new keys wait among the new
// records (merge/new_records.h) and enter the table at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/key_forms.h"
#include "document/key_text.h"
#include "document/line_parser.h"
#include "document/short_name.h"
#include "merge/accumulation_table.h"
#include "merge/budget.h"
#include "merge/counting_sink.h"
#include "merge/cursor.h"
#include "merge/fast_paths.h"
#include "merge/layout_cache.h"
#include "merge/lookup_queue.h"
#include "merge/merge_observer.h"
#include "merge/new_records.h"
#include "merge/records.h"

namespace tarnwick {

template <typename Unit>
struct ExpectedRun;

class ForwardCount {
 public:
  ForwardCount(TAccumulationTable& table, Records& records, const FastPaths& paths)
      : table_(table), records_(records), paths_(paths) {}

  // Counts a file, telling the observer (when not null) what it meets; false
  // when a line did not fit the budget, which is then Stopped there, with
  // what the lines before it added still in the records. The file's new
  // records wait for EnterNewRecords.
  template <typename Unit, typename Decode>
  bool Count(std::basic_string_view<Unit> text, const Decode& decode, std::size_t fileIndex,
             MergeObserver* observer);

  // Enters the file's new records into the table, once its text has gone.
  void EnterNewRecords() { newRecords_.EnterInto(table_); }
  // Forgets what a stopped file made: the records past the first
  // recordsBefore, and every place, which may refer to them.
  void ForgetStoppedFile(std::size_t recordsBefore);
  // Adds what the places hold into the records: after the last file, the
  // records hold every total.
  void FlushHeld() { layout_.FlushHeld(); }
  // Forgets the layout the files before left, as if none had been counted.
  void ForgetLayout() { layout_.ForgetLayout(); }

  Budget& CountBudget() { return budget_; }
  LookupQueue& Queue() { return queue_; }
  CountTargets Targets() { return {table_, records_, newRecords_, layout_}; }

  // The parser's Out (merge/counting_sink.h).
  template <typename Unit, typename Decode>
  bool OpenSection(std::basic_string_view<Unit> name, std::uint32_t line, const Decode& decode);
  template <typename Unit, typename Decode>
  [[gnu::always_inline]] inline void TakeLine(std::basic_string_view<Unit> ident,
                                              std::int64_t value, const Decode& decode);
  template <typename Unit, typename MakeMasks, typename Decode>
  [[gnu::always_inline]] std::size_t TakeLines(const LinesFrom<Unit, MakeMasks>& lines,
                                               std::uint32_t& number, const Decode& decode) {
    return ExpectedRun<Unit>::Take(*this, lines, number, decode);
  }
  void NameSection(LineNote& note) const;

 private:
  template <typename Unit>
  friend struct ExpectedRun;

  static constexpr std::uint32_t kNone = LayoutCache::kNone;

  // Whether the record at the cursor holds the line's key name, as far as a
  // test without a call tells (IsStoredName); false sends the line down the
  // slower paths, which tell for certain.
  template <typename Unit, typename Decode>
  [[gnu::always_inline]] inline bool CursorHolds(std::basic_string_view<Unit> ident,
                                                 const Decode& decode) const;
  // Every line that the cursor does not count: out of the parse loop, which
  // so stays small.
  template <typename Unit, typename Decode>
  [[gnu::noinline]] void TakeOtherLine(std::basic_string_view<Unit> ident, std::int64_t value,
                                       const Decode& decode);
  // Adds a value to the record of a place, fetching a later place's ahead.
  [[gnu::always_inline]] static void CountAtPlace(TConfig* const* place, TConfig* const* end,
                                                  std::int64_t value) {
    if (end - place > static_cast<std::ptrdiff_t>(kRecordsAhead))
      __builtin_prefetch(place[kRecordsAhead]);
    (*place)->Value += value;
  }
  // Counts the queued lines, then empties the queue.
  void CountQueued();
  // Points the cursor at the section's place for the next line, or sets it
  // aside while a lookup waits or the count has stopped.
  void AimCursor();
  // Makes the entry at the section being read, its header at line.
  void EnterSection(std::uint32_t at, std::uint32_t line);
  // The entry of the section the last file listed after the one being read,
  // when the header names it, or kNone: files that list their sections in
  // the same order neither decode nor hash their names again.
  template <typename Unit, typename Decode>
  std::uint32_t ExpectedSection(std::basic_string_view<Unit> name, const Decode& decode);
  // The section the last file listed after the one being read; kNone when
  // there is none.
  [[gnu::always_inline]] std::uint32_t NextListedSection() const {
    return cursor_.Section == kNone ? kNone : layout_[cursor_.Section].Next;
  }

  // The hot fields first, together.
  Cursor cursor_;
  const char* bytesEnd_ = nullptr;  // the end of the text read as bytes
  Budget budget_;
  std::uint32_t fileCounted_ = 0;  // lines of the file counted or queued so far
  std::uint32_t fileSerial_ = 0;   // counted up a file, from 1
  std::uint32_t fold_ = kNone;     // the fold of the section being read
  TAccumulationTable& table_;
  Records& records_;
  FastPaths paths_;
  LayoutCache layout_;
  NewRecords newRecords_;
  LookupQueue queue_;
};

namespace forward_detail {

// Whether a name of ASCII bytes is told from a stored key by the words of
// its bytes alone: it is read whole, and no longer than a key held in place.
[[gnu::always_inline]] inline bool ComparesAsWords(std::string_view name, const char* end) {
  return name.size() <= KeyText::kInlineBytes &&
         ShortKeyName::ReadsWhole(name.data(), name.size(), end);
}
[[gnu::always_inline]] inline bool IsShortStoredAscii(const KeyText& stored,
                                                      std::string_view name) {
  return stored.HoldsShort(ShortKeyName::Whole(name.data(), name.size()));
}

// Whether a short name of bytes not all ASCII is the stored name by the bytes
// its place kept (IsStoredName).
template <bool kCertain, typename Stored, typename Decode, typename KeptAt>
[[gnu::always_inline]] inline bool IsKeptName(const KeptAt& keptAt, const Stored& stored,
                                              std::string_view name, const Decode& decode,
                                              const char* end) {
  using Kept = std::remove_cvref_t<decltype(*keptAt())>;
  using Short = ShortName<Kept::kWordCount>;
  if constexpr (!kCertain) {
    if (!Short::ReadsWhole(name.data(), name.size(), end)) return false;
    const Kept* const kept = keptAt();
    return kept != nullptr &&
           kept->Holds(Short::Whole(name.data(), name.size()), KeptFormOf<char, Decode>());
  } else {
    Kept& kept = *keptAt();
    const Short words = Short::Of(name.data(), name.size(), end);
    if (kept.Holds(words, KeptFormOf<char, Decode>())) return true;
    if (!decode.Spells(stored, name)) return false;
    kept.Keep(words, KeptFormOf<char, Decode>());
    return true;
  }
}

// Whether a line's name is the stored name (a record's key, or a section's
// name), the one rule of the forward count's paths: a short ASCII name
// compares as the words of its bytes with a key held in place; another short
// name of bytes as the bytes its place kept; code units as they are. With
// kCertain, a name these do not tell is compared as text by its form, and
// its bytes are kept (keptAt() makes room for them); without, as the cursor
// asks, it is not the stored name and no call is made (keptAt() is null
// where no bytes are kept).
template <bool kCertain, typename Stored, typename Unit, typename Decode, typename KeptAt>
[[gnu::always_inline]] inline bool IsStoredName(const KeptAt& keptAt, const Stored& stored,
                                                std::basic_string_view<Unit> name,
                                                const Decode& decode, const char* end) {
  if constexpr (std::is_same_v<Unit, char>) {
    if constexpr (std::is_same_v<Stored, KeyText>) {
      if (decode.AllAscii()) {
        if (ComparesAsWords(name, end)) return IsShortStoredAscii(stored, name);
        if constexpr (!kCertain) return false;
      }
    }
    // Other ASCII text compares at least as fast as its bytes would.
    using Kept = std::remove_cvref_t<decltype(*keptAt())>;
    if (!decode.AllAscii() && name.size() <= Kept::kBytes) {
      return IsKeptName<kCertain>(keptAt, stored, name, decode, end);
    }
    if constexpr (!kCertain) return false;
  }
  return decode.Spells(stored, name);
}

}  // namespace forward_detail

template <typename Unit, typename Decode>
bool ForwardCount::Count(std::basic_string_view<Unit> text, const Decode& decode,
                         std::size_t fileIndex, MergeObserver* observer) {
  queue_.Clear();
  ++fileSerial_;
  cursor_ = Cursor{};
  fold_ = kNone;
  fileCounted_ = 0;
  AimCursor();
  if constexpr (std::is_same_v<Unit, char>) bytesEnd_ = text.data() + text.size();
  CountingSink<Unit, Decode, ForwardCount> sink{text.data() + text.size(), decode, observer,
                                                fileIndex, *this};
  ParseSectionValueText(text, sink);
  CountQueued();
  // The lists change past the file's end: the cursor is aimed anew at the next.
  cursor_.SetAside();
  return budget_.Mode() != CountMode::Stopped;
}

template <typename Unit, typename Decode>
void ForwardCount::TakeLine(std::basic_string_view<Unit> ident, std::int64_t value,
                            const Decode& decode) {
  // The common line, which the record of its place holds, with no lookup
  // waiting: counted at the cursor, without reading the section or its lists.
  if (cursor_.AtPlace() && CursorHolds(ident, decode) && budget_.Spend(value)) {
    CountAtPlace(cursor_.Next, cursor_.End, value);
    cursor_.Pass(1);
    ++fileCounted_;
    return;
  }
  TakeOtherLine(ident, value, decode);
}

template <typename Unit, typename Decode>
bool ForwardCount::CursorHolds(std::basic_string_view<Unit> ident, const Decode& decode) const {
  const auto keptAt = [this]() -> const SeenBytes* {
    const std::vector<SeenBytes>& seen = cursor_.Recent->Seen;
    return cursor_.Counted < seen.size() ? &seen[cursor_.Counted] : nullptr;
  };
  return forward_detail::IsStoredName<false>(keptAt, (*cursor_.Next)->Ident, ident, decode,
                                             bytesEnd_);
}

template <typename Unit, typename Decode>
void ForwardCount::TakeOtherLine(std::basic_string_view<Unit> ident, std::int64_t value,
                                 const Decode& decode) {
  if (budget_.Mode() != CountMode::Forward) return;
  // A line that holds the key its place held in the last file adds at once,
  // with no lookup to queue; the queue is counted first, to keep file order.
  RecentSection& recent = layout_[cursor_.Section];
  const std::vector<TConfig*>& places = recent.Records;
  const std::size_t place = cursor_.Counted + queue_.Size();
  const auto keptAt = [&recent, place] { return &LayoutCache::SeenAt(recent, place); };
  if (place < places.size() &&
      forward_detail::IsStoredName<true>(keptAt, places[place]->Ident, ident, decode, bytesEnd_)) {
    if (!queue_.Empty()) CountQueued();
    if (budget_.Mode() == CountMode::Forward && budget_.Spend(value)) {
      CountAtPlace(places.data() + place, places.data() + places.size(), value);
      ++cursor_.Counted;
      ++fileCounted_;
      AimCursor();
      return;
    }
    if (budget_.Mode() != CountMode::Forward) return;
  }
  queue_.Add(ident, value, decode);
  ++fileCounted_;
  if (queue_.Size() == LookupQueue::kChunk) {
    CountQueued();
    AimCursor();
  } else {
    cursor_.SetAside();
  }
}

template <typename Unit, typename Decode>
std::uint32_t ForwardCount::ExpectedSection(std::basic_string_view<Unit> name,
                                            const Decode& decode) {
  const std::uint32_t next = NextListedSection();
  if (next == kNone) return kNone;
  const auto keptAt = [this, next] { return &layout_.Header(next); };
  return forward_detail::IsStoredName<true>(keptAt, layout_[next].Name, name, decode, bytesEnd_)
             ? next
             : kNone;
}

template <typename Unit, typename Decode>
bool ForwardCount::OpenSection(std::basic_string_view<Unit> name, std::uint32_t line,
                               const Decode& decode) {
  std::uint32_t at = ExpectedSection(name, decode);
  if (at == kNone) at = layout_.Named(decode(name));
  // Names that match are one section of the file: the first of them that
  // the file gives holds it, and a later one repeats it.
  fold_ = layout_[at].Fold;
  if (layout_.OpenedIn(at, fileSerial_)) return true;
  EnterSection(at, line);
  return false;
}

inline void ForwardCount::CountQueued() {
  if (budget_.Mode() == CountMode::Forward && !queue_.Empty()) {
    const auto first = static_cast<std::uint32_t>(fileCounted_ - queue_.Size());
    queue_.Count<true>(layout_[cursor_.Section], cursor_.Counted, first, Targets(), budget_);
    cursor_.Counted += queue_.Size();
  }
  queue_.Clear();
}

inline void ForwardCount::AimCursor() {
  if (budget_.Mode() != CountMode::Forward || !queue_.Empty() || cursor_.Section == kNone ||
      !paths_.Cursor) {
    cursor_.SetAside();
    return;
  }
  cursor_.Aim(layout_[cursor_.Section]);
}

inline void ForwardCount::EnterSection(std::uint32_t at, std::uint32_t line) {
  fold_ = layout_.MarkOpened(at, fileSerial_, line);
  // Mostly no lookup waits: the call is made only for one that does.
  if (!queue_.Empty()) CountQueued();
  if (cursor_.Section != kNone) layout_[cursor_.Section].Next = at;
  cursor_.Section = at;
  cursor_.Counted = 0;
  AimCursor();
}

inline void ForwardCount::NameSection(LineNote& note) const {
  if (fold_ == kNone) return;
  const RecentSection& fold = layout_[fold_];
  note.Section = layout_[fold.FirstInFile].Name;
  note.FirstHeaderLine = fold.HeaderLineInFile;
}

inline void ForwardCount::ForgetStoppedFile(std::size_t recordsBefore) {
  // The places hold values for records of earlier files alone: no place
  // counts a line of this file at a record it made.
  layout_.FlushHeld();
  while (records_.Count() > recordsBefore) records_.RemoveLast();
  newRecords_.Forget();
  // The places may point at the records just forgotten.
  layout_.ForgetPlaces();
}

}  // namespace tarnwick
