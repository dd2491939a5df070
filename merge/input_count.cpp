#include "merge/input_count.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/failure.h"
#include "base/unicode.h"
#include "document/integer_text.h"
#include "document/line_parser.h"
#include "document/name_match.h"
#include "document/text_file.h"
#include "document/text_reading.h"
#include "merge/expected_line.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

// How many lines ahead a lookup's slot, then its record, are fetched, so that
// the table's cache misses overlap instead of coming one after the other.
constexpr std::size_t kSlotAhead = 16;
constexpr std::size_t kEntryAhead = 8;

// Lines looked up at a time.
constexpr std::size_t kChunk = 1024;

// How many places of a section the recent list keeps; lines past it ask the table.
constexpr std::size_t kRecentLimit = std::size_t{1} << 16;

ListedFileKind KindOf(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::File:
      return ListedFileKind::File;
    case platform::FileKind::Missing:
      return ListedFileKind::Missing;
    case platform::FileKind::Directory:
      return ListedFileKind::Directory;
    case platform::FileKind::Other:
      break;
  }
  return ListedFileKind::Other;
}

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

// The merge's side of the parser: hands each header and each line that
// counts to Out, which keeps the file's sections, and tells the observer
// what did not count.
template <typename Unit, typename Decode, typename Counted>
struct CountSink {
  using View = std::basic_string_view<Unit>;

  const Unit* TextEnd;
  const Decode& DecodePiece;
  MergeObserver* Observer;
  std::size_t FileIndex;
  Counted& Out;

  bool Header(View name, View headerLine, std::uint32_t line) {
    if (!Out.HeaderRepeats(name, line, DecodePiece)) return false;
    if (Observer != nullptr) Note(LineNoteKind::RepeatedHeader, line, DecodePiece(headerLine));
    return true;
  }

  // Inline in the parse loop, which calls it once a line; the notes are out of the way.
  [[gnu::always_inline]] void Value(View name, View value, bool severalEquals, std::uint32_t line) {
    if (severalEquals) {
      if (Observer != nullptr) Note(LineNoteKind::SeveralEquals, line, LineText(name, value));
      return;
    }
    std::int64_t number = 0;
    const bool read = ReadValue(value, number);
    if (!read && Observer != nullptr) NoteValueNotRead(name, value, line);
    Out.Line(name, number);
  }

  // The lines the count expects, in the order of the last file.
  template <typename MakeMasks>
  [[gnu::always_inline]] std::size_t TakeLines(const LinesFrom<Unit, MakeMasks>& lines,
                                               std::uint32_t& number) {
    return Out.TakeExpectedLines(
        ExpectedLineReader<Unit, MakeMasks>(lines.Units, lines.Size, lines.Start, lines.Masks),
        number, DecodePiece);
  }

  [[gnu::noinline]] void NoteValueNotRead(View name, View value, std::uint32_t line) const {
    const std::u16string ident = DecodePiece(name);
    const std::u16string text = DecodePiece(value);
    LineNote note = MakeNote(LineNoteKind::ValueNotRead, line, text);
    note.Ident = ident;
    Observer->LineNoted(FileIndex, note);
  }

  void Bare(View line, std::uint32_t number) {
    if (Observer != nullptr) Note(LineNoteKind::BareLine, number, DecodePiece(line));
  }

  void Ignored(View line, std::uint32_t number, IgnoredLine why) {
    if (Observer == nullptr) return;
    Note(why == IgnoredLine::BeforeFirstHeader ? LineNoteKind::BeforeFirstHeader
                                               : LineNoteKind::UnderRepeatedHeader,
         number, DecodePiece(line));
  }

  [[gnu::always_inline]] bool ReadValue(View value, std::int64_t& number) const {
    return ValueToInt64(value, number, TextEnd);
  }

  // The trimmed line: name and value are views into the same line.
  std::u16string LineText(View name, View value) const {
    return DecodePiece(
        View(name.data(), static_cast<std::size_t>(value.data() + value.size() - name.data())));
  }

  LineNote MakeNote(LineNoteKind kind, std::uint32_t line, std::u16string_view text) const {
    LineNote note{kind, line, text, {}, {}, 0};
    Out.NameSection(note);
    return note;
  }

  void Note(LineNoteKind kind, std::uint32_t line, const std::u16string& text) const {
    if (Observer != nullptr) Observer->LineNoted(FileIndex, MakeNote(kind, line, text));
  }
};

// Keeps the file's sections and the lines that count, for the backward replay.
template <typename Unit>
struct ListLines {
  using Section = InputCounter::Section;

  const Unit* Text;
  std::vector<Section>& Sections;
  NameIndex& SectionNames;
  std::vector<InputCounter::CountedLine>& Lines;
  std::uint32_t Current = NameIndex::kNone;

