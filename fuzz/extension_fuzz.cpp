// The extension rule and the comparison rule of the intake, and one drop of
// fuzzed paths. Properties: ExtensionOf and SameTextAsciiCase agree with the
// reference for both kinds of system; RunDrop logs the start line, exactly
// the paths the reference accepts, in order, and the success line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/drop_intake.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "platform/test_seams.h"

namespace {

namespace fz = tarnwick::fuzz;

std::u16string_view ReferenceExtension(std::u16string_view path, std::u16string_view delimiters) {
  for (std::size_t i = path.size(); i-- > 0;) {
    if (path[i] == u'.') return path.substr(i);
    if (delimiters.find(path[i]) != std::u16string_view::npos) return {};
  }
  return {};
}

char16_t FoldAscii(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

bool ReferenceSame(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool ReferenceAccepted(std::u16string_view path, std::u16string_view delimiters) {
  return ReferenceSame(ReferenceExtension(path, delimiters), u".txt");
}

// Units of the fuzzed bytes, with a few bytes standing for the characters
// that matter most: full-width letters and the three delimiters.
std::u16string Units(std::string_view bytes) {
  std::u16string units;
  for (const char byte : bytes) {
    switch (static_cast<unsigned char>(byte)) {
      case 0xF0:
        units.push_back(u'\uFF54');
        break;  // full-width t
      case 0xF1:
        units.push_back(u'\uFF58');
        break;  // full-width x
      case 0xF2:
        units.push_back(u'\uFF34');
        break;  // full-width T
      case 0xF3:
        units.push_back(u'\u0130');
        break;  // I with dot above
      default:
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    }
  }
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string all = Units(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::u16string> paths;
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t end = std::min(all.find(u'\n', start), all.size());
    paths.push_back(all.substr(start, end - start));
    start = end + 1;
  }

  const tarnwick::PathRules systems[] = {tarnwick::WindowsPathRules(), tarnwick::PosixPathRules()};
  static constexpr std::u16string_view kDelimiters[] = {u"\\:", u"/"};
  for (std::size_t k = 0; k < 2; ++k) {
    for (const auto& path : paths) {
      const auto extension = tarnwick::ExtensionOf(path, systems[k]);
      fz::Check(extension == ReferenceExtension(path, kDelimiters[k]),
                "ExtensionOf agrees with the reference");
      fz::Check(tarnwick::SameTextAsciiCase(extension, u".txt") ==
                    ReferenceAccepted(path, kDelimiters[k]),
                "acceptance agrees with the reference");
    }
  }
  if (paths.size() >= 2) {
    fz::Check(tarnwick::SameTextAsciiCase(paths[0], paths[1]) == ReferenceSame(paths[0], paths[1]),
              "SameTextAsciiCase agrees with the reference");
  }

  // A code page without a mark, so the empty result is an empty file.
  tarnwick::platform::SetDefaultCodePageForTesting(1252);
  // Every path lies under a folder that does not exist, so the drop reads
  // nothing wherever the fuzzed text points, and merges no value.
  const std::u16string root = fz::Text(fz::ScratchFolder()) + u"/absent/";
  std::vector<std::u16string> dropped;
  std::vector<std::u16string> expected = {u"开始合并文本数据..."};
  for (const auto& path : paths) {
    dropped.push_back(root + path);
    if (ReferenceAccepted(dropped.back(), u"/")) expected.push_back(dropped.back());
  }
  const std::u16string output = fz::Text(fz::ScratchFolder()) + u"/ok.txt";
  expected.push_back(u"合并成功：" + output);
  std::vector<std::u16string> logged;
  tarnwick::RunDrop(dropped, output, tarnwick::PosixPathRules(),
                    [&](const std::u16string& line) { logged.push_back(line); });
  fz::Check(logged == expected,
            "the drop logs the start line, each accepted path, the success line");
  fz::Check(fz::ReadBytes(fz::ScratchFolder() / "ok.txt").empty(),
            "an empty merge saves no section");
  return 0;
}
