#include "document/section_value_document.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/failure.h"
#include "document/integer_text.h"
#include "document/key_forms.h"
#include "document/key_text.h"
#include "document/line_parser.h"
#include "document/name_index.h"
#include "document/name_match.h"
#include "platform/large_allocator.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kNone = NameIndex::kNone;

// One stored line: its units in the document's text and the length of its
// name (the whole line for a bare entry).
struct Entry {
  std::uint32_t Start = 0;
  std::uint32_t Length = 0;
  std::uint32_t NameLength = 0;
};

// A section's entries are a run of consecutive records, then the records
// appended after another section's; a parsed section is a run alone.
struct Section {
  std::uint32_t NameStart = 0;
  std::uint32_t NameLength = 0;
  std::uint32_t First = 0;
  std::uint32_t Count = 0;
  std::vector<std::uint32_t> Later;
  // Per section, so that one section's lookups stay close in memory; built at
  // the first lookup, so documents only read line by line never pay for it.
  mutable NameIndex Entries;
  mutable bool Indexed = false;
};

// Gives back a reservation that is far larger than what was used.
template <typename Container>
void ShrinkIfSparse(Container& container) {
  if (container.capacity() - container.size() > container.size() / 4) container.shrink_to_fit();
}

// A name's length in code units, and the name written as code units where
// there is room: a key name may be held one byte a unit.
std::size_t LengthOf(std::u16string_view name) { return name.size(); }
std::size_t LengthOf(const KeyText& name) { return name.Size(); }
char16_t* CopyName(std::u16string_view name, char16_t* out) {
  return std::copy(name.begin(), name.end(), out);
}
char16_t* CopyName(const KeyText& name, char16_t* out) { return name.CopyTo(out); }

// Below this size the text is never compacted; rewrites there cost little.
constexpr std::size_t kCompactFloor = 1 << 16;

// An empty name is kept at the start of the text, which no rewrite shortens
// past; kept at the end, it would fall outside when the last line shrinks.
std::uint32_t NameStartOf(std::size_t start, std::size_t length) {
  return length == 0 ? 0 : static_cast<std::uint32_t>(start);
}

}  // namespace

struct TSectionValueDocument::Data {
  std::u16string FileName;
  std::optional<TextEncoding> Encoding;
  std::u16string Text;      // every section name and stored line, one after another
  std::size_t Garbage = 0;  // units of Text that no name or line refers to any more
  std::vector<Section> Sections;
  LargeVector<Entry> Entries;
  NameIndex SectionIndex;
  // The section of the last write and its NameHash.
  std::uint32_t LastWritten = kNone;
  std::uint32_t LastWrittenHash = 0;

  std::u16string_view SectionName(const Section& section) const {
    return std::u16string_view(Text).substr(section.NameStart, section.NameLength);
  }
  std::u16string_view Line(const Entry& entry) const {
    return std::u16string_view(Text).substr(entry.Start, entry.Length);
  }
  std::u16string_view Name(const Entry& entry) const {
    return std::u16string_view(Text).substr(entry.Start, entry.NameLength);
  }

  // Calls visit with every entry of a section, in order.
  template <typename Visit>
  void ForEachEntry(const Section& section, const Visit& visit) const {
    for (std::uint32_t at = section.First; at < section.First + section.Count; ++at) visit(at);
    for (const std::uint32_t at : section.Later) visit(at);
  }

  // Makes room for units more code units, within what a record can address.
  void ReserveText(std::size_t units) {
    if (units > kLargestText - Text.size()) ThrowTooLarge();
    if (Text.size() + units > Text.capacity()) RoomForText(Text.size() + units + Text.size() / 2);
  }

  // Room for units code units in all, which the text then fills.
  void RoomForText(std::size_t units) {
    Text.reserve(units);
    platform::AdviseFilledWhole(Text.data(), Text.capacity() * sizeof(char16_t));
  }

  std::uint32_t FindSection(std::u16string_view name, std::uint32_t hash) const {
    return SectionIndex.Find(
        hash, [&](std::uint32_t at) { return NamesMatch(SectionName(Sections[at]), name); });
  }

