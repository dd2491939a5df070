// Counting one listed file into the accumulation table without building a
// document: the file goes through the section-value parser once, and each
// line that counts is looked up and added as the parser reaches it.
//
// The merge's order is that of a replay from the last section to the first
// and within each section from the last line to the first, the order in
// which records are first seen. That order fixes each new key's slot in the
// table, and the slot order is the order in which new entries appear in
// ok.txt: the plain forward order would reorder users' files. Counting
// forward keeps it in two ways:
// - a file's new keys wait beside the table and enter it at the file's end,
//   the one whose last line comes latest first, which is the order of first
//   sight backwards;
// - which total leaves 64 bits first depends on the order of the additions,
//   so a file is counted forward only while the values counted so far cannot
//   bring any total to the limit in any order. Past that, the file is parsed
//   again and replayed backwards, and so is every file after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "document/short_name.h"
#include "document/name_index.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"
#include "merge/merge_observer.h"
#include "merge/records.h"

namespace tarnwick {

// Adds value to a record's total, or to a total of its entry. Throws
// OverflowError "The total of key "%s" in section "%s" exceeds the 64-bit
// integer range" for the record when the sum leaves 64 bits.
[[noreturn]] void ThrowTotalOverflow(const TConfig& record);
inline void AddChecked(std::int64_t& total, std::int64_t value, const TConfig& record) {
  // Inline, with the throw out of the way: the count adds once a line.
  if (__builtin_add_overflow(total, value, &total)) ThrowTotalOverflow(record);
}

// A name of 8 * kWords bytes at most as a file gave it, with how its bytes
// decode: the same bytes in the same form are the same text.
template <std::size_t kWords>
struct KeptBytes : ShortName<kWords> {
  static constexpr std::size_t kMost = 8 * kWords;
  static constexpr std::uint8_t kNone = 0xFF;
  bool Utf8 = false;

  KeptBytes() { this->Length = kNone; }

  // Whether these are the kept bytes, field by field: a line's bytes stay in
  // registers, where a whole record built to compare would be stored and
  // read back at once, which the processor forwards slowly.
  [[gnu::always_inline]] bool Holds(const ShortName<kWords>& name, bool utf8) const {
    return Utf8 == utf8 && this->Same(name);
  }
  // Whether these are the bytes of a name read in the form utf8 tells.
  [[gnu::always_inline]] bool Names(bool utf8) const {
    return this->Length != kNone && this->Length != 0 && Utf8 == utf8;
  }
  void Keep(const ShortName<kWords>& name, bool utf8) {
    static_cast<ShortName<kWords>&>(*this) = name;
    Utf8 = utf8;
  }
};
// A key's name, as most are short, as a place keeps it, with the sum of the
// values that the expected lines counted at the place and that its record
// does not hold yet: a run of them reads and writes these alone.
struct SeenBytes : KeptBytes<2> {
  std::int64_t Held = 0;
};
static_assert(sizeof(SeenBytes) == 32, "the kept bytes' flags lie in the name's padding");
// A section's name, as most are longer: 32 bytes hold ten Chinese characters
// of UTF-8.
using HeaderBytes = KeptBytes<4>;

class InputCounter {
 public:
  InputCounter(TAccumulationTable& table, Records& records, MergeObserver* observer)
      : table_(table), records_(records), observer_(observer) {}

  // Adds the values of one listed file; a missing file or a folder adds
  // nothing. Throws what loading the file as a document throws, and
  // OverflowError when a total leaves 64 bits. The file's data is released
  // before it returns.
  void CountFile(std::size_t index, const std::u16string& path);
  // Adds into the records what their places hold back; the records hold
  // every total once this has run after the last file.
  void AddHeldTotals();

