/*
 * Merges files by loading each one whole, and runs that merge and MergeFiles from the same
 * starting state so that their outcomes can be compared. Counting fills a table whose entries
 * point at records in a deque; the totals are then joined where names match, and written to the
 * result document, which is saved last. The records therefore have to outlive both the table and
 * the joined totals. Around each run, a failure is turned into data, and the result's bytes and
 * the folder's names are captured whether the run succeeded or threw.
 */
#include "tests/document_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "base/failure.h"
#include "base/unicode.h"
#include "document/integer_text.h"
#include "document/name_match.h"
#include "document/section_value_document.h"
#include "merge/accumulation_table.h"
#include "merge/config.h"
#include "merge/merge_files.h"

namespace tarnwick::test {

namespace {

namespace fs = std::filesystem;

// The sum goes straight into total, and the builtin stores the wrapped value even when it reports
// overflow. A total of 9223372036854775807 plus 1 throws, and total must not be used after that.
// The record serves for the names in the message.
void AddChecked(std::int64_t& total, std::int64_t value, const TConfig& record) {
  if (__builtin_add_overflow(total, value, &total)) {
    throw OverflowError(u"The total of key \"" + record.Ident + u"\" in section \"" +
                        record.Section + u"\" exceeds the 64-bit integer range");
  }
}

// Adds every counted line of one file, sections and lines from last to first.
void CountDocument(const std::u16string& path, TAccumulationTable& table,
                   std::deque<TConfig>& records) {
  const TSectionValueDocument input(path);
  TStrings sections;
  input.ReadSections(sections);
  TStrings lines;
  for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
    input.ReadSectionValues(*section, lines);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      const std::size_t equals = line->find(u'=');
      // Exactly one "=" is required: "a=1" counts, while "a" and "a=1=2" are skipped.
      if (equals == std::u16string::npos || line->find(u'=', equals + 1) != std::u16string::npos) {
        continue;
      }
      const std::u16string ident = line->substr(0, equals);
      // Text that gives no integer counts as 0 and the key is still recorded, so "a=x" yields an
      // entry with total 0 rather than none.
      const std::int64_t value =
          TextToInt64(std::u16string_view(*line).substr(equals + 1)).value_or(0);
      TConfig* record = nullptr;
      if (table.TryGetValue(*section, ident, record)) {
        AddChecked(record->Value, value, *record);
        continue;
      }
      // The table keeps a pointer to this record. A deque's push_back leaves existing elements
      // where they are; a vector could move them and leave the pointers dangling.
      records.push_back(TConfig{*section, ident, value});
      table.Add(records.back().Section, records.back().Ident, &records.back());
    }
  }
}

// The records in walk order with the total each writes; a record that lands
// on the entry of an earlier one writes nothing and adds to that one's total.
struct Written {
  const TConfig* Record;
  // Starts as the record's own value and takes the joined sums, so the record itself stays as
  // counted.
  std::int64_t Total;
  bool Writes;
};

// Sorts indices instead of the walk, so the returned vector keeps walk order while records with
// equal name hashes become neighbours. Names are compared just within such a run, which relies on
// matching names having equal hashes.
std::vector<Written> JoinedTotals(const TAccumulationTable& table) {
  std::vector<Written> walk;
  auto cursor = table.Values();
  while (cursor.MoveNext()) walk.push_back({cursor.Current(), cursor.Current()->Value, true});
  // Groups are joined in the order of their names' hashes, each in walk
  // order, so that of two sums that leave 64 bits the same one fails first.
  std::vector<std::size_t> order(walk.size());
  std::vector<std::uint64_t> nameKey(walk.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    // The section's hash is widened before the shift and fills the high half: hashes 2 and 5 give
    // 0x0000000200000005.
    nameKey[i] =
        (std::uint64_t{NameHash(walk[i].Record->Section)} << 32) | NameHash(walk[i].Record->Ident);
  }
  // Stability keeps records with equal keys in walk order, so the earliest in the walk takes the
  // sum.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return nameKey[a] < nameKey[b]; });
  std::size_t run = 0;  // the first of the records whose names hash alike
  for (std::size_t later = 0; later < order.size(); ++later) {
    // At a new hash the run starts at this record, which leaves the loop below with nothing to
    // compare.
    if (nameKey[order[later]] != nameKey[order[run]]) run = later;
    Written& joined = walk[order[later]];
    for (std::size_t earlier = run; earlier < later; ++earlier) {
      Written& into = walk[order[earlier]];
      // Different names can share a hash, so the names themselves decide. Entries already joined
      // are passed over, which sends matching records with 1, 2 and 3 to the first: it goes to 3,
      // then 6, and the other two write nothing.
      if (!into.Writes || !NamesMatch(into.Record->Section, joined.Record->Section) ||
          !NamesMatch(into.Record->Ident, joined.Record->Ident)) {
        continue;
      }
      AddChecked(into.Total, joined.Total, *into.Record);
      joined.Writes = false;
      break;
    }
  }
  return walk;
}