  template <typename Decode>
  bool HeaderRepeats(std::basic_string_view<Unit> name, std::uint32_t line, const Decode& decode) {
    // Made in its place, and taken back in the rare case that it repeats one.
    const auto item = static_cast<std::uint32_t>(Sections.size());
    Section& section = Sections.emplace_back();
    section.Name = decode(name);
    const std::uint32_t found = SectionNames.FindOrAdd(
        NameHash(section.Name), item,
        [&](std::uint32_t at) { return NamesMatch(Sections[at].Name, section.Name); });
    if (found != NameIndex::kNone) {
      Sections.pop_back();
      Current = found;
      return true;
    }
    section.FirstLine = static_cast<std::uint32_t>(Lines.size());
    section.HeaderLine = line;
    Current = item;
    return false;
  }
  void NameSection(LineNote& note) const {
    if (Current == NameIndex::kNone) return;
    note.Section = Sections[Current].Name;
    note.FirstHeaderLine = Sections[Current].HeaderLine;
  }
  // The backward replay reads every line the general way.
  template <typename Reader, typename Decode>
  static std::size_t TakeExpectedLines(const Reader& lines, std::uint32_t& /*number*/,
                                       const Decode& /*decode*/) {
    return lines.Start();
  }
  void Line(std::basic_string_view<Unit> name, std::int64_t value) const {
    Lines.push_back({static_cast<std::uint32_t>(name.data() - Text),
                     static_cast<std::uint32_t>(name.size()), value});
  }
};

}  // namespace

void ThrowTotalOverflow(const TConfig& record) {
  throw OverflowError(u"The total of key \"" + record.Ident.Text() + u"\" in section \"" +
                      std::u16string(record.Section) + u"\" exceeds the 64-bit integer range");
}

void InputCounter::CountFile(std::size_t index, const std::u16string& path) {
  index_ = index;
  const platform::FileKind kind = platform::Files().Kind(path);
  if (observer_ != nullptr) observer_->FileStarted(index, path, KindOf(kind));
  // An absent file or a folder gives an empty document, which adds nothing.
  if (path.empty() || kind != platform::FileKind::File) return;

  FileBytes bytes = ReadFileBytes(path);
  const std::uint64_t size = bytes.Size;
  const TextToRead text = ReadingOf(std::move(bytes));
  text.Visit([this](auto view, const auto& pieces) { Count(view, pieces); });
  if (observer_ != nullptr) observer_->FileDone(index, size);
}

namespace {

// Spends a value's size from a budget; false, leaving it, when it does not fit.
[[gnu::always_inline]] inline bool SpendFrom(std::uint64_t& budget, std::int64_t value) {
  const auto size = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                              : static_cast<std::uint64_t>(value);
  if (size > budget) return false;
  budget -= size;
  return true;
}

// The totals of the places from records on, their records', each of which
// is fetched a few places ahead.
inline auto RecordsTotals(TConfig* const* records) {
  return [records](std::size_t i, std::size_t places) -> std::int64_t& {
    if (i + kEntryAhead < places) __builtin_prefetch(records[i + kEntryAhead]);
    return records[i]->Value;
  };
}

// The names of the places from records on as their records' own short text
// gives them (KeyText::ShortBytes or ShortUnits), each in the room it is
// handed; null for a record that has no such text.
template <auto kShortName>
auto RecordsOwnNames(TConfig* const* records) {
  return [records](std::size_t i, ShortKeyName& room) -> const ShortKeyName* {
    return (records[i]->Ident.*kShortName)(room) ? &room : nullptr;
  };
}

}  // namespace

// The forward count's side of the sink.
template <typename Unit, typename Decode>
struct ForwardCount {
  InputCounter& Counter;
  const Decode& DecodePiece;

  bool HeaderRepeats(std::basic_string_view<Unit> name, std::uint32_t line,
                     const Decode& decode) const {
    return Counter.OpenSection(name, line, decode);
  }
  void NameSection(LineNote& note) const { Counter.NameSection(note); }
  template <typename Reader>
  [[gnu::always_inline]] std::size_t TakeExpectedLines(Reader lines, std::uint32_t& number,
                                                       const Decode& decode) const {
    return Counter.TakeExpectedLines(lines, number, decode);
  }
  // Inline by force, as GCC would not: the common line is counted in the parse loop, with no call.
  [[gnu::always_inline]] void Line(std::basic_string_view<Unit> name, std::int64_t value) const {
    Counter.TakeLine(name, value, DecodePiece);
  }
};

template <typename Unit, typename Decode>
void InputCounter::Count(std::basic_string_view<Unit> text, const Decode& decode) {
  if (backward_) {
    CountBackward(text, decode, true, 0);
    return;
  }
  const std::size_t recordsBefore = records_.Count();
  if (CountForward(text, decode)) return;
  // The observer has heard of every line already.
  ForgetNewRecords(recordsBefore);
  backward_ = true;
  CountBackward(text, decode, false, addedBeforeStop_);
}

