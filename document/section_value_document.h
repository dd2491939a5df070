// The in-memory form of one INI-style file: named sections in file order,
// each holding lines of the form name=value (or bare lines without "=").
// Section and entry names match by Unicode upper case of each code unit;
// every lookup is a hash lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/key_text.h"
#include "document/text_file.h"

namespace tarnwick {

using TStrings = std::vector<std::u16string>;

// The names an entry is stored under: its section's as its header gives it,
// and its own as its line gives it.
struct StoredNames {
  std::u16string_view Section;
  std::u16string_view Ident;
};

// The text a document saves, put piece by piece: for each section its
// header, the stored line of each of its entries and an empty line, each line
// followed by CR LF. UpdateFile saves its sections through it, and so may a
// writer whose entries are not held in a document.
class SavedText {
 public:
  explicit SavedText(TextRuns& runs) : runs_(runs) {}

  void Header(std::u16string_view name) {
    runs_.Put(u"[");
    runs_.Put(name);
    runs_.PutLine(u"]");
  }
  void Line(std::u16string_view line) { runs_.PutLine(line); }
  // The stored line name "=" value.
  void Entry(const KeyText& name, std::u16string_view value);
  void EndSection() { runs_.PutLine(u""); }

  // The code units of the text of sections sections and entries entries,
  // whose names and stored lines hold nameAndLineUnits units in all.
  static std::size_t Units(std::size_t nameAndLineUnits, std::size_t sections,
                           std::size_t entries) {
    // The brackets of each header; CR LF after each header, entry and empty line.
    return nameAndLineUnits + 2 * sections + 2 * (2 * sections + entries);
  }

 private:
  TextRuns& runs_;
};

class TSectionValueDocument {
 public:
  // Create: loads the file when fileName names an existing file (not a
  // folder; a symbolic link counts when its target exists). An absent file
  // gives an empty document. Throws what LoadFromFile throws.
  explicit TSectionValueDocument(std::u16string fileName);
  ~TSectionValueDocument();  // release: never writes the file

  TSectionValueDocument(const TSectionValueDocument&) = delete;
  TSectionValueDocument& operator=(const TSectionValueDocument&) = delete;

  // Clears strings, then appends every section name in document order.
  void ReadSections(TStrings& strings) const;

  // Clears strings, then appends the stored line of every entry of the
  // matching section in order; nothing when no section matches.
  void ReadSectionValues(std::u16string_view section, TStrings& strings) const;

  // The value of the first matching entry, or nothing when no section or
  // entry matches or the first matching entry is bare.
  std::optional<std::u16string> ReadValue(std::u16string_view section,
                                          std::u16string_view ident) const;
  std::optional<std::u16string> ReadValue(std::u16string_view section, const KeyText& ident) const;

  // The stored names of the first matching entry, or nothing when no section
  // or entry matches; views into the document, valid until it changes or goes.
  std::optional<StoredNames> NamesOf(std::u16string_view section, std::u16string_view ident) const;
  std::optional<StoredNames> NamesOf(std::u16string_view section, const KeyText& ident) const;

  // The value of the first matching entry, or def when no section or entry
  // matches or the first matching entry is bare.
  std::u16string ReadString(std::u16string_view section, std::u16string_view ident,
                            std::u16string_view def) const;

  // ReadString converted by TextToInt32, or def when it does not convert.
  std::int32_t ReadInteger(std::u16string_view section, std::u16string_view ident,
                           std::int32_t def) const;

  // Sets the value of the first matching entry (keeping its stored name), or
  // appends section and entry as needed. Nothing is trimmed or validated.
  void WriteString(std::u16string_view section, std::u16string_view ident,
                   std::u16string_view value);

  // WriteString of the plain decimal text of value.
  void WriteInt64(std::u16string_view section, std::u16string_view ident, std::int64_t value);
  // The same, for a caller that holds the pair's EntryHash already, as a
  // merge that writes many totals does: the names are not hashed again.
  void WriteInt64(std::u16string_view section, std::u16string_view ident, std::int64_t value,
                  std::uint64_t entryHash);
  void WriteInt64(std::u16string_view section, const KeyText& ident, std::int64_t value,
                  std::uint64_t entryHash);
  // Whether the document holds no section: an absent or empty file's.
  bool Empty() const;
  // Hints the processor to fetch what a later write of the pair will look
  // at first in an indexed section. Changes nothing.
  void PrefetchWrite(std::u16string_view section, std::uint64_t entryHash) const;

  // Saves every section (header, entries, one empty line) through SaveToFile
  // with the encoding taken at Create. Throws what SaveToFile throws; the
  // document itself is unchanged either way.
  void UpdateFile() const;

  // Asks, writing nothing, whether UpdateFile could save: throws the
  // CreateError it would meet, as CheckSaveToFile tells.
  void CheckUpdateFile() const;

  const std::u16string& FileName() const;

  // The encoding LoadFromFile settled on, or none for a file that did not exist.
  std::optional<TextEncoding> Encoding() const;

 private:
  // The ident is a std::u16string_view or a KeyText.
  template <typename Ident>
  void WriteHashed(std::u16string_view section, const Ident& ident, std::u16string_view value,
                   std::uint64_t entryHash);
  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace tarnwick
