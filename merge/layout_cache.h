// The cache of the last file's layout (merge/README.md): for each section
// name the merge has met, the record that each place of its last count
// found, the bytes of the key names read there, the values the expected run
// counted there that the records do not hold yet, and the section counted
// after it. Files that list their sections and keys as the last one did find
// their records here, without a probe of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "document/name_index.h"
#include "document/short_name.h"
#include "merge/config.h"

namespace tarnwick {

// What kept bytes are: bytes of UTF-8, bytes of the default code page, or
// the bytes of UTF-16 code units. The same bytes in another form are another
// text, and UTF-16 takes two of them a unit.
enum class KeptForm : std::uint8_t { CodePageBytes, Utf8Bytes, Utf16Units };

// The form of the units of text read as Unit, whose pieces Decode decodes.
template <typename Unit, typename Decode>
constexpr KeptForm KeptFormOf() {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return KeptForm::Utf16Units;
  } else {
    return Decode::kUtf8 ? KeptForm::Utf8Bytes : KeptForm::CodePageBytes;
  }
}

// A name of 8 * kWords bytes at most as a file gave it, with the form of its
// bytes: the same bytes in the same form are the same text.
template <std::size_t kWords>
struct KeptBytes : ShortName<kWords> {
  static constexpr std::uint8_t kNone = 0xFF;
  KeptForm Form = KeptForm::CodePageBytes;

  KeptBytes() { this->Length = kNone; }

  // Whether these are the kept bytes, field by field: a line's bytes stay in
  // registers, where a whole record built to compare would be stored and
  // read back at once, which the processor forwards slowly.
  [[gnu::always_inline]] bool Holds(const ShortName<kWords>& name, KeptForm form) const {
    return Form == form && this->Same(name);
  }
  // Whether these are the bytes of a name read in this form.
  [[gnu::always_inline]] bool Names(KeptForm form) const {
    return this->Length != kNone && this->Length != 0 && Form == form;
  }
  void Keep(const ShortName<kWords>& name, KeptForm form) {
    static_cast<ShortName<kWords>&>(*this) = name;
    Form = form;
  }
  void Forget() { this->Length = kNone; }
};

// A key's name as a place keeps it, the units of its line up to its value
// where the line was written by hand, and the sum of the values that the
// expected run counted at the place and that its record does not hold yet:
// a run of them reads and writes these alone, not a record apiece.
struct SeenBytes : KeptBytes<2> {
  KeptBytes<2> Prefix;
  std::int64_t Held = 0;

  void Forget() {
    KeptBytes<2>::Forget();
    Prefix.Forget();
  }
};
static_assert(sizeof(SeenBytes) == 2 * sizeof(ShortName<2>) + sizeof(std::int64_t),
              "the kept bytes' flags lie in the names' padding");
// A section's name, kept beside the list: the list's fields so stay in two cache lines.
using HeaderBytes = KeptBytes<4>;

// One section name's entry in the cache, and, for the name's fold (the first
// entry whose name matches it without regard to case), the file that opened
// the fold last: a file's headers that match open one section of it.
struct RecentSection {
  std::u16string Name;
  std::uint32_t Prefix = 0;  // the merge-key hash prefix of the name
  std::uint32_t Next = NameIndex::kNone;
  std::uint32_t Fold = NameIndex::kNone;
  // Of a fold: the serial of the file that opened it last, which entry
  // opened it there, and the line of that header.
  std::uint32_t FileSerial = 0;
  std::uint32_t FirstInFile = NameIndex::kNone;
  std::uint32_t HeaderLineInFile = 0;
  std::vector<TConfig*> Records;  // the record of each place
  std::vector<SeenBytes> Seen;    // none, or one for each place
};

class LayoutCache {
 public:
  static constexpr std::uint32_t kNone = NameIndex::kNone;
  // How many places of a section the cache keeps; lines past it ask the table.
  static constexpr std::size_t kMostPlaces = std::size_t{1} << 16;

  RecentSection& operator[](std::uint32_t at) { return sections_[at]; }
  const RecentSection& operator[](std::uint32_t at) const { return sections_[at]; }
  HeaderBytes& Header(std::uint32_t at) { return headers_[at]; }
  const HeaderBytes& Header(std::uint32_t at) const { return headers_[at]; }

  // The entry of this name, made when there is none.
  std::uint32_t Named(const std::u16string& name);
  // The entry of this name counted after previous (kNone for the first),
  // which then has it as its next: the replay walks sections in order too.
  std::uint32_t Following(std::uint32_t previous, const std::u16string& name);

  // Notes in at's fold that the file of this serial opened it at line;
  // returns the fold.
  [[gnu::always_inline]] std::uint32_t MarkOpened(std::uint32_t at, std::uint32_t fileSerial,
                                                  std::uint32_t line) {
    const std::uint32_t fold = sections_[at].Fold;
    RecentSection& folded = sections_[fold];
    folded.FileSerial = fileSerial;
    folded.FirstInFile = at;
    folded.HeaderLineInFile = line;
    return fold;
  }
  // Whether the file of this serial opened at's fold already.
  bool OpenedIn(std::uint32_t at, std::uint32_t fileSerial) const {
    return sections_[sections_[at].Fold].FileSerial == fileSerial;
  }

  // Makes record the one of a place, which a section's first kMostPlaces
  // places keep; a place whose record changes adds what it holds to the old
  // one and forgets its bytes.
  // Inline: the lookups place a record a line.
  static void Place(RecentSection& recent, std::size_t place, TConfig* record) {
    if (place < recent.Records.size()) {
      if (recent.Records[place] != record) {
        if (place < recent.Seen.size()) {
          AddHeld(recent.Seen[place], *recent.Records[place]);
          recent.Seen[place].Forget();
        }
        recent.Records[place] = record;
      }
    } else if (place < kMostPlaces) {
      recent.Records.push_back(record);
      if (!recent.Seen.empty()) recent.Seen.emplace_back();
    }
  }
  // The bytes a place keeps, made room for when first asked.
  static SeenBytes& SeenAt(RecentSection& recent, std::size_t place) {
    // Mostly every place comes to keep its bytes: room for them all at once.
    if (recent.Seen.empty()) recent.Seen.resize(recent.Records.size());
    return recent.Seen[place];
  }

  // Adds what every place holds into its record: the records hold every
  // total once this has run.
  void FlushHeld();
  // Forgets every place's record and bytes, after FlushHeld; the section
  // names and folds stay.
  void ForgetPlaces();
  // Forgets the whole layout: places, bytes, the order of the sections and
  // the kept header bytes, as if no file had been counted before.
  void ForgetLayout();

 private:
  // Adds what a place holds into its record; within the budget, like every
  // value the forward count adds.
  static void AddHeld(SeenBytes& seen, TConfig& record) {
    record.Value += seen.Held;
    seen.Held = 0;
  }

  std::vector<RecentSection> sections_;
  std::vector<HeaderBytes> headers_;  // one for each entry
  NameIndex byName_;                  // by Prefix, names compared exactly
  NameIndex folds_;                   // the folds by NameHash
};

}  // namespace tarnwick