template <typename Unit, typename Decode>
bool InputCounter::CountForward(std::basic_string_view<Unit> text, const Decode& decode) {
  lookups_.clear();
  wideIdents_.clear();
  ++fileSerial_;
  section_ = NameIndex::kNone;
  fold_ = NameIndex::kNone;
  sectionCounted_ = 0;
  fileCounted_ = 0;
  stopped_ = false;
  AimCursor();
  if constexpr (std::is_same_v<Unit, char>) bytesEnd_ = text.data() + text.size();
  ForwardCount<Unit, Decode> out{*this, decode};
  CountSink<Unit, Decode, ForwardCount<Unit, Decode>> sink{text.data() + text.size(), decode,
                                                           observer_, index_, out};
  ParseSectionValueText(text, sink);
  CountPending();
  // The lists change past the file's end: the cursor is aimed anew at the next.
  SetCursorAside();
  if (stopped_) return false;
  EnterNewRecords();
  return true;
}

template <typename Unit, typename Decode>
void InputCounter::TakeLine(std::basic_string_view<Unit> ident, std::int64_t value,
                            const Decode& decode) {
  // The common line, which the record of its place holds, with no lookup
  // waiting: counted at the cursor, with no look at the section or its lists.
  if (next_ != placesEnd_ && CursorHolds(ident, decode) && Spend(value)) {
    CountAtPlace(next_, placesEnd_, value);
    ++next_;
    return;
  }
  TakeOtherLine(ident, value, decode);
}

inline void InputCounter::CountAtPlace(TConfig* const* place, TConfig* const* end,
                                       std::int64_t value) {
  if (end - place > static_cast<std::ptrdiff_t>(kEntryAhead))
    __builtin_prefetch(place[kEntryAhead]);
  (*place)->Value += value;
  ++sectionCounted_;
  ++fileCounted_;
}

template <typename Unit, typename Decode>
bool InputCounter::CursorHolds(std::basic_string_view<Unit> ident, const Decode& decode) const {
  const KeyText& stored = (*next_)->Ident;
  if constexpr (std::is_same_v<Unit, char>) {
    if (decode.AllAscii()) {
      return ComparesAsWords(ident, bytesEnd_) && IsShortStoredAscii(stored, ident);
    }
    if (!ShortKeyName::ReadsWhole(ident.data(), ident.size(), bytesEnd_)) return false;
    const std::vector<SeenBytes>& seen = recent_->Seen;
    return sectionCounted_ < seen.size() &&
           seen[sectionCounted_].Holds(ShortKeyName::Whole(ident.data(), ident.size()),
                                       Decode::kUtf8);
  } else {
    return SameKeyText(stored, ident);
  }
}

std::uint32_t InputCounter::NextListedSection() const {
  return section_ == NameIndex::kNone ? NameIndex::kNone : recentSections_[section_].Next;
}

std::uint32_t InputCounter::NextUnopenedSection() const {
  const std::uint32_t at = NextListedSection();
  // A header that repeats a section is left to the general way, which
  // notes it and ignores the lines under it.
  if (at == NameIndex::kNone ||
      recentSections_[recentSections_[at].Fold].FileSerial == fileSerial_) {
    return NameIndex::kNone;
  }
  return at;
}

std::uint32_t InputCounter::ExpectedHeader(bool utf8, ShortSectionName& name) const {
  // The header ExpectedSection would find by the bytes its section kept.
  const std::uint32_t at = NextUnopenedSection();
  if (at == NameIndex::kNone) return NameIndex::kNone;
  const HeaderBytes& kept = headerSeen_[at];
  if (!kept.Names(utf8)) return NameIndex::kNone;
  name = kept;
  return at;
}

std::uint32_t InputCounter::ExpectedUnitsHeader(ShortKeyName& name) const {
  // The header ExpectedSection would find by its name's code units.
  const std::uint32_t at = NextUnopenedSection();
  if (at == NameIndex::kNone) return NameIndex::kNone;
  const std::u16string& text = recentSections_[at].Name;
  if (text.empty() || text.size() > sizeof name.Words / sizeof(char16_t)) return NameIndex::kNone;
  name.Words = {};
  std::memcpy(name.Words.data(), text.data(), text.size() * sizeof(char16_t));
  name.Length = static_cast<std::uint8_t>(text.size());
  return at;
}

template <typename Reader, typename Decode>
std::size_t InputCounter::TakeExpectedLines(Reader lines, std::uint32_t& number,
                                            const Decode& decode) {
  // Without a cursor, as in a drop's first file, no line is expected: no call.
  if (next_ == placesEnd_) return lines.Start();
  return TakeExpectedRun(lines, number, decode);
}

