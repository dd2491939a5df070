// A whole merge of two fuzzed files (the second perhaps listed twice) and a
// fuzzed existing ok.txt, with some of the count's fast paths switched off. The merge
// must end exactly as the plain model of its rules says: the same failure
// with the same message, or the same ok.txt bytes. The target also sums the
// same lines itself, with the model of the documents, and checks: every total
// lands on its entry; old entries stay where they were; new sections and keys
// carry names the inputs gave them; a total beyond 64 bits fails with
// OverflowError; any failure leaves ok.txt byte for byte as it was; no
// temporary file stays behind.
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

#include "fuzz/fuzz_support.h"
#include "merge/fast_paths.h"
#include "merge/test_seams.h"
#include "platform/platform.h"
#include "platform/processor_level.h"
#include "platform/test_seams.h"
#include "tests/reference/engine_merge.h"
#include "tests/reference/reference_merge.h"
#include "tests/reference/reference_rules.h"
#include "tests/reference/reference_text.h"
#include "tests/support/fast_paths_scope.h"

namespace {

namespace fs = std::filesystem;
namespace fz = tarnwick::fuzz;
namespace ref = tarnwick::reference;
using Key = std::pair<std::u16string, std::u16string>;

// Wide enough for every sum of 64-bit values the target meets, in any order.
__extension__ typedef __int128 Int128;

bool InRange(Int128 value) { return value >= INT64_MIN && value <= INT64_MAX; }

// The lines of a file by the model of the loader, or nothing when it does not decode.
std::optional<std::vector<std::u16string>> LinesOf(const fs::path& path) {
  const auto loaded = ref::ReferenceLoad(fz::ReadBytes(path));
  if (!loaded) return std::nullopt;
  return loaded->Lines;
}

struct Group {
  Int128 Total = 0;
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

// What a merge that succeeds must have summed, found without the table's
// order: the totals of every entry, and the pairs that land on it.
struct Expectation {
  std::map<Key, Group> Groups;  // by upper-cased pair
  bool LoneSurrogates = false;  // in a name that a new entry may carry
};

// Sums every listed file that decodes; only a merge that succeeds is checked against it.
Expectation Sum(const std::vector<fs::path>& listed) {
  Expectation expectation;
  std::set<Key> seen;
  for (const auto& path : listed) {
    if (!fs::is_regular_file(path)) continue;
    const auto lines = LinesOf(path);
    if (!lines) return expectation;
    const auto document = ref::ReferenceDocument::Parse(*lines);
    for (auto section = document.Sections.rbegin(); section != document.Sections.rend();
         ++section) {
      for (auto line = section->Entries.rbegin(); line != section->Entries.rend(); ++line) {
        if (std::count(line->begin(), line->end(), u'=') != 1) continue;
        const auto equals = line->find(u'=');
        const Key pair{section->Name, line->substr(0, equals)};
        const Int128 value = ref::ReferenceInteger(line->substr(equals + 1), true).value_or(0);
        Group& group =
            expectation.Groups[{ref::ReferenceUpper(pair.first), ref::ReferenceUpper(pair.second)}];
        if (seen.insert(pair).second) group.Records.push_back(pair);
        group.Total += value;
        if (HasLoneSurrogate(pair.first) || HasLoneSurrogate(pair.second)) {
          expectation.LoneSurrogates = true;
        }
      }
    }
  }
  return expectation;
}

// The document in a form where the order of what a run appends, and which
// of a group's names it carries, no longer matter.
std::vector<std::u16string> Canonical(const ref::ReferenceDocument& document,
                                      const ref::ReferenceDocument& old) {
  std::vector<std::u16string> form;
  std::vector<std::vector<std::u16string>> fresh;
  for (std::size_t s = 0; s < document.Sections.size(); ++s) {
    const auto& section = document.Sections[s];
    const bool kept = s < old.Sections.size();
    std::vector<std::u16string> lines = {kept ? section.Name : ref::ReferenceUpper(section.Name)};
    const std::size_t keptEntries = kept ? old.Sections[s].Entries.size() : 0;
    std::vector<std::u16string> appended;
    for (std::size_t e = 0; e < section.Entries.size(); ++e) {
      const auto& stored = section.Entries[e];
      if (e < keptEntries) {
        lines.push_back(stored);
      } else {
        const auto name = ref::EntryName(stored);
        appended.push_back(ref::ReferenceUpper(name) + stored.substr(name.size()));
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

void CheckResult(const Expectation& expectation, const ref::ReferenceDocument& old,
                 const ref::ReferenceDocument& result) {
  auto expected = old;
  std::set<std::u16string> sectionNames;
  std::set<Key> pairNames;
  for (const auto& [upper, group] : expectation.Groups) {
    const auto value = ref::ReferenceDecimal(static_cast<std::int64_t>(group.Total));
    expected.Write(group.Records.front().first, group.Records.front().second, value);
    for (const auto& pair : group.Records) {
      fz::Check(result.Value(pair.first, pair.second) == value,
                "every pair reads its group's total from the result");
      sectionNames.insert(pair.first);
      pairNames.insert({ref::ReferenceUpper(pair.first), pair.second});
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
      const Key pair{ref::ReferenceUpper(section.Name),
                     std::u16string(ref::EntryName(section.Entries[e]))};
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
  // A second byte switches each of the count's fast paths off by a bit, so
  // that the paths below it meet the inputs too, and may list b.txt again,
  // so that its second reading meets the layout its first left.
  const auto switches = provider.ConsumeIntegral<std::uint8_t>();
  tarnwick::FastPaths paths;
  for (std::size_t bit = 0; bit < tarnwick::test::kEveryFastPath.size(); ++bit) {
    paths.*tarnwick::test::kEveryFastPath[bit] = (switches & (1u << bit)) == 0;
  }
  tarnwick::SetFastPathsForTesting(paths);
  static_assert(tarnwick::test::kEveryFastPath.size() < 8, "the last bit lists b.txt twice");
  const bool secondTwice = (switches & 128u) != 0;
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
  if (secondTwice) listed.push_back(folder / "b.txt");
  const auto entriesBefore = fz::FolderEntries(folder);

  const Expectation expectation = Sum(listed);
  std::optional<ref::ReferenceDocument> old = ref::ReferenceDocument();
  if (okExists) {
    const auto lines = LinesOf(ok);
    old = lines ? std::optional(ref::ReferenceDocument::Parse(*lines)) : std::nullopt;
  }

  std::vector<std::u16string> fileList;
  for (const auto& path : listed) fileList.push_back(fz::Text(path));
  // The model reads the files as they are before the merge.
  const auto expected = ref::ReferenceMergeOfFiles(fileList, fz::Text(ok));
  const auto merged = ref::EngineMerge(fileList, fz::Text(ok));
  if (!(merged == expected)) {
    fz::Check(false, "the merge ends as the model of its rules says:\n  " + ref::Show(expected) +
                         "\n  " + ref::Show(merged));
  }
  enum class Outcome { Success, Decoding, Overflow } outcome = Outcome::Success;
  if (merged.FailureKind == "DecodingError") {
    outcome = Outcome::Decoding;
  } else if (merged.FailureKind == "OverflowError") {
    outcome = Outcome::Overflow;
    fz::Check(merged.Message.find(u" exceeds the 64-bit integer range") != std::u16string::npos,
              "the overflow message names the range");
  } else {
    fz::Check(merged.FailureKind.empty(), "a merge fails only to decode or to sum");
  }

  if (outcome != Outcome::Success) {
    fz::Check(fz::FolderEntries(folder) == entriesBefore, "a failed merge leaves no file behind");
    fz::Check(!okExists || fz::ReadBytes(ok) == okBytes, "a failed merge leaves ok.txt as it was");
    return 0;
  }
  fz::Check(old.has_value(), "a merge succeeds only when ok.txt loads");
  for (const auto& [upper, group] : expectation.Groups) {
    fz::Check(InRange(group.Total), "a merge succeeds only when every total stays within 64 bits");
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
  CheckResult(expectation, *old, ref::ReferenceDocument::Parse(*resultLines));
  return 0;
}