  // An entry's name is a std::u16string_view or a KeyText.
  template <typename EntryName>
  std::uint32_t FindEntry(std::uint32_t section, const EntryName& name, std::uint32_t hash) const {
    IndexEntries(section);
    return FindIndexedEntry(section, name, hash);
  }

  template <typename EntryName>
  std::uint32_t FindIndexedEntry(std::uint32_t section, const EntryName& name,
                                 std::uint32_t hash) const {
    return Sections[section].Entries.Find(
        hash, [&](std::uint32_t at) { return NamesMatch(Name(Entries[at]), name); });
  }

  template <typename EntryName>
  std::uint32_t FindEntry(std::u16string_view section, const EntryName& name) const {
    const std::uint32_t at = FindSection(section, NameHash(section));
    return at == kNone ? kNone : FindEntry(at, name, NameHash(name));
  }

  template <typename EntryName>
  std::optional<std::u16string> ValueOf(std::u16string_view section, const EntryName& name) const {
    const std::uint32_t at = FindEntry(section, name);
    if (at == kNone) return std::nullopt;
    const Entry& entry = Entries[at];
    if (entry.NameLength == entry.Length) return std::nullopt;  // a bare entry
    return std::u16string(Line(entry).substr(entry.NameLength + 1));
  }

  template <typename EntryName>
  std::optional<StoredNames> NamesOf(std::u16string_view section, const EntryName& name) const {
    const std::uint32_t at = FindSection(section, NameHash(section));
    if (at == kNone) return std::nullopt;
    const std::uint32_t entry = FindEntry(at, name, NameHash(name));
    if (entry == kNone) return std::nullopt;
    return StoredNames{SectionName(Sections[at]), Name(Entries[entry])};
  }

  // Adds a section whose name is already stored at nameStart.
  std::uint32_t AddSection(std::size_t nameStart, std::size_t nameLength, std::uint32_t hash) {
    Section section;
    section.NameStart = NameStartOf(nameStart, nameLength);
    section.NameLength = static_cast<std::uint32_t>(nameLength);
    section.First = static_cast<std::uint32_t>(Entries.size());
    const auto at = static_cast<std::uint32_t>(Sections.size());
    Sections.push_back(std::move(section));
    SectionIndex.Add(hash, at);
    return at;
  }

  std::uint32_t AddSection(std::u16string_view name, std::uint32_t hash) {
    ReserveText(name.size());
    const std::size_t start = Text.size();
    Text.append(name);
    return AddSection(start, name.size(), hash);
  }

  // The section a write of a pair with this EntryHash lands in, added when missing.
  [[gnu::always_inline]] std::uint32_t SectionForWrite(std::u16string_view name,
                                                       std::uint64_t entryHash) {
    const auto hash = SectionHashOf(entryHash);
    // A merge writes mostly into the section it wrote last. No two sections
    // match one name, so a name that is that section's own, unit for unit, is it.
    if (LastWritten != kNone && hash == LastWrittenHash &&
        SameKeyText(SectionName(Sections[LastWritten]), name)) {
      return LastWritten;
    }
    std::uint32_t at = FindSection(name, hash);
    if (at == kNone) at = AddSection(name, hash);
    LastWritten = at;
    LastWrittenHash = hash;
    return at;
  }

  // Appends an entry whose line is already stored to the end of a section;
  // the caller indexes it.
  [[gnu::always_inline]] std::uint32_t AddEntry(std::uint32_t section, const Entry& entry) {
    const auto at = static_cast<std::uint32_t>(Entries.size());
    Entries.push_back(entry);
    Section& owner = Sections[section];
    if (owner.Later.empty() && owner.First + owner.Count == at) {
      ++owner.Count;
    } else {
      AddLater(owner, at);
    }
    return at;
  }

  // Kept apart, so that the common append stays small enough to inline.
  [[gnu::noinline]] static void AddLater(Section& owner, std::uint32_t at) {
    owner.Later.push_back(at);
  }