template <typename Reader, typename Decode>
std::size_t InputCounter::TakeExpectedRun(Reader lines, std::uint32_t& number,
                                          const Decode& decode) {
  using Unit = typename Reader::UnitType;
  // Section after section, while each header is the one of the section the
  // last file listed next. Headers of ASCII text go the general way: its
  // sections are long, and their names keep no bytes.
  // The reader stays in registers: no call is handed it.
  for (;;) {
    TakeExpectedKeys(lines, number, decode);
    std::uint32_t at = NameIndex::kNone;
    if constexpr (std::is_same_v<Unit, char>) {
      if (decode.AllAscii()) break;
      // Section names of bytes run longer than keys' (HeaderBytes): a short
      // one compares as two words.
      ShortSectionName header;
      at = ExpectedHeader(Decode::kUtf8, header);
      if (at == NameIndex::kNone) break;
      if (header.Length <= SeenBytes::kMost) {
        if (!lines.ReadHeader(ShortKeyName{{header.Words[0], header.Words[1]}, header.Length})) {
          break;
        }
      } else if (!lines.ReadHeader(header)) {
        break;
      }
    } else {
      ShortKeyName header;
      at = ExpectedUnitsHeader(header);
      if (at == NameIndex::kNone || !lines.ReadHeader(header)) break;
    }
    lines.Pass();
    ++number;
    EnterExpectedSection(at, number);
  }
  return lines.Start();
}

template <typename Reader, typename Decode>
void InputCounter::TakeExpectedKeys(Reader& lines, std::uint32_t& number, const Decode& decode) {
  // The lines that CursorHolds and Spend would let TakeLine count at the
  // cursor, the name of each the one CursorHolds compares: the record's
  // own short ASCII bytes, the bytes its place kept, or in text of code
  // units the record's own short units.
  TConfig** const records = next_;
  const auto places = static_cast<std::size_t>(placesEnd_ - next_);
  std::size_t taken = 0;
  if constexpr (!std::is_same_v<typename Reader::UnitType, char>) {
    taken = TakeNamedKeys(lines, places, RecordsOwnNames<&KeyText::ShortUnits>(records),
                          RecordsTotals(records));
  } else if (decode.AllAscii()) {
    taken = TakeNamedKeys(lines, places, RecordsOwnNames<&KeyText::ShortBytes>(records),
                          RecordsTotals(records));
  } else {
    // The places' kept bytes as they lie, not a copy: the second word is
    // read only for a name longer than the first. The values go into what
    // each place holds back, not into the record: the lines so read the
    // kept bytes alone, where a total would take a look at a record apiece.
    std::vector<SeenBytes>& seen = recent_->Seen;
    if (!seen.empty()) {
      SeenBytes* const kept = seen.data() + (records - recent_->Records.data());
      taken = TakeNamedKeys(
          lines, places,
          [kept](std::size_t i, ShortKeyName&) -> const SeenBytes* {
            return kept[i].Names(Decode::kUtf8) ? &kept[i] : nullptr;
          },
          [kept](std::size_t i, std::size_t /*places*/) -> std::int64_t& { return kept[i].Held; });
    }
  }
  next_ += taken;
  sectionCounted_ += taken;
  fileCounted_ += static_cast<std::uint32_t>(taken);
  number += static_cast<std::uint32_t>(taken);
}

template <typename Reader, typename NameAt, typename TotalAt>
std::size_t InputCounter::TakeNamedKeys(Reader& lines, std::size_t places, const NameAt& nameAt,
                                        const TotalAt& totalAt) {
  // An expected line's value has 8 digits at most: the lines taken are the
  // places whose every value the budget holds, so that no line looks at it,
  // and what they spend is summed on the way. A line past them is left to
  // TakeLine, which spends its value exactly and stops the count where it
  // does not fit, at the same line as ever.
  if (budget_ < places * kMostPlainMagnitude) {
    places = static_cast<std::size_t>(budget_ / kMostPlainMagnitude);
  }
  // The sum stays in a register until the last line, as do the reader and
  // the count: the write of a total might change members otherwise.
  std::uint64_t spent = 0;
  std::size_t taken = 0;
  for (; taken != places; ++taken) {
    ShortKeyName room;
    PlainDecimal value;
    const auto* const name = nameAt(taken, room);
    if (name == nullptr || !lines.ReadLine(*name, value)) break;
    lines.Pass();
    totalAt(taken, places) += value.Signed();
    spent += value.Magnitude;
  }
  budget_ -= spent;
  return taken;
}

template <typename Unit, typename Decode>
void InputCounter::TakeOtherLine(std::basic_string_view<Unit> ident, std::int64_t value,
                                 const Decode& decode) {
  if (stopped_) return;
  // A line that holds the key its place held in the last file adds at once,
  // with no lookup to queue; the queue is counted first, to keep file order.
  RecentSection& recentSection = recentSections_[section_];
  const std::vector<TConfig*>& recent = recentSection.Records;
  const std::size_t place = sectionCounted_ + lookups_.size();
  if (place < recent.size() && HoldsStoredText(recentSection, place, ident, decode)) {
    if (!lookups_.empty()) CountPending();
    if (!stopped_ && Spend(value)) {
      CountAtPlace(recent.data() + place, recent.data() + recent.size(), value);
      AimCursor();
      return;
    }
    if (stopped_) return;
  }
  lookups_.push_back(LookupOf(ident, value, decode));
  ++fileCounted_;
  if (lookups_.size() == kChunk) {
    CountPending();
    AimCursor();
  } else {
    SetCursorAside();
  }
}

