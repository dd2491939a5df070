#include "tests/reference/reference_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <system_error>
#include <utility>

#include "tests/reference/reference_rules.h"
#include "tests/reference/reference_text.h"

namespace tarnwick::reference {

namespace {

namespace fs = std::filesystem;

// How a merge fails: the failure's class and message.
struct Failed {
  std::string Kind;
  std::u16string Message;
};

constexpr std::u16string_view kNoMapping =
    u"No mapping for the Unicode character exists in the target multi-byte code page";

// One exact (section, key) pair and its running total.
struct Record {
  std::u16string Section;
  std::u16string Ident;
  std::int64_t Total = 0;
};

// total += value, failing for the record that carries total when the sum
// leaves 64 bits.
void AddWithin64Bits(std::int64_t& total, std::int64_t value, const Record& record) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if ((value > 0 && total > kMax - value) || (value < 0 && total < kMin - value)) {
    throw Failed{"OverflowError", u"The total of key \"" + record.Ident + u"\" in section \"" +
                                      record.Section + u"\" exceeds the 64-bit integer range"};
  }
  total += value;
}

// The accumulation table: open addressing with linear probing over slots
// that keep a stored hash and the record's place. Its first capacity is 4,
// and an insertion that finds it half full doubles it first, placing the old
// slots again in ascending order; the walk is the slot order.
class Table {
 public:
  // The record of the exact pair, if the table holds it.
  Record* Find(std::u16string_view section, std::u16string_view ident) {
    if (slots_.empty()) return nullptr;
    const std::int32_t hash = StoredHash(section, ident);
    for (std::size_t i = Home(hash); slots_[i].Hash != kFree; i = (i + 1) % slots_.size()) {
      Record& record = records_[slots_[i].Place];
      if (slots_[i].Hash == hash && record.Section == section && record.Ident == ident) {
        return &record;
      }
    }
    return nullptr;
  }

  // Adds a record whose pair the table does not hold.
  void Add(Record record) {
    if (records_.size() >= slots_.size() / 2) Grow();
    const std::int32_t hash = StoredHash(record.Section, record.Ident);
    std::size_t i = Home(hash);
    while (slots_[i].Hash != kFree) i = (i + 1) % slots_.size();
    slots_[i] = {hash, records_.size()};
    records_.push_back(std::move(record));
  }

  // The records in slot order.
  std::vector<const Record*> Walk() const {
    std::vector<const Record*> walk;
    for (const Slot& slot : slots_) {
      if (slot.Hash != kFree) walk.push_back(&records_[slot.Place]);
    }
    return walk;
  }

 private:
  static constexpr std::int32_t kFree = -1;
  struct Slot {
    std::int32_t Hash = kFree;
    std::size_t Place = 0;
  };

  // FNV-1a (32 bits) over the UTF-16LE bytes of section, "_" and ident; its
  // low 31 bits plus one, within 31 bits again, so that it is never kFree.
  static std::int32_t StoredHash(std::u16string_view section, std::u16string_view ident) {
    std::uint32_t hash = 0x811C9DC5U;
    for (const std::u16string_view part : {section, std::u16string_view(u"_"), ident}) {
      for (const char16_t unit : part) {
        for (const unsigned byte : {unit & 0xFFU, static_cast<unsigned>(unit) >> 8}) {
          hash ^= byte;
          hash *= 16777619U;
        }
      }
    }
    return static_cast<std::int32_t>(((hash & 0x7FFFFFFFU) + 1U) & 0x7FFFFFFFU);
  }

