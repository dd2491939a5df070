// What a merge tells its observer about the lines of an input, the same
// whether the input is read as bytes or decoded first.
#include "merge/merge_observer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "document/text_file.h"
#include "merge/merge_files.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace tarnwick {
namespace {

// One note, its views copied.
struct Noted {
  LineNoteKind Kind;
  std::uint32_t Line;
  std::u16string Text;
  std::u16string Section;
  std::u16string Ident;
  std::uint32_t FirstHeaderLine;  // kept for the two repeated-header kinds only, else 0

  bool operator==(const Noted&) const = default;
};

void PrintTo(const Noted& note, std::ostream* out) {
  *out << "kind " << static_cast<int>(note.Kind) << ", line " << note.Line << ", text \""
       << EncodeUtf8(note.Text) << "\", section \"" << EncodeUtf8(note.Section) << "\", ident \""
       << EncodeUtf8(note.Ident) << "\", first header line " << note.FirstHeaderLine;
}

class RecordingObserver : public MergeObserver {
 public:
  std::vector<Noted> Notes;
  std::vector<std::string> Files;  // "started <index> <kind>", "done <index> <bytes>"

  void FileStarted(std::size_t index, const std::u16string& /*path*/,
                   ListedFileKind kind) override {
    Files.push_back("started " + std::to_string(index) + " " +
                    std::to_string(static_cast<int>(kind)));
  }
  void FileDone(std::size_t index, std::uint64_t bytes) override {
    Files.push_back("done " + std::to_string(index) + " " + std::to_string(bytes));
  }
  void LineNoted(std::size_t /*index*/, const LineNote& note) override {
    const bool repeated =
        note.Kind == LineNoteKind::RepeatedHeader || note.Kind == LineNoteKind::UnderRepeatedHeader;
    Notes.push_back({note.Kind, note.Line, std::u16string(note.Text), std::u16string(note.Section),
                     std::u16string(note.Ident), repeated ? note.FirstHeaderLine : 0});
  }
};

// Every kind of note, after line ends of every kind; the comment at the end
// makes the text non-ASCII, so that some encodings read it as bytes and
// others decode it first.
constexpr char16_t kInput[] =
    u"top=1\r\n"       // 1
    u"[Gold]\r"        // 2
    u" count = 12 \n"  // 3
    u"note\n\r"        // 4, then the empty line 5
    u"x = 1=2\r\n"     // 6
    u"w=abc\n"         // 7
    u"e=\n"            // 8
    u"[ GOLD ]\n"      // 9
    u"count=99\n"      // 10
    u"[Tin]\n"         // 11
    u"x=-7\n"          // 12
    u"; \u00E9\n";     // 13

std::string Encoded(std::u16string_view text, TextEncoding encoding) {
  std::string bytes;
  switch (encoding) {
    case TextEncoding::DefaultCodePage:
      platform::EncodeDefaultCodePage(text, bytes);
      return bytes;
    case TextEncoding::Utf8:
      return "\xEF\xBB\xBF" + EncodeUtf8(text);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      const bool big = encoding == TextEncoding::Utf16BE;
      bytes = big ? "\xFE\xFF" : "\xFF\xFE";
      for (const char16_t unit : text) {
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        bytes += big ? std::string{high, low} : std::string{low, high};
      }
      return bytes;
    }
  }
  return bytes;
}

struct Variant {
  const char* Name;
  unsigned CodePage;
  TextEncoding Encoding;
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.Name; }

class MergeObserverNotes : public testing::TestWithParam<Variant> {
 protected:
  // Merges the input, and a missing file, without saving; after an earlier
  // input, when one is given.
  void Run(std::u16string_view input = kInput, std::u16string_view earlier = {}) {
    const Variant& variant = GetParam();
    test::CodePageScope codePage(variant.CodePage);
    std::vector<std::u16string> paths;
    if (!earlier.empty()) {
      paths.push_back(dir_.File(u"earlier.txt"));
      test::WriteBytes(paths.back(), Encoded(earlier, variant.Encoding));
    }
    bytes_ = Encoded(input, variant.Encoding);
    paths.push_back(dir_.File(u"in.txt"));
    test::WriteBytes(paths.back(), bytes_);
    paths.push_back(dir_.File(u"missing.txt"));
    MergeFiles(paths, dir_.File(u"ok.txt"), MergeOptions{&observer_, false});
  }

  RecordingObserver observer_;
  test::ScratchDir dir_;
  std::string bytes_;
};

TEST_P(MergeObserverNotes, NameEachLineByItsNumberSectionAndKind) {
  Run();
  std::vector<Noted> kinds;
  for (Noted note : observer_.Notes) {
    note.Text.clear();
    kinds.push_back(note);
  }
  EXPECT_EQ(kinds, (std::vector<Noted>{
                       {LineNoteKind::BeforeFirstHeader, 1, u"", u"", u"", 0},
                       {LineNoteKind::BareLine, 4, u"", u"Gold", u"", 0},
                       {LineNoteKind::SeveralEquals, 6, u"", u"Gold", u"", 0},
                       {LineNoteKind::ValueNotRead, 7, u"", u"Gold", u"w", 0},
                       {LineNoteKind::ValueNotRead, 8, u"", u"Gold", u"e", 0},
                       {LineNoteKind::RepeatedHeader, 9, u"", u"Gold", u"", 2},
                       {LineNoteKind::UnderRepeatedHeader, 10, u"", u"Gold", u"", 2},
                   }));
  EXPECT_EQ(observer_.Files,
            (std::vector<std::string>{"started 0 0", "done 0 " + std::to_string(bytes_.size()),
                                      "started 1 1"}));
}