  // Appends the stored line name "=" value at the end of a section.
  template <typename EntryName>
  [[gnu::always_inline]] std::uint32_t AppendEntry(std::uint32_t section, const EntryName& name,
                                                   std::u16string_view value) {
    const std::size_t nameLength = LengthOf(name);
    const std::size_t length = nameLength + 1 + value.size();
    ReserveText(length);
    Entry entry;
    entry.Start = static_cast<std::uint32_t>(Text.size());
    entry.Length = static_cast<std::uint32_t>(length);
    entry.NameLength = static_cast<std::uint32_t>(nameLength);
    // Made to its length once, within the reservation, and then filled.
    Text.resize(Text.size() + length);
    char16_t* out = CopyName(name, Text.data() + entry.Start);
    *out++ = u'=';
    std::copy(value.begin(), value.end(), out);
    return AddEntry(section, entry);
  }

  // Gives an entry the stored line of its own name, "=", value.
  void ReplaceValue(std::uint32_t at, std::u16string_view value) {
    Entry& entry = Entries[at];
    const std::size_t length = std::size_t{entry.NameLength} + 1 + value.size();
    if (entry.Start + entry.Length == Text.size()) {
      // The last line of the text grows or shrinks where it stands.
      ReserveText(length > entry.Length ? length - entry.Length : 0);
      Text.resize(entry.Start + entry.NameLength);
      Text.push_back(u'=');
      Text.append(value);
    } else if (length <= entry.Length) {
      // A value no longer than the old one is written over it in place.
      const std::size_t equals = std::size_t{entry.Start} + entry.NameLength;
      Text[equals] = u'=';
      std::copy(value.begin(), value.end(), Text.data() + equals + 1);
      Garbage += entry.Length - length;
    } else {
      // The line moves to the end; the reservation keeps its old name in place while copied.
      ReserveText(length);
      const std::size_t start = Text.size();
      Text.append(Text.data() + entry.Start, entry.NameLength);
      Text.push_back(u'=');
      Text.append(value);
      Garbage += entry.Length;
      entry.Start = static_cast<std::uint32_t>(start);
    }
    entry.Length = static_cast<std::uint32_t>(length);
    if (Garbage > Text.size() / 2 && Text.size() > kCompactFloor) Compact();
  }

  // Copies every live name and line into a fresh text, dropping the rest.
  void Compact() {
    std::u16string text;
    text.reserve(Text.size() - Garbage);
    for (Section& section : Sections) {
      const std::uint32_t start = NameStartOf(text.size(), section.NameLength);
      text.append(SectionName(section));
      section.NameStart = start;
    }
    for (Entry& entry : Entries) {
      const auto start = static_cast<std::uint32_t>(text.size());
      text.append(Line(entry));
      entry.Start = start;
    }
    Text.swap(text);
    Garbage = 0;
  }

  // The code units the save hands on.
  std::size_t SavedUnits() const {
    std::size_t units = 0;
    for (const Section& section : Sections) units += section.NameLength;
    for (const Entry& entry : Entries) units += entry.Length;
    return SavedText::Units(units, Sections.size(), Entries.size());
  }

  struct ParseSink;
  void Parse(std::u16string text);
  void IndexEntries(std::uint32_t section) const;
};

// The document's side of the parser: keeps each header and entry by moving its
// text down over text already read. Lines come in order and no stored line is
// longer than its file line, so each is written over text that has been read.
struct TSectionValueDocument::Data::ParseSink {
  Data& Document;
  std::size_t Written = 0;
  std::uint32_t Current = kNone;

  std::size_t Keep(std::u16string_view piece) {
    const std::size_t start = Written;
    std::char_traits<char16_t>::move(Document.Text.data() + Written, piece.data(), piece.size());
    Written += piece.size();
    return start;
  }

  bool Header(std::u16string_view name, std::u16string_view /*line*/, std::uint32_t /*number*/) {
    const std::uint32_t hash = NameHash(name);
    Current = Document.FindSection(name, hash);
    if (Current != kNone) return true;
    Current = Document.AddSection(Keep(name), name.size(), hash);
    return false;
  }