void InputCounter::AimCursor() {
  if (stopped_ || !lookups_.empty() || section_ == NameIndex::kNone) {
    SetCursorAside();
    return;
  }
  recent_ = &recentSections_[section_];
  std::vector<TConfig*>& places = recent_->Records;
  next_ = places.data() + std::min(sectionCounted_, places.size());
  placesEnd_ = places.data() + places.size();
}

SeenBytes& InputCounter::SeenAt(RecentSection& recent, std::size_t place) {
  // Mostly every place comes to keep its bytes: room for them all at once.
  if (recent.Seen.empty()) recent.Seen.resize(recent.Records.size());
  return recent.Seen[place];
}

// Whether a name names the stored text: the same bytes in the same form as
// seen keeps, or else the text itself, whose bytes seen keeps then. Names of
// ASCII text, of code units and longer ones compare as text. seenOf() gives
// the kept bytes, and is called only for names that have them.
template <typename Stored, typename Unit, typename Decode, typename SeenOf>
[[gnu::always_inline]] inline bool NamesStoredText(const SeenOf& seenOf, const Stored& stored,
                                                   std::basic_string_view<Unit> name,
                                                   const Decode& decode, const char* end) {
  if constexpr (std::is_same_v<Unit, char>) {
    if constexpr (std::is_same_v<Stored, KeyText>) {
      // A short ASCII name, as most are, is the words of its bytes.
      if (decode.AllAscii() && ComparesAsWords(name, end)) return IsShortStoredAscii(stored, name);
    }
    // Other ASCII text compares at least as fast as its bytes would.
    using Kept = std::remove_cvref_t<std::invoke_result_t<SeenOf>>;
    if (!decode.AllAscii() && name.size() <= Kept::kMost) {
      Kept& seen = seenOf();
      const auto words = ShortName<Kept::kWordCount>::Of(name.data(), name.size(), end);
      if (seen.Holds(words, Decode::kUtf8)) return true;
      if (!decode.Spells(stored, name)) return false;
      seen.Keep(words, Decode::kUtf8);
      return true;
    }
  }
  return decode.Spells(stored, name);
}

template <typename Unit, typename Decode>
bool InputCounter::HoldsStoredText(RecentSection& recent, std::size_t place,
                                   std::basic_string_view<Unit> ident, const Decode& decode) {
  const auto seenOf = [&recent, place]() -> SeenBytes& { return SeenAt(recent, place); };
  return NamesStoredText(seenOf, recent.Records[place]->Ident, ident, decode, bytesEnd_);
}

template <typename Unit, typename Decode>
std::uint32_t InputCounter::ExpectedSection(std::basic_string_view<Unit> name,
                                            const Decode& decode) {
  const std::uint32_t next = NextListedSection();
  if (next == NameIndex::kNone) return NameIndex::kNone;
  const auto seenOf = [this, next]() -> HeaderBytes& { return headerSeen_[next]; };
  return NamesStoredText(seenOf, recentSections_[next].Name, name, decode, bytesEnd_)
             ? next
             : NameIndex::kNone;
}

template <typename Unit, typename Decode>
bool InputCounter::OpenSection(std::basic_string_view<Unit> name, std::uint32_t line,
                               const Decode& decode) {
  std::uint32_t at = ExpectedSection(name, decode);
  if (at == NameIndex::kNone) at = RecentNamed(decode(name));
  // Names that match are one section of the file: the first of them that
  // the file gives holds it, and a later one repeats it.
  fold_ = recentSections_[at].Fold;
  if (recentSections_[fold_].FileSerial == fileSerial_) return true;
  EnterSection(at, line);
  return false;
}

void InputCounter::EnterExpectedSection(std::uint32_t at, std::uint32_t line) {
  // What EnterSection does, less what the expected lines make needless: no
  // lookup waits, the count goes on, and the section before has this one as
  // its next already.
  MarkOpened(at, line);
  section_ = at;
  sectionCounted_ = 0;
  recent_ = &recentSections_[at];
  next_ = recent_->Records.data();
  placesEnd_ = next_ + recent_->Records.size();
}

void InputCounter::EnterSection(std::uint32_t at, std::uint32_t line) {
  MarkOpened(at, line);
  // Mostly no lookup waits: the call is made only for one that does.
  if (!lookups_.empty()) CountPending();
  if (section_ != NameIndex::kNone) recentSections_[section_].Next = at;
  section_ = at;
  sectionCounted_ = 0;
  AimCursor();
}

void InputCounter::MarkOpened(std::uint32_t at, std::uint32_t line) {
  fold_ = recentSections_[at].Fold;
  RecentSection& fold = recentSections_[fold_];
  fold.FileSerial = fileSerial_;
  fold.FirstInFile = at;
  fold.HeaderLineInFile = line;
}