// A file names a section as its own first header writes it, in whatever
// letter case an earlier file wrote it.
TEST_P(MergeObserverNotes, NameTheSectionAsTheFileWritesIt) {
  Run();
  const std::vector<Noted> notes = observer_.Notes;
  observer_.Notes.clear();
  Run(kInput, u"[gold]\nx=1\n[GOLD]\n");
  ASSERT_FALSE(observer_.Notes.empty());
  EXPECT_EQ(observer_.Notes[0],
            (Noted{LineNoteKind::RepeatedHeader, 3, u"[GOLD]", u"gold", u"", 1}));
  observer_.Notes.erase(observer_.Notes.begin());
  EXPECT_EQ(observer_.Notes, notes);
}

// The note's Text is the trimmed line (for ValueNotRead the value as stored).
TEST_P(MergeObserverNotes, GiveTheTrimmedLineAsTheText) {
  Run();
  std::vector<std::u16string> texts;
  for (const Noted& note : observer_.Notes) texts.push_back(note.Text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"top=1", u"note", u"x = 1=2", u"abc", u"",
                                                u"[ GOLD ]", u"count=99"}));
}

// A value whose size could bring a total to the 64-bit limit has the file
// read a second time, in the order that decides which total leaves it first.
TEST_P(MergeObserverNotes, ComeOnceWhenAValueNearTheLimitHasTheFileReadAgain) {
  Run();
  const std::vector<Noted> notes = observer_.Notes;
  observer_.Notes.clear();
  Run(std::u16string(kInput) + u"y=-9223372036854775808\n");
  EXPECT_EQ(observer_.Notes, notes);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, MergeObserverNotes,
    testing::Values(Variant{"BytesOfASingleByteCodePage", 1252, TextEncoding::DefaultCodePage},
                    Variant{"GbkDecodedFirst", 936, TextEncoding::DefaultCodePage},
                    Variant{"Utf8WithoutAMark", 65001, TextEncoding::DefaultCodePage},
                    Variant{"Utf8WithAMark", 1252, TextEncoding::Utf8},
                    Variant{"Utf16Le", 1252, TextEncoding::Utf16LE},
                    Variant{"Utf16Be", 1252, TextEncoding::Utf16BE}),
    [](const testing::TestParamInfo<Variant>& row) { return std::string(row.param.Name); });

// The notes of GBK names under code page 936, the same whether the text is
// read as bytes or (with a pair that ends in "]" in its last line) decoded first.
constexpr char16_t kGbkInput[] =
    u"顶=1\r\n"      // 1
    u"[金币]\r"      // 2
    u" 数 = 12 \n"   // 3
    u"注\n\r"        // 4, then the empty line 5
    u"甲 = 1=2\r\n"  // 6
    u"乙=丙\n"       // 7
    u"丁\u3000=\n"   // 8: the ideographic space is no blank
    u"[ 金币 ]\n"    // 9
    u"数=99\n"       // 10
    u"[锡]\n"        // 11
    u"戊=-7\n";      // 12

class GbkNotes : public testing::TestWithParam<const char16_t*> {
 protected:
  void Run(std::u16string_view tail) {
    test::CodePageScope codePage(936);
    std::string bytes;
    platform::EncodeDefaultCodePage(std::u16string(kGbkInput) + GetParam() + std::u16string(tail),
                                    bytes);
    const std::u16string path = dir_.File(u"in.txt");
    test::WriteBytes(path, bytes);
    MergeFiles({path}, dir_.File(u"ok.txt"), MergeOptions{&observer_, false});
  }

  RecordingObserver observer_;
  test::ScratchDir dir_;
};

TEST_P(GbkNotes, NameEachLineByItsNumberSectionAndKind) {
  Run(u"");
  const std::u16string gold = u"金币";
  EXPECT_EQ(observer_.Notes, (std::vector<Noted>{
                                 {LineNoteKind::BeforeFirstHeader, 1, u"顶=1", u"", u"", 0},
                                 {LineNoteKind::BareLine, 4, u"注", gold, u"", 0},
                                 {LineNoteKind::SeveralEquals, 6, u"甲 = 1=2", gold, u"", 0},
                                 {LineNoteKind::ValueNotRead, 7, u"丙", gold, u"乙", 0},
                                 {LineNoteKind::ValueNotRead, 8, u"", gold, u"丁\u3000", 0},
                                 {LineNoteKind::RepeatedHeader, 9, u"[ 金币 ]", gold, u"", 2},
                                 {LineNoteKind::UnderRepeatedHeader, 10, u"数=99", gold, u"", 2},
                             }));
}

TEST_P(GbkNotes, ComeOnceWhenAValueNearTheLimitHasTheFileReadAgain) {
  Run(u"");
  const std::vector<Noted> notes = observer_.Notes;
  observer_.Notes.clear();
  Run(u"己=-9223372036854775808\n");
  EXPECT_EQ(observer_.Notes, notes);
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkNotes,
                         testing::Values(u"; 城\n",   // B3C7: read as bytes
                                         u"; 乚\n"),  // 815D: decoded first
                         [](const testing::TestParamInfo<const char16_t*>& row) {
                           return std::string(row.index == 0 ? "ReadAsBytes" : "DecodedFirst");
                         });

}  // namespace
}  // namespace tarnwick