  // A section of the file being counted, in file order.
  struct Section {
    std::u16string Name;      // as its first header gives it
    std::uint32_t FirstLine;  // the number of lines counted before it
    std::uint32_t HeaderLine;
  };
  // For the backward replay, a line that holds exactly one "=": where its key
  // name stands in the file's text, and its value (0 when that does not convert).
  struct CountedLine {
    std::uint32_t IdentStart;
    std::uint32_t IdentLength;
    std::int64_t Value;
  };
  // What a section's count looks up: the key name in the form the file's
  // text gives it, its value, and the merge key's hash once a lookup needs it.
  // ASCII and well-formed UTF-8 names are looked up as their bytes stand;
  // other names are code units, of UTF-16 text or decoded into the section's
  // wide key names (whose place is kept until they stop growing).
  enum class IdentForm : std::uint8_t { Ascii, Utf8, Wide };
  struct Lookup {
    IdentForm Form = IdentForm::Ascii;
    std::string_view Bytes;
    std::u16string_view Wide;
    std::uint32_t WideStart = 0;
    std::uint32_t WideLength = 0;
    std::int64_t Value = 0;
    bool Hashed = false;
    std::uint32_t KeyHash = 0;
  };

 private:
  struct RecentSection;

  template <typename Unit, typename Decode>
  void Count(std::basic_string_view<Unit> text, const Decode& decode);
  // The forward count; false when it stopped because a total might reach the
  // 64-bit limit, with what it added still in the totals.
  template <typename Unit, typename Decode>
  bool CountForward(std::basic_string_view<Unit> text, const Decode& decode);
  // Parses the file into the lists, takes back the first `added` lines that
  // a stopped forward count added, and replays the lists backwards.
  template <typename Unit, typename Decode>
  void CountBackward(std::basic_string_view<Unit> text, const Decode& decode, bool notes,
                     std::size_t added);
  template <typename Unit, typename Decode>
  void TakeBack(const Unit* text, const Decode& decode, std::size_t added);
  template <typename Unit, typename Decode>
  void Replay(const Unit* text, const Decode& decode);