void InputCounter::NameSection(LineNote& note) const {
  if (fold_ == NameIndex::kNone) return;
  const RecentSection& fold = recentSections_[fold_];
  note.Section = recentSections_[fold.FirstInFile].Name;
  note.FirstHeaderLine = fold.HeaderLineInFile;
}

void InputCounter::CountPending() {
  if (!stopped_ && !lookups_.empty()) {
    if (!wideIdents_.empty()) PointAtWideIdents();
    RecentSection& recent = recentSections_[section_];
    const auto first = static_cast<std::uint32_t>(fileCounted_ - lookups_.size());
    CountLookups<true>(recent, sectionCounted_, first);
    sectionCounted_ += lookups_.size();
  }
  lookups_.clear();
  wideIdents_.clear();
}

void InputCounter::EnterNewRecords() {
  // The index found the file's repeated keys; it goes before the table grows.
  newIndex_ = NameIndex();
  // Backwards, a record is first seen at its last line: the latest enters
  // first. Mostly the records were made in that order's reverse already.
  const auto earlier = [](const NewRecord& a, const NewRecord& b) {
    return a.LastLine < b.LastLine;
  };
  if (std::is_sorted(newRecords_.begin(), newRecords_.end(), earlier)) {
    std::reverse(newRecords_.begin(), newRecords_.end());
  } else {
    std::sort(newRecords_.begin(), newRecords_.end(),
              [&earlier](const NewRecord& a, const NewRecord& b) { return earlier(b, a); });
  }
  for (std::size_t i = 0; i < newRecords_.size(); ++i) {
    if (i + kSlotAhead < newRecords_.size()) {
      table_.PrefetchSlot(newRecords_[i + kSlotAhead].KeyHash);
    }
    TConfig* record = newRecords_[i].Record;
    table_.Add(newRecords_[i].KeyHash, record->Section, record->Ident, record);
  }
  newRecords_.clear();
}

void InputCounter::ForgetNewRecords(std::size_t recordsBefore) {
  // The places hold back values for records of earlier files alone: no
  // place counts a line of this file at a record it made.
  AddHeldTotals();
  while (records_.Count() > recordsBefore) records_.RemoveLast();
  newRecords_.clear();
  newIndex_ = NameIndex();
  // The recent lists may point at the records just forgotten.
  for (RecentSection& recent : recentSections_) {
    recent.Records.clear();
    recent.Seen.clear();
  }
}

void InputCounter::AddHeldTotals() {
  for (RecentSection& recent : recentSections_) {
    for (std::size_t place = 0; place < recent.Seen.size(); ++place) {
      AddHeld(recent.Seen[place], *recent.Records[place]);
    }
  }
}

void InputCounter::AddHeld(SeenBytes& seen, TConfig& record) {
  // Within the budget, like every value the forward count adds.
  record.Value += seen.Held;
  seen.Held = 0;
}

void InputCounter::ForgetKept(SeenBytes& seen, TConfig& record) {
  AddHeld(seen, record);
  seen.Length = SeenBytes::kNone;
}

template <typename Unit, typename Decode>
void InputCounter::CountBackward(std::basic_string_view<Unit> text, const Decode& decode,
                                 bool notes, std::size_t added) {
  sections_.clear();
  lines_.clear();
  sectionNames_.Clear();
  ListLines<Unit> out{text.data(), sections_, sectionNames_, lines_};
  CountSink<Unit, Decode, ListLines<Unit>> sink{text.data() + text.size(), decode,
                                                notes ? observer_ : nullptr, index_, out};
  ParseSectionValueText(text, sink);
  TakeBack(text.data(), decode, added);
  Replay(text.data(), decode);
}

template <typename Unit, typename Decode>
void InputCounter::TakeBack(const Unit* text, const Decode& decode, std::size_t added) {
  // Within the budget, so no difference leaves 64 bits. A line whose record
  // is gone counted into a record of this file, forgotten already.
  std::size_t s = 0;
  for (std::size_t i = 0; i < added; ++i) {
    while (s + 1 < sections_.size() && sections_[s + 1].FirstLine <= i) ++s;
    const CountedLine& line = lines_[i];
    const std::u16string ident =
        decode(std::basic_string_view<Unit>(text + line.IdentStart, line.IdentLength));
    TConfig* record = nullptr;
    if (table_.TryGetValue(sections_[s].Name, ident, record)) record->Value -= line.Value;
  }
}

template <typename Unit, typename Decode>
void InputCounter::Replay(const Unit* text, const Decode& decode) {
  std::uint32_t previous = NameIndex::kNone;
  for (std::size_t s = sections_.size(); s-- > 0;) {
    const Section& section = sections_[s];
    const std::size_t first = section.FirstLine;
    const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1].FirstLine : lines_.size();
    RecentSection& recentSection = RecentFor(section.Name, previous);
    // In pieces, so that the scratch list stays small whatever the section's length.
    std::size_t replayed = 0;
    for (std::size_t chunkEnd = end; chunkEnd > first;) {
      const std::size_t chunkStart = chunkEnd - first > kChunk ? chunkEnd - kChunk : first;
      lookups_.clear();
      wideIdents_.clear();
      for (std::size_t i = chunkEnd; i-- > chunkStart;) {
        const CountedLine& line = lines_[i];
        lookups_.push_back(
            LookupOf(std::basic_string_view<Unit>(text + line.IdentStart, line.IdentLength),
                     line.Value, decode));
      }
      if constexpr (std::is_same_v<Unit, char>) PointAtWideIdents();
      CountLookups<false>(recentSection, replayed, 0);
      replayed += lookups_.size();
      chunkEnd = chunkStart;
    }
  }
}