  void Value(std::u16string_view name, std::u16string_view value, bool /*severalEquals*/,
             std::uint32_t /*line*/) {
    Entry entry;
    entry.Start = static_cast<std::uint32_t>(Keep(name));
    entry.NameLength = static_cast<std::uint32_t>(name.size());
    Keep(u"=");
    Keep(value);
    entry.Length = static_cast<std::uint32_t>(Written - entry.Start);
    Document.AddEntry(Current, entry);
  }

  void Bare(std::u16string_view line, std::uint32_t /*line*/) {
    Entry entry;
    entry.Start = static_cast<std::uint32_t>(Keep(line));
    entry.NameLength = static_cast<std::uint32_t>(line.size());
    entry.Length = entry.NameLength;
    Document.AddEntry(Current, entry);
  }

  void Ignored(std::u16string_view /*line*/, std::uint32_t /*number*/, IgnoredLine /*why*/) {}
};

void TSectionValueDocument::Data::Parse(std::u16string text) {
  Text = std::move(text);
  if (Text.size() > kLargestText) ThrowTooLarge();
  ParseSink sink{*this};
  // The parser reads through a view while the sink writes behind it.
  ParseSectionValueText(std::u16string_view(Text), sink);
  Text.resize(sink.Written);
}

void TSectionValueDocument::Data::IndexEntries(std::uint32_t section) const {
  const Section& owner = Sections[section];
  if (owner.Indexed) return;
  owner.Indexed = true;
  NameIndex& index = owner.Entries;
  index.Reserve(owner.Count + owner.Later.size());
  // Only the first entry of a name is indexed: every lookup resolves to it.
  ForEachEntry(owner, [&](std::uint32_t at) {
    const std::u16string_view name = Name(Entries[at]);
    const std::uint32_t hash = NameHash(name);
    if (FindIndexedEntry(section, name, hash) == kNone) index.Add(hash, at);
  });
  // A section of repeated names keeps an index for its distinct names only.
  index.ShrinkToFit();
}

TSectionValueDocument::TSectionValueDocument(std::u16string fileName)
    : data_(std::make_unique<Data>()) {
  data_->FileName = std::move(fileName);
  if (data_->FileName.empty() ||
      platform::Files().Kind(data_->FileName) != platform::FileKind::File) {
    return;
  }
  TextEncoding used = TextEncoding::DefaultCodePage;
  data_->Parse(LoadTextFromFile(data_->FileName, std::nullopt, &used));
  data_->Encoding = used;
  // The line bounds are gone by now, so trimming the reservations adds no peak.
  ShrinkIfSparse(data_->Text);
  ShrinkIfSparse(data_->Entries);
}

TSectionValueDocument::~TSectionValueDocument() = default;

void TSectionValueDocument::ReadSections(TStrings& strings) const {
  strings.clear();
  strings.reserve(data_->Sections.size());
  for (const Section& section : data_->Sections) {
    strings.emplace_back(data_->SectionName(section));
  }
}

void TSectionValueDocument::ReadSectionValues(std::u16string_view section,
                                              TStrings& strings) const {
  strings.clear();
  const std::uint32_t at = data_->FindSection(section, NameHash(section));
  if (at == kNone) return;
  const Section& found = data_->Sections[at];
  strings.reserve(found.Count + found.Later.size());
  data_->ForEachEntry(found, [&](std::uint32_t entry) {
    strings.emplace_back(data_->Line(data_->Entries[entry]));
  });
}

std::optional<std::u16string> TSectionValueDocument::ReadValue(std::u16string_view section,
                                                               std::u16string_view ident) const {
  return data_->ValueOf(section, ident);
}

std::optional<std::u16string> TSectionValueDocument::ReadValue(std::u16string_view section,
                                                               const KeyText& ident) const {
  return data_->ValueOf(section, ident);
}

std::optional<StoredNames> TSectionValueDocument::NamesOf(std::u16string_view section,
                                                          std::u16string_view ident) const {
  return data_->NamesOf(section, ident);
}