// An absent or unopenable file gives no value and an empty file gives an empty string, so the two
// stay distinct.
std::optional<std::string> BytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes without a value mean that there was no file before, so the removal is then the whole job.
// Removing a file that does not exist is no error here.
void PutBack(const fs::path& path, const std::optional<std::string>& bytes) {
  std::error_code ignored;
  fs::remove(path, ignored);
  if (!bytes) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
}

// The first cast that succeeds names the kind, so a class derived from another in this list has to
// be tested before its base.
std::string KindOf(const Failure& failure) {
  if (dynamic_cast<const OpenError*>(&failure) != nullptr) return "OpenError";
  if (dynamic_cast<const ReadError*>(&failure) != nullptr) return "ReadError";
  if (dynamic_cast<const DecodingError*>(&failure) != nullptr) return "DecodingError";
  if (dynamic_cast<const CreateError*>(&failure) != nullptr) return "CreateError";
  if (dynamic_cast<const WriteError*>(&failure) != nullptr) return "WriteError";
  if (dynamic_cast<const ListError*>(&failure) != nullptr) return "ListError";
  if (dynamic_cast<const OverflowError*>(&failure) != nullptr) return "OverflowError";
  return "Failure";
}

// The result's path needs an existing parent folder: the folder is listed outside the try block,
// so an error there escapes instead of becoming part of the outcome.
template <typename Run>
MergeOutcome OutcomeOf(const Run& run, const fs::path& result) {
  MergeOutcome outcome;
  try {
    run();
  } catch (const Failure& failure) {
    outcome.FailureKind = KindOf(failure);
    outcome.Message = failure.Message();
  } catch (const std::exception& error) {
    outcome.FailureKind = "std::exception";
    outcome.Message = DecodeUtf8Lenient(error.what());
  }
  outcome.Result = BytesOf(result);
  for (const auto& entry : fs::directory_iterator(result.parent_path())) {
    outcome.Folder.push_back(entry.path().filename().u16string());
  }
  // Directory iteration has no specified order, and outcomes are compared name by name.
  std::sort(outcome.Folder.begin(), outcome.Folder.end());
  return outcome;
}

}  // namespace

// The result is saved after every input has been read and every sum checked, so an exception from
// either leaves before UpdateFile.
void MergeThroughDocuments(const std::vector<std::u16string>& fileList,
                           const std::u16string& outputPath) {
  TAccumulationTable table;
  std::deque<TConfig> records;
  for (const std::u16string& path : fileList) CountDocument(path, table, records);
  const std::vector<Written> totals = JoinedTotals(table);
  TSectionValueDocument result(outputPath);
  for (const Written& entry : totals) {
    if (entry.Writes) result.WriteInt64(entry.Record->Section, entry.Record->Ident, entry.Total);
  }
  result.UpdateFile();
}

std::string Escaped(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char byte : bytes) {
    // Plain char may be signed; without the cast a byte such as 0xE5 could give a negative index.
    // Here it gives digits 14 and 5, shown as \xE5.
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
  std::string shown = outcome.FailureKind.empty()
                          ? "success"
                          : outcome.FailureKind + " \"" + EncodeUtf8(outcome.Message) + "\"";
  shown += outcome.Result ? ", result \"" + Escaped(*outcome.Result) + "\"" : ", no result";
  shown += ", folder:";
  for (const std::u16string& name : outcome.Folder) {
    shown += ' ';
    shown += EncodeUtf8(name);
  }
  return shown;
}

std::pair<MergeOutcome, MergeOutcome> MergeBothWays(const std::vector<std::u16string>& fileList,
                                                    const std::u16string& outputPath) {
  const fs::path result(outputPath);
  const std::optional<std::string> before = BytesOf(result);
  MergeOutcome throughDocuments =
      OutcomeOf([&] { MergeThroughDocuments(fileList, outputPath); }, result);
  // The second run has to start from the result file that the first one found, not from the one it
  // wrote.
  PutBack(result, before);
  MergeOutcome streaming = OutcomeOf([&] { MergeFiles(fileList, outputPath); }, result);
  return {std::move(throughDocuments), std::move(streaming)};
}

}  // namespace tarnwick::test