  // Steps of the forward count, which the parser's sink calls.
  template <typename Unit, typename Decode>
  friend struct ForwardCount;
  // Whether a place's record holds the line's key name: the bytes the place
  // last kept, or else the record's text, whose bytes it keeps then.
  template <typename Unit, typename Decode>
  [[gnu::always_inline]] inline bool HoldsStoredText(RecentSection& recent, std::size_t place,
                                                     std::basic_string_view<Unit> ident,
                                                     const Decode& decode);
  template <typename Unit, typename Decode>
  [[gnu::always_inline]] inline void TakeLine(std::basic_string_view<Unit> ident,
                                              std::int64_t value, const Decode& decode);
  // Whether the record at the cursor holds the line's key name, as far as a
  // look without a call tells: a short ASCII name by the words of its bytes,
  // another short name of bytes by the bytes its place kept, units as they
  // stand. False sends the line the long way, which tells for certain.
  template <typename Unit, typename Decode>
  [[gnu::always_inline]] inline bool CursorHolds(std::basic_string_view<Unit> ident,
                                                 const Decode& decode) const;
  // The lines from the reader's start on that it reads with the names
  // CursorHolds would find at the cursor, counted as TakeLine counts each;
  // returns where the first line not taken starts.
  template <typename Reader, typename Decode>
  [[gnu::always_inline]] inline std::size_t TakeExpectedLines(Reader lines, std::uint32_t& number,
                                                              const Decode& decode);
  // Its loop, a function of its own, whose registers the parse loop does
  // not crowd: the lines of a section, then the header of the section the
  // last file listed next, when it opens one this file has not.
  template <typename Reader, typename Decode>
  [[gnu::noinline]] std::size_t TakeExpectedRun(Reader lines, std::uint32_t& number,
                                                const Decode& decode);
  template <typename Reader, typename Decode>
  [[gnu::always_inline]] inline void TakeExpectedKeys(Reader& lines, std::uint32_t& number,
                                                      const Decode& decode);
  // Its loop over the next places, with the name of the i-th at nameAt(i,
  // room), which may fill room with it, or null for none, and its total at
  // totalAt(i, places); returns how many it counted.
  template <typename Reader, typename NameAt, typename TotalAt>
  [[gnu::always_inline]] inline std::size_t TakeNamedKeys(Reader& lines, std::size_t places,
                                                          const NameAt& nameAt,
                                                          const TotalAt& totalAt);
  // The section the last file listed next, where its header is known by
  // the bytes it kept in the form utf8 tells, with those bytes in name; or
  // kNone, as for a section that this file has opened already.
  [[gnu::always_inline]] inline std::uint32_t ExpectedHeader(bool utf8,
                                                            ShortSectionName& name) const;
  // The same for text of code units, by the section's name.
  std::uint32_t ExpectedUnitsHeader(ShortKeyName& name) const;
  // The section the last file listed after the one before; kNone when
  // there is none.
  [[gnu::always_inline]] inline std::uint32_t NextListedSection() const;
  // The same, unless this file has opened it already.
  [[gnu::always_inline]] inline std::uint32_t NextUnopenedSection() const;
  // Adds a value to the record of the place of the section's next line, in
  // the slots of its recent list up to end.
  [[gnu::always_inline]] inline void CountAtPlace(TConfig* const* place, TConfig* const* end,
                                                  std::int64_t value);
  // Every line that the cursor does not count: out of the parse loop, which
  // so stays small.
  template <typename Unit, typename Decode>
  [[gnu::noinline]] void TakeOtherLine(std::basic_string_view<Unit> ident, std::int64_t value,
                                       const Decode& decode);
  // Opens the section a header names, from the section the last file listed
  // next where it is that one; true when the file named it already, whose
  // section stays the one read.
  template <typename Unit, typename Decode>
  bool OpenSection(std::basic_string_view<Unit> name, std::uint32_t line, const Decode& decode);
  // Makes the recent section at the one being read, its header at line.
  void EnterSection(std::uint32_t at, std::uint32_t line);
  // The same where the expected lines go on into it.
  [[gnu::always_inline]] inline void EnterExpectedSection(std::uint32_t at, std::uint32_t line);
  // Notes in the Fold of the recent section at that this file opened it at line.
  [[gnu::always_inline]] inline void MarkOpened(std::uint32_t at, std::uint32_t line);
  // Names in a note the section being read and the line of its first header.
  void NameSection(LineNote& note) const;
  // Points the cursor at the section's place for the next line, or sets it
  // aside while a lookup waits or the count has stopped.
  void AimCursor();
  void SetCursorAside() {
    next_ = nullptr;
    placesEnd_ = nullptr;
  }
  // The recent section the last file listed after the one before, when the
  // header names it, or kNone: files that list their sections in the same
  // order neither decode nor hash their names again.
  template <typename Unit, typename Decode>
  std::uint32_t ExpectedSection(std::basic_string_view<Unit> name, const Decode& decode);
  void CountPending();
  // Makes record the one of a place of the recent list, which keeps a
  // section's first places alone.
  static void PlaceRecord(RecentSection& recent, std::size_t place, TConfig* record);
  // Adds what a place holds back into its record.
  static void AddHeld(SeenBytes& seen, TConfig& record);
  // The same, and forgets the place's bytes.
  static void ForgetKept(SeenBytes& seen, TConfig& record);
  void EnterNewRecords();
  void ForgetNewRecords(std::size_t recordsBefore);
  // Spends a value's size from the budget; false when it does not fit.
  bool Spend(std::int64_t value);

  template <typename Unit, typename Decode>
  Lookup LookupOf(std::basic_string_view<Unit> ident, std::int64_t value, const Decode& decode);
  void PointAtWideIdents();
  // Counts lookups_, lines of one section from its place `counted` on, in
  // the list's order; forward, the first of them is the file's line `firstLine`.
  template <bool kForward>
  void CountLookups(RecentSection& recentSection, std::size_t counted, std::uint32_t firstLine);
  // Steps of CountLookups, which runs them once a line: kept inline there,
  // where a call apiece would cost more than they do.
  [[gnu::always_inline]] inline void PrefetchAhead(std::size_t i, std::size_t place,
                                                   std::uint32_t prefix,
                                                   const std::vector<TConfig*>& recent);
  [[gnu::always_inline]] inline TConfig* RecordOf(const std::u16string& section,
                                                  std::uint32_t prefix, Lookup& line,
                                                  TConfig* recentRecord);
  TConfig* NewRecordOf(const std::u16string& section, std::uint32_t prefix, Lookup& line,
                       std::uint32_t lineNumber);

