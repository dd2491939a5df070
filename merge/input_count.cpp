#include "merge/input_count.h"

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
#include "platform/platform.h"

namespace tarnwick {

namespace {

// How many lines ahead a lookup's slot, then its record, are fetched, so that
// the table's cache misses overlap instead of coming one after the other.
constexpr std::size_t kSlotAhead = 16;
constexpr std::size_t kEntryAhead = 8;

// Lines replayed at a time.
constexpr std::size_t kChunk = 4096;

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

// Whether the reading step found every byte of the text ASCII.
bool AllAscii(const Utf8Pieces& pieces) { return pieces.Ascii; }
bool AllAscii(const CodePagePieces& /*pieces*/) { return false; }

// The merge's side of the parser: keeps the sections of one file and the
// lines that count, and tells the observer what did not count.
template <typename Unit, typename Decode>
struct CountSink {
  using View = std::basic_string_view<Unit>;
  using Section = InputCounter::Section;

  const Unit* Text;
  const Unit* TextEnd;
  const Decode& DecodePiece;
  std::vector<Section>& Sections;
  std::vector<InputCounter::CountedLine>& Lines;
  NameIndex& SectionNames;
  MergeObserver* Observer;
  std::size_t FileIndex;
  std::uint32_t Current = NameIndex::kNone;

  bool Header(View name, View headerLine, std::uint32_t line) {
    std::u16string text = DecodePiece(name);
    const std::uint32_t hash = NameHash(text);
    const std::uint32_t found = SectionNames.Find(
        hash, [&](std::uint32_t at) { return NamesMatch(Sections[at].Name, text); });
    if (found != NameIndex::kNone) {
      Current = found;
      if (Observer != nullptr) Note(LineNoteKind::RepeatedHeader, line, DecodePiece(headerLine));
      return true;
    }
    Current = static_cast<std::uint32_t>(Sections.size());
    SectionNames.Add(hash, Current);
    Sections.push_back({std::move(text), static_cast<std::uint32_t>(Lines.size()), line});
    return false;
  }

  void Value(View name, View value, bool severalEquals, std::uint32_t line) {
    if (severalEquals) {
      if (Observer != nullptr) Note(LineNoteKind::SeveralEquals, line, LineText(name, value));
      return;
    }
    std::int64_t number = 0;
    const bool read = ReadValue(value, number);
    if (!read && Observer != nullptr) {
      const std::u16string ident = DecodePiece(name);
      const std::u16string text = DecodePiece(value);
      LineNote note = MakeNote(LineNoteKind::ValueNotRead, line, text);
      note.Ident = ident;
      Observer->LineNoted(FileIndex, note);
    }
    Lines.push_back({static_cast<std::uint32_t>(name.data() - Text),
                     static_cast<std::uint32_t>(name.size()), number});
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

  bool ReadValue(View value, std::int64_t& number) const {
    if constexpr (std::is_same_v<Unit, char>) return ValueToInt64(value, number, TextEnd);
    return ValueToInt64(value, number);
  }

  // The trimmed line: name and value are views into the same line.
  std::u16string LineText(View name, View value) const {
    return DecodePiece(
        View(name.data(), static_cast<std::size_t>(value.data() + value.size() - name.data())));
  }

  LineNote MakeNote(LineNoteKind kind, std::uint32_t line, std::u16string_view text) const {
    LineNote note{kind, line, text, {}, {}, 0};
    if (Current != NameIndex::kNone) {
      note.Section = Sections[Current].Name;
      note.FirstHeaderLine = Sections[Current].HeaderLine;
    }
    return note;
  }

  void Note(LineNoteKind kind, std::uint32_t line, const std::u16string& text) const {
    if (Observer != nullptr) Observer->LineNoted(FileIndex, MakeNote(kind, line, text));
  }
};

}  // namespace

void ThrowTotalOverflow(const TConfig& record) {
  throw OverflowError(u"The total of key \"" + record.Ident + u"\" in section \"" + record.Section +
                      u"\" exceeds the 64-bit integer range");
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

template <typename Unit, typename Decode>
void InputCounter::Count(std::basic_string_view<Unit> text, const Decode& decode) {
  sections_.clear();
  lines_.clear();
  sectionNames_ = NameIndex();
  CountSink<Unit, Decode> sink{
      text.data(), text.data() + text.size(), decode, sections_, lines_, sectionNames_, observer_,
      index_};
  ParseSectionValueText(text, sink);
  Replay(text.data(), decode);
}

template <typename Unit, typename Decode>
void InputCounter::Replay(const Unit* text, const Decode& decode) {
  std::uint32_t previous = NameIndex::kNone;
  for (std::size_t s = sections_.size(); s-- > 0;) {
    const Section& section = sections_[s];
    const std::size_t first = section.FirstLine;
    const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1].FirstLine : lines_.size();
    RecentSection& recentSection = RecentFor(section.Name, previous);
    const std::uint32_t prefix = recentSection.Prefix;
    std::vector<TConfig*>& recent = recentSection.Records;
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
      CountLookups(section.Name, prefix, recent, replayed);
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
    if (AllAscii(decode) || IsAscii(ident)) {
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
  if (at == NameIndex::kNone) {
    const std::uint32_t prefix = SectionHashPrefix(section);
    at = recentIndex_.Find(
        prefix, [&](std::uint32_t item) { return recentSections_[item].Name == section; });
    if (at == NameIndex::kNone) {
      at = static_cast<std::uint32_t>(recentSections_.size());
      recentSections_.push_back({section, prefix, NameIndex::kNone, {}});
      recentIndex_.Add(prefix, at);
    }
  }
  if (previous != NameIndex::kNone) recentSections_[previous].Next = at;
  previous = at;
  return recentSections_[at];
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
std::u16string IdentText(const InputCounter::Lookup& line) {
  switch (line.Form) {
    case InputCounter::IdentForm::Ascii:
      return WidenAscii(line.Bytes);
    case InputCounter::IdentForm::Utf8: {
      std::u16string text;
      DecodeUtf8Strict(line.Bytes, text);
      return text;
    }
    case InputCounter::IdentForm::Wide:
      break;
  }
  return std::u16string(line.Wide);
}

}  // namespace

// Lines that the recent list will not answer get their slots, then their
// records, fetched ahead; the recent list's records are fetched too.
inline void InputCounter::PrefetchAhead(std::size_t i, std::size_t place, std::uint32_t prefix,
                                        const std::vector<TConfig*>& recent) {
  const std::size_t count = lookups_.size();
  if (i + kSlotAhead < count && place + kSlotAhead >= recent.size()) {
    table_.PrefetchSlot(KeyHashOf(lookups_[i + kSlotAhead], prefix));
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

void InputCounter::CountLookups(const std::u16string& section, std::uint32_t prefix,
                                std::vector<TConfig*>& recent, std::size_t replayed) {
  for (std::size_t i = 0; i < lookups_.size(); ++i) {
    const std::size_t place = replayed + i;
    PrefetchAhead(i, place, prefix, recent);
    Lookup& line = lookups_[i];
    TConfig* record =
        RecordOf(section, prefix, line, place < recent.size() ? recent[place] : nullptr);
    if (record != nullptr) {
      AddChecked(record->Value, line.Value, *record);
    } else {
      records_.push_back(TConfig{section, IdentText(line), line.Value});
      record = &records_.back();
      table_.Add(KeyHashOf(line, prefix), record->Section, record->Ident, record);
    }
    if (place < recent.size()) {
      recent[place] = record;
    } else if (place < kRecentLimit) {
      recent.push_back(record);
    }
  }
}

}  // namespace tarnwick