template <typename Unit, typename Decode>
InputCounter::Lookup InputCounter::LookupOf(std::basic_string_view<Unit> ident, std::int64_t value,
                                            const Decode& decode) {
  Lookup lookup;
  lookup.Value = value;
  if constexpr (std::is_same_v<Unit, char>) {
    if (decode.AllAscii() || IsAscii(ident)) {
      lookup.Bytes = ident;
    } else if constexpr (Decode::kUtf8) {
      lookup.Form = IdentForm::Utf8;
      lookup.Bytes = ident;
    } else {
      // Decoded into one text; the view is taken once it stops growing.
      lookup.Form = IdentForm::Wide;
      lookup.WideStart = static_cast<std::uint32_t>(wideIdents_.size());
      decode.Append(ident, wideIdents_);
      lookup.WideLength = static_cast<std::uint32_t>(wideIdents_.size() - lookup.WideStart);
    }
  } else {
    lookup.Form = IdentForm::Wide;
    lookup.Wide = ident;
  }
  return lookup;
}

void InputCounter::PointAtWideIdents() {
  for (Lookup& lookup : lookups_) {
    if (lookup.Form == IdentForm::Wide) {
      lookup.Wide = std::u16string_view(wideIdents_).substr(lookup.WideStart, lookup.WideLength);
    }
  }
}

InputCounter::RecentSection& InputCounter::RecentFor(const std::u16string& section,
                                                     std::uint32_t& previous) {
  std::uint32_t at = NameIndex::kNone;
  if (previous != NameIndex::kNone) {
    const std::uint32_t next = recentSections_[previous].Next;
    if (next != NameIndex::kNone && recentSections_[next].Name == section) at = next;
  }
  if (at == NameIndex::kNone) at = RecentNamed(section);
  if (previous != NameIndex::kNone) recentSections_[previous].Next = at;
  previous = at;
  return recentSections_[at];
}

std::uint32_t InputCounter::RecentNamed(const std::u16string& section) {
  const std::uint32_t prefix = SectionHashPrefix(section);
  const std::uint32_t found = recentIndex_.Find(
      prefix, [&](std::uint32_t item) { return recentSections_[item].Name == section; });
  if (found != NameIndex::kNone) return found;
  const auto at = static_cast<std::uint32_t>(recentSections_.size());
  const std::uint32_t fold = foldIndex_.FindOrAdd(NameHash(section), at, [&](std::uint32_t item) {
    return NamesMatch(recentSections_[item].Name, section);
  });
  RecentSection& added = recentSections_.emplace_back();
  headerSeen_.emplace_back();
  added.Name = section;
  added.Prefix = prefix;
  added.Fold = fold == NameIndex::kNone ? at : fold;
  recentIndex_.Add(prefix, at);
  return at;
}

namespace {

// Calls use with the line's key name in its own form: ASCII bytes, UTF-8
// bytes or code units, each of which the table hashes and compares as it stands.
template <typename Use>
decltype(auto) WithIdent(const InputCounter::Lookup& line, const Use& use) {
  switch (line.Form) {
    case InputCounter::IdentForm::Ascii:
      return use(line.Bytes);
    case InputCounter::IdentForm::Utf8:
      return use(Utf8Ident{line.Bytes});
    case InputCounter::IdentForm::Wide:
      break;
  }
  return use(line.Wide);
}

// The line's merge-key hash, taken once and only for lines that ask the table.
std::uint32_t KeyHashOf(InputCounter::Lookup& line, std::uint32_t prefix) {
  if (!line.Hashed) {
    line.KeyHash =
        WithIdent(line, [prefix](auto ident) { return MergeKeyHashFrom(prefix, ident); });
    line.Hashed = true;
  }
  return line.KeyHash;
}

bool SameIdent(const TConfig& record, const InputCounter::Lookup& line) {
  return WithIdent(line, [&record](auto ident) { return SameKeyText(record.Ident, ident); });
}

// The key name as the text a new record keeps: made once, when the record is.
KeyText IdentText(const InputCounter::Lookup& line) {
  switch (line.Form) {
    case InputCounter::IdentForm::Ascii:
      return KeyText::FromAscii(line.Bytes);
    case InputCounter::IdentForm::Utf8:
      return KeyText::FromUtf8(line.Bytes);
    case InputCounter::IdentForm::Wide:
      break;
  }
  return KeyText(line.Wide);
}

// A new record, made in its place at the end of the list and filled there.
TConfig* AddRecord(Records& records, const std::u16string& section,
                   const InputCounter::Lookup& line) {
  TConfig& record = records.Add(section);
  record.Ident = IdentText(line);
  record.Value = line.Value;
  return &record;
}

}  // namespace

