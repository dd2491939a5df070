// Runs the built tarnwick-merge in the user's language: the language picked
// from each variable as gettext picks it, the text in the locale's character
// set, and the texts that stay as they are in every language: the log lines,
// the failure messages, the JSON.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/cli_support.h"

namespace tarnwick {
namespace {

// A program that Wine starts from a Windows program keeps its starter's UI
// language, so the Windows build's check of it runs from the host
// (tests/win/check_language.sh).
#ifndef _WIN32

using test::CliFolder;
using test::kStart;
using test::kSuccess;
using test::Outcome;
using Locale = std::vector<std::pair<std::string, std::string>>;

// The help's first words in each language (UTF-8).
const std::string kEnglishUsage = "usage: tarnwick-merge";
const std::string kChineseUsage =
    "\xE7\x94\xA8\xE6\xB3\x95\xEF\xBC\x9A"
    "tarnwick-merge";

const Locale kChinese{{"LANG", "zh_CN.UTF-8"}};
const Locale kPlain{{"LANG", "C.UTF-8"}};

struct LanguageCase {
  const char* Name;
  Locale Variables;
  bool Chinese;
};

void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.Name; }

class CliLanguage : public CliFolder, public testing::WithParamInterface<LanguageCase> {};

TEST_P(CliLanguage, HelpIsInTheLanguageTheVariablesPick) {
  const Outcome outcome = RunIn(GetParam().Variables, {u"--help"});
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_TRUE(outcome.Out.starts_with(GetParam().Chinese ? kChineseUsage : kEnglishUsage))
      << outcome.Out.substr(0, 40);
}

// As gettext reads them: LANGUAGE first, unless the locale is C; then LC_ALL,
// LC_MESSAGES and LANG, each over the ones after it; English without any.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliLanguage,
    testing::Values(
        LanguageCase{"Lang", {{"LANG", "zh_CN.UTF-8"}}, true},
        LanguageCase{"LcMessages", {{"LC_MESSAGES", "zh_CN.UTF-8"}}, true},
        LanguageCase{"LcAll", {{"LC_ALL", "zh_CN.UTF-8"}}, true},
        LanguageCase{"Language", {{"LANGUAGE", "zh_CN"}, {"LANG", "C.UTF-8"}}, true},
        LanguageCase{
            "LanguageListFallsBack", {{"LANGUAGE", "fr:zh_CN"}, {"LANG", "C.UTF-8"}}, true},
        LanguageCase{"LanguageOverLcAll", {{"LANGUAGE", "en"}, {"LC_ALL", "zh_CN.UTF-8"}}, false},
        LanguageCase{
            "LcAllOverLcMessages", {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, false},
        LanguageCase{
            "LcMessagesOverLang", {{"LC_MESSAGES", "C.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, false},
        LanguageCase{"LanguageIgnoredUnderC", {{"LANGUAGE", "zh_CN"}, {"LC_ALL", "C"}}, false},
        LanguageCase{"AnotherLanguage", {{"LANG", "en_US.ISO-8859-1"}}, false},
        LanguageCase{"None", {}, false}),
    test::RowName());

// The overview's example, with a line that does not count.
class CliInChinese : public CliFolder {
 protected:
  void SetUp() override {
    Write("a.txt", "[Gold]\r\ncount=12\r\n");
    Write("b.txt", "[Gold]\r\ncount=3\r\nnote\r\n");
  }
};

TEST_F(CliInChinese, DryRunReportAndExplainAreTranslatedAndTheLogLinesAreNot) {
  const Outcome outcome = RunIn(
      kChinese, {u"--dry-run", u"--report", u"--explain", u"[gold] COUNT", u"a.txt", u"b.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  const std::string log =
      kStart + Full("a.txt") + "\n" + Full("b.txt") + "\n" + kSuccess + Full("ok.txt") + "\n";
  EXPECT_EQ(
      outcome.Out,
      log +
          // 试运行：没有写入 … / [Gold] count：新 -> 15 / 0 个条目保持不变
          "\xE8\xAF\x95\xE8\xBF\x90\xE8\xA1\x8C\xEF\xBC\x9A\xE6\xB2\xA1\xE6\x9C\x89\xE5\x86"
          "\x99\xE5\x85\xA5 " +
          Full("ok.txt") +
          "\n  [Gold] count\xEF\xBC\x9A\xE6\x96\xB0 -> 15\n0 \xE4\xB8\xAA\xE6\x9D\xA1\xE7\x9B"
          "\xAE\xE4\xBF\x9D\xE6\x8C\x81\xE4\xB8\x8D\xE5\x8F\x98\n"
          // 报告： / 第 3 行："note" 没有 "="：跳过
          "\xE6\x8A\xA5\xE5\x91\x8A\xEF\xBC\x9A\n" +
          Full("b.txt") +
          "\n  \xE7\xAC\xAC 3 \xE8\xA1\x8C\xEF\xBC\x9A\"note\" \xE6\xB2\xA1\xE6\x9C\x89 "
          "\"=\"\xEF\xBC\x9A\xE8\xB7\xB3\xE8\xBF\x87\n"
          // 解释 [Gold] count：
          "\xE8\xA7\xA3\xE9\x87\x8A [Gold] count\xEF\xBC\x9A\n  " +
          Full("a.txt") +
          // 第 2 行："count=12" 加上 12
          "\n    \xE7\xAC\xAC 2 \xE8\xA1\x8C\xEF\xBC\x9A\"count=12\" \xE5\x8A\xA0\xE4\xB8\x8A "
          "12\n  " +
          Full("b.txt") +
          "\n    \xE7\xAC\xAC 2 \xE8\xA1\x8C\xEF\xBC\x9A\"count=3\" \xE5\x8A\xA0\xE4\xB8\x8A "
          "3\n"
          // 结果文件原有的值：新 / 运行将写入的总计：15
          "  \xE7\xBB\x93\xE6\x9E\x9C\xE6\x96\x87\xE4\xBB\xB6\xE5\x8E\x9F\xE6\x9C\x89\xE7"
          "\x9A\x84\xE5\x80\xBC\xEF\xBC\x9A\xE6\x96\xB0\n"
          "  \xE8\xBF\x90\xE8\xA1\x8C\xE5\xB0\x86\xE5\x86\x99\xE5\x85\xA5\xE7\x9A\x84\xE6"
          "\x80\xBB\xE8\xAE\xA1\xEF\xBC\x9A"
          "15\n");
}

TEST_F(CliInChinese, TheJsonIsTheSameInEveryLanguage) {
  const std::vector<std::u16string> args{u"--format",  u"json",         u"--dry-run", u"--report",
                                         u"--explain", u"[gold] COUNT", u"a.txt",     u"b.txt"};
  const Outcome chinese = RunIn(kChinese, args);
  const Outcome plain = RunIn(kPlain, args);
  EXPECT_EQ(chinese.Status, 0) << chinese.Err;
  EXPECT_EQ(chinese.Out, plain.Out);
  EXPECT_NE(plain.Out.find("\"reason\": \"bare-line\""), std::string::npos) << plain.Out;
}

TEST_F(CliInChinese, AFailureKeepsItsMessageAndTranslatesTheLineThatNamesTheFile) {
  Write("bad.txt", "\xEF\xBB\xBF[K]\r\nv=\xFF\r\n");
  const Outcome chinese = RunIn(kChinese, {u"a.txt", u"bad.txt"});
  const Outcome plain = RunIn(kPlain, {u"a.txt", u"bad.txt"});
  EXPECT_EQ(chinese.Status, 1);
  const std::string message = plain.Err.substr(0, plain.Err.find('\n') + 1);
  EXPECT_EQ(message,
            "No mapping for the Unicode character exists in the target multi-byte code page.\n");
  EXPECT_TRUE(chinese.Err.starts_with(message)) << chinese.Err;
  // 在文件 "…" 中，第 2 行，字节偏移 10：格式错误的 UTF-8 序列 FF
  EXPECT_EQ(chinese.Err.substr(message.size()),
            "\xE5\x9C\xA8\xE6\x96\x87\xE4\xBB\xB6 \"" + Full("bad.txt") +
                "\" \xE4\xB8\xAD\xEF\xBC\x8C\xE7\xAC\xAC 2 \xE8\xA1\x8C\xEF\xBC\x8C\xE5\xAD\x97"
                "\xE8\x8A\x82\xE5\x81\x8F\xE7\xA7\xBB 10\xEF\xBC\x9A\xE6\xA0\xBC\xE5\xBC\x8F\xE9"
                "\x94\x99\xE8\xAF\xAF\xE7\x9A\x84 UTF-8 \xE5\xBA\x8F\xE5\x88\x97 FF\n");
  EXPECT_EQ(chinese.Out, plain.Out) << "the log lines before the failure";
}

TEST_F(CliInChinese, AUsageErrorIsTranslatedAfterTheProgramsName) {
  const Outcome outcome = RunIn(kChinese, {u"--explain", u"Gold count", u"a.txt"});
  EXPECT_EQ(outcome.Status, 2);
  // 选项 --explain 需要写成 "[SECTION] KEY" 的条目
  EXPECT_TRUE(outcome.Err.starts_with(
      "tarnwick-merge: \xE9\x80\x89\xE9\xA1\xB9 --explain \xE9\x9C\x80\xE8\xA6\x81\xE5\x86\x99"
      "\xE6\x88\x90 \"[SECTION] KEY\" \xE7\x9A\x84\xE6\x9D\xA1\xE7\x9B\xAE\n"))
      << outcome.Err;
}

TEST_F(CliInChinese, UnderGbkEveryTextIsGbkAndWhatGbkLacksIsAQuestionMark) {
  Write("e.txt", "\xEF\xBB\xBF[K]\r\nv\xF0\x9F\x98\x80=1\r\n");
  const Outcome outcome = RunIn({{"LC_ALL", "zh_CN.GBK"}}, {u"--dry-run", u"e.txt"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(
      outcome.Out,
      // 开始合并文本数据... / the path / 合并成功：
      "\xBF\xAA\xCA\xBC\xBA\xCF\xB2\xA2\xCE\xC4\xB1\xBE\xCA\xFD\xBE\xDD...\n" + Full("e.txt") +
          "\n\xBA\xCF\xB2\xA2\xB3\xC9\xB9\xA6\xA3\xBA" + Full("ok.txt") +
          // 试运行：没有写入 …
          "\n\xCA\xD4\xD4\xCB\xD0\xD0\xA3\xBA\xC3\xBB\xD3\xD0\xD0\xB4\xC8\xEB " + Full("ok.txt") +
          // [K] v?：新 -> 1 / 0 个条目保持不变
          "\n  [K] v?\xA3\xBA\xD0\xC2 -> 1\n0 \xB8\xF6\xCC\xF5\xC4\xBF\xB1\xA3\xB3\xD6\xB2\xBB"
          "\xB1\xE4\n");
}

TEST_F(CliInChinese, UnderGbkANameThatIsNoUtf8GoesOutAsItsBytes) {
  // 数据.txt in GBK, listed in a file list, which takes it as the command line would.
  const std::string name = "\xCA\xFD\xBE\xDD.txt";
  test::WriteBytes(dir_.Path() / name, "[K]\r\nv=1\r\n");
  Write("list.lst", name + "\n");
  const Outcome outcome = RunIn({{"LC_ALL", "zh_CN.GBK"}}, {u"--files-from", u"list.lst"});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_NE(outcome.Out.find("/" + name + "\n"), std::string::npos) << outcome.Out;
}
#endif

}  // namespace
}  // namespace tarnwick
