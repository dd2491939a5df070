#include "merge/input_count.h"

#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "docs/failure.h"
#include "docs/integer_text.h"
#include "docs/line_parser.h"
#include "docs/name_match.h"
#include "docs/text_file.h"
#include "docs/unicode.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

// How many lines ahead a lookup's slot, then its record, are fetched, so that
// the table's cache misses overlap instead of coming one after the other.
constexpr std::size_t kSlotAhead = 16;
constexpr std::size_t kEntryAhead = 8;

constexpr std::size_t kLargestText = std::numeric_limits<std::uint32_t>::max();

bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char byte : bytes) any |= static_cast<unsigned char>(byte);
  return any < 0x80;
}

std::u16string Widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// Pieces of text that is already UTF-16 are their own text.
struct SameUnits {
  std::u16string operator()(std::u16string_view piece) const { return std::u16string(piece); }
};

// Pieces of well-formed UTF-8, each cut at ASCII bytes and so well-formed too.
struct Utf8Pieces {
  std::u16string operator()(std::string_view piece) const {
    if (IsAscii(piece)) return Widen(piece);
    std::u16string text;
    DecodeUtf8Strict(piece, text);
    return text;
  }
};

// Pieces of a single-byte code page, which decodes each byte by itself.
struct CodePagePieces {
  std::u16string operator()(std::string_view piece) const {
    if (IsAscii(piece)) return Widen(piece);
    return platform::DecodeDefaultCodePage(piece);
  }
};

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

// The merge's side of the parser: keeps the sections of one file and the
// lines that count, and tells the observer what did not count.
template <typename Unit, typename Decode>
struct CountSink {
  using View = std::basic_string_view<Unit>;
  using Section = InputCounter::Section;

  const Unit* Text;
  const Decode& DecodePiece;
  std::vector<Section>& Sections;
  std::vector<InputCounter::CountedLine>& Lines;
  NameIndex& SectionNames;
  MergeObserver* Observer;
  std::size_t FileIndex;
  std::uint32_t Current = NameIndex::kNone;

  bool Header(View name, std::uint32_t line) {
    std::u16string text = DecodePiece(name);
    const std::uint32_t hash = NameHash(text);
    const std::uint32_t found = SectionNames.Find(
        hash, [&](std::uint32_t at) { return NamesMatch(Sections[at].Name, text); });
    if (found != NameIndex::kNone) {
      Current = found;
      if (Observer != nullptr) Note(LineNoteKind::RepeatedHeader, line, u"[" + text + u"]");
      return true;
    }
    Current = static_cast<std::uint32_t>(Sections.size());
    SectionNames.Add(hash, Current);
    Sections.push_back({std::move(text), static_cast<std::uint32_t>(Lines.size()), line});
    return false;
  }

