// A whole merge of two fuzzed files and a fuzzed existing ok.txt. The merge
// must end exactly as the document-based reading that its streaming count
// replaced: the same failure with the same message, or the same ok.txt bytes.
// The target also sums the same lines itself, with the reference model of
// the documents, and checks: every total lands on its entry; old entries stay
// where they were; new sections and keys carry names the inputs gave them; a
// total beyond 64 bits fails with OverflowError; any failure leaves ok.txt
// byte for byte as it was; no temporary file stays behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "document/text_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_rules.h"
#include "platform/platform.h"
#include "platform/processor_level.h"
#include "platform/test_seams.h"
#include "tests/document_merge.h"

namespace {

namespace fs = std::filesystem;
namespace fz = tarnwick::fuzz;
using fz::Int128;
using Key = std::pair<std::u16string, std::u16string>;

constexpr Int128 kMin = INT64_MIN;
constexpr Int128 kMax = INT64_MAX;

bool InRange(Int128 value) { return value >= kMin && value <= kMax; }

// The lines of a file as the loader gives them, or nothing when it fails.
std::optional<std::vector<std::u16string>> LinesOf(const fs::path& path) {
  try {
    const auto lines = tarnwick::LoadFromFile(fz::Text(path), std::nullopt);
    std::vector<std::u16string> copy;
    for (std::size_t i = 0; i < lines.Count(); ++i) copy.emplace_back(lines[i]);
    return copy;
  } catch (const tarnwick::DecodingError&) {
    return std::nullopt;
  }
}

struct Group {
  Int128 Total = 0;
  Int128 Positive = 0;  // bounds every partial sum, whatever the order
  Int128 Negative = 0;
  bool PrefixLeftRange = false;
  std::vector<Key> Records;  // exact pairs, in order of first sight
};

// True when text holds a surrogate that is not part of a pair.
bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lead = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    const bool trail = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    if (trail) return true;
    if (lead && (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)) return true;
    if (lead) ++i;
  }
  return false;
}

enum class Overflow { None, Possible, Certain };

struct Expectation {
  bool InputsDecode = true;
  std::map<Key, Group> Groups;  // by upper-cased pair
  Overflow Overflows = Overflow::None;
  bool LoneSurrogates = false;  // in a name that a new entry may carry
};

// Totals the groups of the records summed so far and classes them against the range.
void Settle(Expectation& expectation, const std::map<Key, Int128>& records,
            const std::map<Key, Key>& groupOf) {
  for (const auto& [pair, total] : records) {
    Group& group = expectation.Groups[groupOf.at(pair)];
    group.Total += total;
    (total > 0 ? group.Positive : group.Negative) += total;
    if (!InRange(total)) expectation.Overflows = Overflow::Certain;
  }
  for (const auto& [upper, group] : expectation.Groups) {
    if (!InRange(group.Total)) expectation.Overflows = Overflow::Certain;
    if (expectation.Overflows == Overflow::None &&
        (group.PrefixLeftRange || !InRange(group.Positive) || !InRange(group.Negative))) {
      expectation.Overflows = Overflow::Possible;
    }
  }
}

Expectation Sum(const std::vector<fs::path>& listed) {
  Expectation expectation;
  std::map<Key, Int128> records;
  std::map<Key, Key> groupOf;
  for (const auto& path : listed) {
    if (!fs::is_regular_file(path)) continue;
    const auto lines = LinesOf(path);
    if (!lines) {
      // A record's own total is checked as each file is read, so one beyond
      // 64 bits fails the merge before this file. Case variants are joined
      // only once every file has been read: their total never gets that far.
      for (const auto& [pair, total] : records) {
        if (!InRange(total)) expectation.Overflows = Overflow::Certain;
      }
      for (const auto& [upper, group] : expectation.Groups) {
        if (expectation.Overflows == Overflow::None && group.PrefixLeftRange) {
          expectation.Overflows = Overflow::Possible;
        }
      }
      expectation.InputsDecode = expectation.Overflows == Overflow::Certain;
      return expectation;
    }
    const auto document = fz::ReferenceDocument::Parse(*lines);
    for (auto section = document.Sections.rbegin(); section != document.Sections.rend();
         ++section) {
      for (auto line = section->Entries.rbegin(); line != section->Entries.rend(); ++line) {
        if (std::count(line->begin(), line->end(), u'=') != 1) continue;
        const auto equals = line->find(u'=');
        const Key pair{section->Name, line->substr(0, equals)};
        const Int128 value = fz::ReferenceInteger(line->substr(equals + 1), true).value_or(0);
        const Key upper{fz::ReferenceUpper(pair.first), fz::ReferenceUpper(pair.second)};
        Group& group = expectation.Groups[upper];
        auto [record, fresh] = records.try_emplace(pair, 0);
        if (fresh) group.Records.push_back(pair);
        record->second += value;
        if (!InRange(record->second)) group.PrefixLeftRange = true;
        groupOf[pair] = upper;
        if (HasLoneSurrogate(pair.first) || HasLoneSurrogate(pair.second)) {
          expectation.LoneSurrogates = true;
        }
      }
    }
  }
  Settle(expectation, records, groupOf);
  return expectation;
}