  std::size_t Home(std::int32_t hash) const {
    return static_cast<std::size_t>(hash) % slots_.size();
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 4 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.Hash == kFree) continue;
      std::size_t i = Home(slot.Hash);
      while (slots_[i].Hash != kFree) i = (i + 1) % slots_.size();
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<Record> records_;
};

// The lines of a file, failing when it does not decode.
LoadedText Loaded(const std::string& bytes) {
  std::optional<LoadedText> loaded = ReferenceLoad(bytes);
  if (!loaded) throw Failed{"DecodingError", std::u16string(kNoMapping)};
  return std::move(*loaded);
}

// Adds every entry of one file that holds exactly one "=", sections and
// their entries from the last to the first.
void CountFile(const std::string& bytes, Table& table) {
  const ReferenceDocument document = ReferenceDocument::Parse(Loaded(bytes).Lines);
  for (std::size_t s = document.Sections.size(); s-- > 0;) {
    const ReferenceSection& section = document.Sections[s];
    for (std::size_t e = section.Entries.size(); e-- > 0;) {
      const std::u16string& entry = section.Entries[e];
      if (std::count(entry.begin(), entry.end(), u'=') != 1) continue;
      const std::size_t equals = entry.find(u'=');
      const std::u16string_view ident = std::u16string_view(entry).substr(0, equals);
      const std::int64_t value =
          ReferenceInteger(std::u16string_view(entry).substr(equals + 1), true).value_or(0);
      if (Record* record = table.Find(section.Name, ident)) {
        AddWithin64Bits(record->Total, value, *record);
      } else {
        table.Add({section.Name, std::u16string(ident), value});
      }
    }
  }
}

// The order in which the engine joins the records of one entry, which
// decides, of two joined sums that leave 64 bits, the one that fails: entry
// by entry in the order of this hash of their upper-cased names (FNV-1a over
// whole code units, then a finaliser), each entry's records in walk order.
std::uint32_t JoinOrderHash(std::u16string_view upperName) {
  std::uint32_t hash = 2166136261U;
  for (const char16_t unit : upperName) hash = (hash ^ unit) * 16777619U;
  hash ^= hash >> 16;
  hash *= 0x85EBCA6BU;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35U;
  hash ^= hash >> 16;
  return hash;
}

// A total to write, under the names of the first record of its entry.
struct Write {
  const Record* First;
  std::int64_t Total;
};

// Joins the records of each entry into the first of them in the walk; the
// writes in walk order.
std::vector<Write> JoinedWrites(const std::vector<const Record*>& walk) {
  using Names = std::pair<std::u16string, std::u16string>;
  std::vector<Names> upper;
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    upper.emplace_back(ReferenceUpper(walk[i]->Section), ReferenceUpper(walk[i]->Ident));
    const std::uint64_t hash =
        (std::uint64_t{JoinOrderHash(upper[i].first)} << 32) | JoinOrderHash(upper[i].second);
    order.emplace_back(hash, i);
  }
  std::sort(order.begin(), order.end());
  // The records of one entry share its hash: each looks for the first of
  // them among the records of that hash met before it.
  std::vector<std::optional<std::int64_t>> totals(walk.size());
  for (std::size_t run = 0; run < order.size(); ++run) {
    const std::size_t i = order[run].second;
    std::size_t first = i;
    for (std::size_t k = run; k-- > 0 && order[k].first == order[run].first;) {
      if (upper[order[k].second] == upper[i]) first = order[k].second;
    }
    if (first == i) {
      totals[i] = walk[i]->Total;
    } else {
      AddWithin64Bits(*totals[first], walk[i]->Total, *walk[first]);
    }
  }
  std::vector<Write> writes;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (totals[i]) writes.push_back({walk[i], *totals[i]});
  }
  return writes;
}