  TAccumulationTable& table_;
  Records& records_;
  MergeObserver* observer_;
  std::size_t index_ = 0;
  // Scratch lists, refilled for every file and section; the backward replay
  // keeps the file's sections in the first two.
  std::vector<Section> sections_;
  std::vector<CountedLine> lines_;
  NameIndex sectionNames_;
  std::vector<Lookup> lookups_;
  std::u16string wideIdents_;
  // For each section name, the record each place of its last count found:
  // files that list a section's keys in the same order as the last one find
  // their records here, without a probe of the table. Next is the section
  // counted after this one the last time: files that list their sections in
  // the same order as the last one, from wherever they start, find each
  // section there, without a probe of the index.
  //
  // Seen keeps, for places whose key name was read from bytes, those bytes:
  // a line whose name is the same bytes in the same form holds the place's
  // record without a look at its text. A place whose record changes forgets
  // them. headerSeen_, beside the list, does the same for each section's
  // name: a longer name than a key's, kept out of the section, whose fields
  // so stay in two cache lines.
  //
  // Fold is the first recent section whose name matches this one's, without
  // regard to case: a file's headers that match open one section. That one
  // keeps the file that last opened it, by its serial, which recent section
  // opened it there, and the line of that header.
  struct RecentSection {
    std::u16string Name;
    std::uint32_t Prefix = 0;  // the merge-key hash prefix of the name
    std::uint32_t Next = NameIndex::kNone;
    std::uint32_t Fold = NameIndex::kNone;
    std::uint32_t FileSerial = 0;
    std::uint32_t FirstInFile = NameIndex::kNone;
    std::uint32_t HeaderLineInFile = 0;
    std::vector<TConfig*> Records;
    std::vector<SeenBytes> Seen;  // none, or as many as Records
  };
  std::vector<RecentSection> recentSections_;
  std::vector<HeaderBytes> headerSeen_;  // one for each recent section
  // The bytes a place keeps, made room for when first asked.
  static SeenBytes& SeenAt(RecentSection& recent, std::size_t place);
  NameIndex recentIndex_;  // by Prefix, names compared exactly
  NameIndex foldIndex_;    // the Folds by NameHash
  RecentSection& RecentFor(const std::u16string& section, std::uint32_t& previous);
  // The recent section of this name, made when there is none.
  std::uint32_t RecentNamed(const std::u16string& section);

  // The forward count's place: the recent section of the section being
  // read, which the next header's section follows, the lines of it and of
  // the file counted so far.
  std::uint32_t section_ = NameIndex::kNone;
  std::uint32_t fold_ = NameIndex::kNone;  // the Fold of the section being read
  std::uint32_t fileSerial_ = 0;           // counted up a file, from 1
  std::size_t sectionCounted_ = 0;
  std::uint32_t fileCounted_ = 0;
  // The cursor: while no lookup waits and the count goes on, the recent
  // section of the section being read, the record slot of the place of its
  // next line (sectionCounted_) and the end of its list; the two slots are
  // equal otherwise. The vectors' growth moves the slots, so every step
  // that may grow them aims the cursor again.
  RecentSection* recent_ = nullptr;
  TConfig** next_ = nullptr;
  TConfig** placesEnd_ = nullptr;
  bool stopped_ = false;
  const char* bytesEnd_ = nullptr;  // the end of the text read as bytes
  std::uint32_t addedBeforeStop_ = 0;
  // The file's new records, not in the table yet, with the last line that
  // counted into each; indexed by their merge-key hash.
  struct NewRecord {
    TConfig* Record;
    std::uint32_t KeyHash;
    std::uint32_t LastLine;
  };
  LargeVector<NewRecord> newRecords_;
  NameIndex newIndex_;
  // What the values counted forward so far leave of the 64-bit range: no
  // total is further from 0 than the range's end less this budget, so sums
  // within the budget stay in range whatever their order. Once a file
  // exceeds it, it and every later file are replayed backwards.
  std::uint64_t budget_ = static_cast<std::uint64_t>(INT64_MAX);
  bool backward_ = false;
};

}  // namespace tarnwick