// The document in a form where the order of what a run appends, and which
// of a group's names it carries, no longer matter.
std::vector<std::u16string> Canonical(const fz::ReferenceDocument& document,
                                      const fz::ReferenceDocument& old) {
  std::vector<std::u16string> form;
  std::vector<std::vector<std::u16string>> fresh;
  for (std::size_t s = 0; s < document.Sections.size(); ++s) {
    const auto& section = document.Sections[s];
    const bool kept = s < old.Sections.size();
    std::vector<std::u16string> lines = {kept ? section.Name : fz::ReferenceUpper(section.Name)};
    const std::size_t keptEntries = kept ? old.Sections[s].Entries.size() : 0;
    std::vector<std::u16string> appended;
    for (std::size_t e = 0; e < section.Entries.size(); ++e) {
      const auto& stored = section.Entries[e];
      if (e < keptEntries) {
        lines.push_back(stored);
      } else {
        const auto name = fz::EntryName(stored);
        appended.push_back(fz::ReferenceUpper(name) + stored.substr(name.size()));
      }
    }
    std::sort(appended.begin(), appended.end());
    lines.insert(lines.end(), appended.begin(), appended.end());
    lines.emplace_back(u"\u0001");
    if (kept) {
      form.insert(form.end(), lines.begin(), lines.end());
    } else {
      fresh.push_back(lines);
    }
  }
  std::sort(fresh.begin(), fresh.end());
  for (const auto& lines : fresh) form.insert(form.end(), lines.begin(), lines.end());
  return form;
}