// The result document with every total written: a matching section, else a
// new one at the end; in it the first matching entry gets the value and
// keeps its name, else a new entry goes at the section's end.
std::vector<std::u16string> WrittenLines(ReferenceDocument document,
                                         const std::vector<Write>& writes) {
  // Indexes by upper-cased name, so that large sections stay quick.
  std::map<std::u16string, std::size_t> sectionAt;
  std::vector<std::map<std::u16string, std::size_t>> entryAt;
  const auto indexSection = [&](std::size_t s) {
    sectionAt.emplace(ReferenceUpper(document.Sections[s].Name), s);
    entryAt.emplace_back();
    const auto& entries = document.Sections[s].Entries;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      entryAt.back().emplace(ReferenceUpper(EntryName(entries[e])), e);
    }
  };
  for (std::size_t s = 0; s < document.Sections.size(); ++s) indexSection(s);
  for (const Write& write : writes) {
    auto section = sectionAt.find(ReferenceUpper(write.First->Section));
    if (section == sectionAt.end()) {
      document.Sections.push_back({write.First->Section, {}});
      indexSection(document.Sections.size() - 1);
      section = sectionAt.find(ReferenceUpper(write.First->Section));
    }
    auto& entries = document.Sections[section->second].Entries;
    const std::u16string value = ReferenceDecimal(write.Total);
    const auto [entry, isNew] =
        entryAt[section->second].try_emplace(ReferenceUpper(write.First->Ident), entries.size());
    if (isNew) {
      entries.push_back(write.First->Ident + u"=" + value);
    } else {
      std::u16string& stored = entries[entry->second];
      stored.resize(EntryName(stored).size());
      stored += u"=";
      stored += value;
    }
  }
  return document.Lines();
}

std::optional<std::string> BytesOf(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failed{"OpenError", u"the model cannot read a listed file"};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

MergeOutcome ReferenceMerge(const std::vector<ListedBytes>& listed,
                            const std::optional<std::string>& result) {
  MergeOutcome outcome;
  try {
    Table table;
    for (const ListedBytes& bytes : listed) {
      if (bytes) CountFile(*bytes, table);
    }
    const std::vector<Write> writes = JoinedWrites(table.Walk());
    LoadedText old;
    if (result) old = Loaded(*result);
    const ReferenceDocument document = ReferenceDocument::Parse(old.Lines);
    outcome.Result = ReferenceSave(WrittenLines(document, writes), old.Used);
  } catch (const Failed& failed) {
    outcome.FailureKind = failed.Kind;
    outcome.Message = failed.Message;
    outcome.Result = result;
  }
  return outcome;
}

MergeOutcome ReferenceMergeOfFiles(const std::vector<std::u16string>& fileList,
                                   const std::u16string& outputPath) {
  const fs::path output(outputPath);
  std::vector<ListedBytes> listed;
  MergeOutcome outcome;
  try {
    for (const std::u16string& path : fileList) listed.push_back(BytesOf(fs::path(path)));
    outcome = ReferenceMerge(listed, BytesOf(output));
  } catch (const Failed& failed) {
    outcome.FailureKind = failed.Kind;
    outcome.Message = failed.Message;
  }
  for (const auto& entry : fs::directory_iterator(output.parent_path())) {
    outcome.Folder.push_back(entry.path().filename().u16string());
  }
  const std::u16string name = output.filename().u16string();
  if (outcome.FailureKind.empty() &&
      std::find(outcome.Folder.begin(), outcome.Folder.end(), name) == outcome.Folder.end()) {
    outcome.Folder.push_back(name);
  }
  std::sort(outcome.Folder.begin(), outcome.Folder.end());
  return outcome;
}

std::string Escaped(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string shown;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F && code != '\\') {
      shown += byte;
    } else {
      shown += "\\x";
      shown += kDigits[code >> 4];
      shown += kDigits[code & 15];
    }
  }
  return shown;
}

std::string Show(const MergeOutcome& outcome) {
  std::string shown = outcome.FailureKind.empty() ? "success"
                                                  : outcome.FailureKind + " \"" +
                                                        ReferenceUtf8Bytes(outcome.Message) + "\"";
  shown += outcome.Result ? ", result \"" + Escaped(*outcome.Result) + "\"" : ", no result";
  shown += ", folder:";
  for (const std::u16string& name : outcome.Folder) {
    shown += ' ';
    shown += ReferenceUtf8Bytes(name);
  }
  return shown;
}

}  // namespace tarnwick::reference