  void Value(View name, View value, std::uint32_t line) {
    if (value.find(Unit('=')) != View::npos) {
      if (Observer != nullptr) Note(LineNoteKind::SeveralEquals, line, LineText(name, value));
      return;
    }
    const std::optional<std::int64_t> number = TextToInt64(value);
    if (!number && Observer != nullptr) {
      const std::u16string ident = DecodePiece(name);
      const std::u16string text = DecodePiece(value);
      LineNote note = MakeNote(LineNoteKind::ValueNotRead, line, text);
      note.Ident = ident;
      Observer->LineNoted(FileIndex, note);
    }
    Lines.push_back({static_cast<std::uint32_t>(name.data() - Text),
                     static_cast<std::uint32_t>(name.size()), number.value_or(0)});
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

  std::u16string LineText(View name, View value) const {
    return DecodePiece(name) + u"=" + DecodePiece(value);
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

void AddChecked(std::int64_t& total, std::int64_t value, const TConfig& record) {
  if (__builtin_add_overflow(total, value, &total)) {
    throw OverflowError(u"The total of key \"" + record.Ident + u"\" in section \"" +
                        record.Section + u"\" exceeds the 64-bit integer range");
  }
}

void InputCounter::CountFile(std::size_t index, const std::u16string& path) {
  index_ = index;
  const platform::FileKind kind = platform::Files().Kind(path);
  if (observer_ != nullptr) observer_->FileStarted(index, path, KindOf(kind));
  // An absent file or a folder gives an empty document, which adds nothing.
  if (path.empty() || kind != platform::FileKind::File) return;

  FileBytes bytes = ReadFileBytes(path);
  const std::uint64_t size = bytes.Size;
  const std::string_view all = bytes.View();
  const TextEncoding encoding = DetectEncoding(all);
  const std::string_view body = BodyAfterMark(all, encoding);

  // Bytes are parsed as they are where every byte below 0x80 stands for its
  // own code unit whatever surrounds it; other text is decoded first.
  bool asBytes = false;
  bool utf8 = false;
  if (body.size() <= kLargestText) {
    if (encoding == TextEncoding::Utf8) {
      const Utf8Check check = CheckUtf8(body);
      asBytes = check.WellFormed;
      utf8 = true;
    } else if (encoding == TextEncoding::DefaultCodePage) {
      const Utf8Check check = CheckUtf8(body);
      if (check.Ascii || (check.WellFormed && platform::DefaultCodePageIsUtf8())) {
        asBytes = true;
        utf8 = true;
      } else if (platform::DefaultCodePageIsSingleByteAscii()) {
        asBytes = true;
      }
    }
  }
  if (asBytes && utf8) {
    Count(body, Utf8Pieces{});
  } else if (asBytes) {
    Count(body, CodePagePieces{});
  } else {
    std::u16string text = DecodeBody(body, encoding);
    bytes.Data.reset();
    if (text.size() > kLargestText) throw Failure(u"The document is too large");
    Count(std::u16string_view(text), SameUnits{});
  }
  if (observer_ != nullptr) observer_->FileDone(index, size);
}

template <typename Unit, typename Decode>
void InputCounter::Count(std::basic_string_view<Unit> text, const Decode& decode) {
  sections_.clear();
  lines_.clear();
  sectionNames_ = NameIndex();
  CountSink<Unit, Decode> sink{text.data(),   decode,    sections_, lines_,
                               sectionNames_, observer_, index_};
  ParseSectionValueText(text, sink);
  Replay(text.data(), decode);
}

template <typename Unit, typename Decode>
void InputCounter::Replay(const Unit* text, const Decode& decode) {
  for (std::size_t s = sections_.size(); s-- > 0;) {
    const Section& section = sections_[s];
    const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1].FirstLine : lines_.size();
    const std::uint32_t prefix = SectionHashPrefix(section.Name);
    lookups_.clear();
    wideIdents_.clear();
    for (std::size_t i = end; i-- > section.FirstLine;) {
      const CountedLine& line = lines_[i];
      const std::basic_string_view<Unit> ident(text + line.IdentStart, line.IdentLength);
      Lookup lookup{{}, 0, 0, false, line.Value, 0};
      if constexpr (std::is_same_v<Unit, char>) {
        if (IsAscii(ident)) {
          lookup.Ascii = true;
          lookup.AsciiIdent = ident;
          lookup.KeyHash = MergeKeyHashFrom(prefix, ident);
        }
      }
      if (!lookup.Ascii) {
        lookup.WideStart = static_cast<std::uint32_t>(wideIdents_.size());
        wideIdents_ += decode(ident);
        lookup.WideLength = static_cast<std::uint32_t>(wideIdents_.size() - lookup.WideStart);
        lookup.KeyHash = MergeKeyHashFrom(prefix, WideIdent(lookup));
      }
      lookups_.push_back(lookup);
    }
    CountLookups(section.Name);
  }
}

void InputCounter::CountLookups(const std::u16string& section) {
  for (std::size_t i = 0; i < lookups_.size(); ++i) {
    if (i + kSlotAhead < lookups_.size()) table_.PrefetchSlot(lookups_[i + kSlotAhead].KeyHash);
    if (i + kEntryAhead < lookups_.size()) table_.PrefetchEntry(lookups_[i + kEntryAhead].KeyHash);
    const Lookup& line = lookups_[i];
    TConfig* record = nullptr;
    const bool found = line.Ascii
                           ? table_.TryGetValue(line.KeyHash, section, line.AsciiIdent, record)
                           : table_.TryGetValue(line.KeyHash, section, WideIdent(line), record);
    if (found) {
      AddChecked(record->Value, line.Value, *record);
      continue;
    }
    records_.push_back(
        TConfig{section, line.Ascii ? Widen(line.AsciiIdent) : std::u16string(WideIdent(line)),
                line.Value});
    const TConfig& added = records_.back();
    table_.Add(line.KeyHash, added.Section, added.Ident, &records_.back());
  }
}

}  // namespace tarnwick