std::optional<StoredNames> TSectionValueDocument::NamesOf(std::u16string_view section,
                                                          const KeyText& ident) const {
  return data_->NamesOf(section, ident);
}

std::u16string TSectionValueDocument::ReadString(std::u16string_view section,
                                                 std::u16string_view ident,
                                                 std::u16string_view def) const {
  return ReadValue(section, ident).value_or(std::u16string(def));
}

std::int32_t TSectionValueDocument::ReadInteger(std::u16string_view section,
                                                std::u16string_view ident, std::int32_t def) const {
  return TextToInt32(ReadString(section, ident, u"")).value_or(def);
}

void TSectionValueDocument::WriteString(std::u16string_view section, std::u16string_view ident,
                                        std::u16string_view value) {
  WriteHashed(section, ident, value, EntryHash(section, ident));
}

template <typename Ident>
void TSectionValueDocument::WriteHashed(std::u16string_view section, const Ident& ident,
                                        std::u16string_view value, std::uint64_t entryHash) {
  const std::uint32_t at = data_->SectionForWrite(section, entryHash);
  const auto identHash = IdentHashOf(entryHash);
  const std::uint32_t entry = data_->FindEntry(at, ident, identHash);
  if (entry == kNone) {
    const std::uint32_t added = data_->AppendEntry(at, ident, value);
    data_->Sections[at].Entries.Add(identHash, added);
  } else {
    data_->ReplaceValue(entry, value);
  }
}

bool TSectionValueDocument::Empty() const { return data_->Sections.empty(); }

void TSectionValueDocument::PrefetchWrite(std::u16string_view section,
                                          std::uint64_t entryHash) const {
  const std::uint32_t at = data_->FindSection(section, SectionHashOf(entryHash));
  if (at != kNone && data_->Sections[at].Indexed) {
    data_->Sections[at].Entries.Prefetch(IdentHashOf(entryHash));
  }
}

void TSectionValueDocument::WriteInt64(std::u16string_view section, std::u16string_view ident,
                                       std::int64_t value) {
  WriteInt64(section, ident, value, EntryHash(section, ident));
}

void TSectionValueDocument::WriteInt64(std::u16string_view section, std::u16string_view ident,
                                       std::int64_t value, std::uint64_t entryHash) {
  WriteHashed(section, ident, DecimalText(value).View(), entryHash);
}

void TSectionValueDocument::WriteInt64(std::u16string_view section, const KeyText& ident,
                                       std::int64_t value, std::uint64_t entryHash) {
  WriteHashed(section, ident, DecimalText(value).View(), entryHash);
}

void SavedText::Entry(const KeyText& name, std::u16string_view value) {
  // Written in the run where it fits, as nearly every line does; a longer
  // line goes as its pieces, which the runs put one after another.
  char16_t* out = runs_.LineRoom(name.Size() + 1 + value.size());
  if (out == nullptr) {
    runs_.Put(name.Text());
    runs_.Put(u"=");
    runs_.PutLine(value);
    return;
  }
  out = name.CopyTo(out);
  *out++ = u'=';
  std::copy(value.begin(), value.end(), out);
}

void TSectionValueDocument::UpdateFile() const {
  SaveTextToFile(
      [this](const TextSink& put) {
        TextRuns runs(put);
        SavedText text(runs);
        for (const Section& section : data_->Sections) {
          text.Header(data_->SectionName(section));
          data_->ForEachEntry(
              section, [&](std::uint32_t entry) { text.Line(data_->Line(data_->Entries[entry])); });
          text.EndSection();
        }
        runs.Finish();
      },
      data_->FileName, data_->Encoding, data_->SavedUnits());
}

void TSectionValueDocument::CheckUpdateFile() const { CheckSaveToFile(data_->FileName); }

const std::u16string& TSectionValueDocument::FileName() const { return data_->FileName; }

std::optional<TextEncoding> TSectionValueDocument::Encoding() const { return data_->Encoding; }

}  // namespace tarnwick