// Lines that the recent list will not answer get their slots, then their
// records, fetched ahead; the recent list's records are fetched too.
inline void InputCounter::PrefetchAhead(std::size_t i, std::size_t place, std::uint32_t prefix,
                                        const std::vector<TConfig*>& recent) {
  const std::size_t count = lookups_.size();
  if (i + kSlotAhead < count && place + kSlotAhead >= recent.size()) {
    const std::uint32_t hash = KeyHashOf(lookups_[i + kSlotAhead], prefix);
    table_.PrefetchSlot(hash);
    if (!newRecords_.empty()) newIndex_.Prefetch(hash);
  }
  if (i + kEntryAhead < count && place + kEntryAhead >= recent.size()) {
    table_.PrefetchEntry(KeyHashOf(lookups_[i + kEntryAhead], prefix));
  }
  if (place + kEntryAhead < recent.size()) __builtin_prefetch(recent[place + kEntryAhead]);
}

inline TConfig* InputCounter::RecordOf(const std::u16string& section, std::uint32_t prefix,
                                       Lookup& line, TConfig* recentRecord) {
  // The recent record, when it holds this key, is the one the table holds for it.
  if (recentRecord != nullptr && SameIdent(*recentRecord, line)) return recentRecord;
  TConfig* record = nullptr;
  const std::uint32_t hash = KeyHashOf(line, prefix);
  const bool found =
      WithIdent(line, [&](auto ident) { return table_.TryGetValue(hash, section, ident, record); });
  return found ? record : nullptr;
}

inline bool InputCounter::Spend(std::int64_t value) { return SpendFrom(budget_, value); }

TConfig* InputCounter::NewRecordOf(const std::u16string& section, std::uint32_t prefix,
                                   Lookup& line, std::uint32_t lineNumber) {
  const std::uint32_t hash = KeyHashOf(line, prefix);
  // One walk of the index finds the key or enters the record about to be made.
  const auto made = static_cast<std::uint32_t>(newRecords_.size());
  const std::uint32_t found = newIndex_.FindOrAdd(hash, made, [&](std::uint32_t at) {
    const TConfig& record = *newRecords_[at].Record;
    return SameIdent(record, line) && record.Section == section;
  });
  if (found != NameIndex::kNone) {
    NewRecord& known = newRecords_[found];
    known.LastLine = lineNumber;
    known.Record->Value += line.Value;
    return known.Record;
  }
  TConfig* record = AddRecord(records_, section, line);
  newRecords_.push_back({record, hash, lineNumber});
  return record;
}

template <bool kForward>
void InputCounter::CountLookups(RecentSection& recentSection, std::size_t counted,
                                std::uint32_t firstLine) {
  const std::u16string& section = recentSection.Name;
  const std::uint32_t prefix = recentSection.Prefix;
  std::vector<TConfig*>& recent = recentSection.Records;
  // Room for the places these lines add, exactly for a section's first
  // lines, as most sections have only those: the lists of many short
  // sections so lie close together, with no room left over.
  const std::size_t places = std::min(counted + lookups_.size(), kRecentLimit);
  if (places > recent.capacity()) recent.reserve(std::max(places, 2 * recent.capacity()));
  for (std::size_t i = 0; i < lookups_.size(); ++i) {
    const std::size_t place = counted + i;
    PrefetchAhead(i, place, prefix, recent);
    Lookup& line = lookups_[i];
    TConfig* record =
        RecordOf(section, prefix, line, place < recent.size() ? recent[place] : nullptr);
    if constexpr (kForward) {
      if (!Spend(line.Value)) {
        stopped_ = true;
        addedBeforeStop_ = firstLine + static_cast<std::uint32_t>(i);
        return;
      }
      // Within the budget: the sum stays in range.
      if (record != nullptr) {
        record->Value += line.Value;
      } else {
        record = NewRecordOf(section, prefix, line, firstLine + static_cast<std::uint32_t>(i));
      }
    } else if (record != nullptr) {
      AddChecked(record->Value, line.Value, *record);
    } else {
      record = AddRecord(records_, section, line);
      table_.Add(KeyHashOf(line, prefix), record->Section, record->Ident, record);
    }
    PlaceRecord(recentSection, place, record);
  }
}

void InputCounter::PlaceRecord(RecentSection& recent, std::size_t place, TConfig* record) {
  if (place < recent.Records.size()) {
    if (recent.Records[place] != record) {
      if (place < recent.Seen.size()) ForgetKept(recent.Seen[place], *recent.Records[place]);
      recent.Records[place] = record;
    }
  } else if (place < kRecentLimit) {
    recent.Records.push_back(record);
    if (!recent.Seen.empty()) recent.Seen.emplace_back();
  }
}

}  // namespace tarnwick