void CheckResult(const Expectation& expectation, const fz::ReferenceDocument& old,
                 const fz::ReferenceDocument& result) {
  auto expected = old;
  std::set<std::u16string> sectionNames;
  std::set<Key> pairNames;
  for (const auto& [upper, group] : expectation.Groups) {
    const auto value = fz::ReferenceDecimal(static_cast<std::int64_t>(group.Total));
    expected.Write(group.Records.front().first, group.Records.front().second, value);
    for (const auto& pair : group.Records) {
      fz::Check(result.Value(pair.first, pair.second) == value,
                "every pair reads its group's total from the result");
      sectionNames.insert(pair.first);
      pairNames.insert({fz::ReferenceUpper(pair.first), pair.second});
    }
  }
  fz::Check(Canonical(result, old) == Canonical(expected, old),
            "the result holds the old entries in place, each total once, nothing else");
  for (std::size_t s = old.Sections.size(); s < result.Sections.size(); ++s) {
    fz::Check(sectionNames.count(result.Sections[s].Name) == 1,
              "a new section carries a name an input gave it");
  }
  for (std::size_t s = 0; s < result.Sections.size(); ++s) {
    const auto& section = result.Sections[s];
    const std::size_t kept = s < old.Sections.size() ? old.Sections[s].Entries.size() : 0;
    for (std::size_t e = kept; e < section.Entries.size(); ++e) {
      const Key pair{fz::ReferenceUpper(section.Name),
                     std::u16string(fz::EntryName(section.Entries[e]))};
      fz::Check(pairNames.count(pair) == 1, "a new key carries a name an input gave it");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const auto flags = provider.ConsumeIntegral<std::uint8_t>();
  tarnwick::platform::SetDefaultCodePageForTesting(fz::CodePageFor(flags & 3u));
  const bool okExists = (flags & 4u) != 0;
  const bool okListed = (flags & 8u) != 0;
  const bool oddPaths = (flags & 16u) != 0;
  // Two more bits lower the processor level, so that every path of the block
  // checks meets the inputs; a seed without them runs at the highest level.
  const auto lowered = static_cast<int>((flags >> 5) & 3u);
  tarnwick::platform::LimitProcessorLevelForTesting(static_cast<tarnwick::platform::ProcessorLevel>(
      static_cast<int>(tarnwick::platform::ProcessorLevel::Avx2) - lowered));
  const std::string first = provider.ConsumeRandomLengthString(4096);
  const std::string second = provider.ConsumeRandomLengthString(4096);
  const std::string okBytes = provider.ConsumeRemainingBytesAsString();

  const fs::path folder = fz::ScratchFolder() / "merge";
  fs::create_directories(folder);
  fz::EmptyFolder(folder);
  const fs::path ok = folder / "ok.txt";
  fz::WriteBytes(folder / "a.txt", first);
  fz::WriteBytes(folder / "b.txt", second);
  if (okExists) fz::WriteBytes(ok, okBytes);
  std::vector<fs::path> listed = {folder / "a.txt"};
  if (okListed) listed.push_back(ok);
  if (oddPaths) {
    fs::create_directory(folder / "folder.txt");
    listed.push_back(folder / "folder.txt");
    listed.push_back(folder / "missing.txt");
  }
  listed.push_back(folder / "b.txt");
  const auto entriesBefore = fz::FolderEntries(folder);

  const Expectation expectation = Sum(listed);
  std::optional<fz::ReferenceDocument> old = fz::ReferenceDocument();
  if (okExists) {
    const auto lines = LinesOf(ok);
    old = lines ? std::optional(fz::ReferenceDocument::Parse(*lines)) : std::nullopt;
  }

  std::vector<std::u16string> fileList;
  for (const auto& path : listed) fileList.push_back(fz::Text(path));
  const auto [throughDocuments, streaming] = tarnwick::test::MergeBothWays(fileList, fz::Text(ok));
  if (!(streaming == throughDocuments)) {
    fz::Check(false, "the streaming count ends as the document-based reading does:\n  " +
                         tarnwick::test::Show(throughDocuments) + "\n  " +
                         tarnwick::test::Show(streaming));
  }
  enum class Outcome { Success, Decoding, Overflow } outcome = Outcome::Success;
  if (streaming.FailureKind == "DecodingError") {
    outcome = Outcome::Decoding;
  } else if (streaming.FailureKind == "OverflowError") {
    outcome = Outcome::Overflow;
    fz::Check(streaming.Message.find(u" exceeds the 64-bit integer range") != std::u16string::npos,
              "the overflow message names the range");
  } else {
    fz::Check(streaming.FailureKind.empty(), "a merge fails only to decode or to sum");
  }

  if (!expectation.InputsDecode) {
    fz::Check(outcome == Outcome::Decoding ||
                  (expectation.Overflows == Overflow::Possible && outcome == Outcome::Overflow),
              "an ill-formed input fails the merge");
  } else if (expectation.Overflows == Overflow::Certain) {
    fz::Check(outcome == Outcome::Overflow || (!old && outcome == Outcome::Decoding),
              "a total beyond 64 bits fails the merge");
  } else if (!old) {
    fz::Check(outcome == Outcome::Decoding ||
                  (expectation.Overflows == Overflow::Possible && outcome == Outcome::Overflow),
              "an ill-formed ok.txt fails the merge");
  } else if (expectation.Overflows == Overflow::None) {
    fz::Check(outcome == Outcome::Success, "a merge within range succeeds");
  }

  if (outcome != Outcome::Success) {
    fz::Check(fz::FolderEntries(folder) == entriesBefore, "a failed merge leaves no file behind");
    fz::Check(!okExists || fz::ReadBytes(ok) == okBytes, "a failed merge leaves ok.txt as it was");
    return 0;
  }
  auto entriesAfter = entriesBefore;
  if (!okExists)
    entriesAfter.insert(std::lower_bound(entriesAfter.begin(), entriesAfter.end(), "ok.txt"),
                        "ok.txt");
  fz::Check(fz::FolderEntries(folder) == entriesAfter, "a merge leaves only ok.txt behind");
  const auto resultLines = LinesOf(ok);
  fz::Check(resultLines.has_value(), "the result file loads");
  // Neither UTF-8 nor a code page can hold an unpaired surrogate: such a
  // name reaches a result that is not UTF-16 as U+FFFD, so its total is read
  // under another name.
  const std::string saved = fz::ReadBytes(ok);
  const bool utf16 = saved.rfind("\xFF\xFE", 0) == 0 || saved.rfind("\xFE\xFF", 0) == 0;
  if (expectation.LoneSurrogates && !utf16) return 0;
  CheckResult(expectation, *old, fz::ReferenceDocument::Parse(*resultLines));
  return 0;
}
