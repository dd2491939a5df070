/*
 * Drives a real main window with synthetic drags and checks three results: the memo's lines, the
 * bytes of ok.txt and any error box. The fixture makes a scratch folder the current directory, and
 * ok.txt is written there, so a test can put an older result in place before it drops. DragAndDrop
 * runs the merge inside its drop event and returns when that is over, so the assertions can follow
 * at once. Where a merge is to fail, a MessageBoxAnswer must be alive before the drop, or the
 * modal box would wait for a click.
 */
#include "app/qt/form_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/qt/message_box_answer.h"
#include "tests/test_support.h"

namespace tarnwick::desktop {
namespace {

namespace fs = std::filesystem;

const std::vector<std::u16string> kInstructions = {u"拖入需要合并的文件", u"注意文件格式必须是",
                                                   u"[XXX]", u"XXX=数值"};
const char kStartLine[] = "开始合并文本数据...";

std::vector<std::u16string> LinesOf(const QPlainTextEdit& memo) {
  std::vector<std::u16string> lines;
  // split keeps empty parts, so an empty memo gives one empty line, not an empty list.
  for (const QString& line : memo.toPlainText().split(u'\n')) {
    lines.push_back(line.toStdU16String());
  }
  return lines;
}

// Whether each event of a drag was accepted, as the window system would see it.
struct DragOutcome {
  bool enterAccepted = false;
  bool moveAccepted = false;
  bool dropAccepted = false;
};

// Drags mime onto the centre of target and drops it there: enter, move, drop.
DragOutcome DragAndDrop(QWidget* target, const QMimeData& mime) {
  const QPoint centre = target->rect().center();
  DragOutcome outcome;
  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Each event starts out refused, so an accepted flag read afterwards was set while the event was
  // delivered.
  enter.setAccepted(false);
  QApplication::sendEvent(target, &enter);
  outcome.enterAccepted = enter.isAccepted();
  QDragMoveEvent move(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  move.setAccepted(false);
  QApplication::sendEvent(target, &move);
  outcome.moveAccepted = move.isAccepted();
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  drop.setAccepted(false);
  QApplication::sendEvent(target, &drop);
  outcome.dropAccepted = drop.isAccepted();
  return outcome;
}

// A shown main window in a scratch current directory, with a code page
// that writes plain ASCII results.
class FormMainTest : public testing::Test {
 protected:
  // The old directory is read here, before the body changes it, so that the destructor can go back
  // to it.
  FormMainTest() : codePage_(1252), previous_(fs::current_path()) {
    fs::current_path(dir_.Path());
    form_.show();
  }
  // This body runs before the members are destroyed, so the process has left the scratch folder by
  // the time dir_ goes.
  ~FormMainTest() override { fs::current_path(previous_); }

  // Writes a file into the scratch directory and returns its URL.
  QUrl Fixture(const char* name, std::string_view bytes) {
    test::WriteBytes(dir_.Path() / name, bytes);
    return QUrl::fromLocalFile(QString::fromStdU16String(dir_.File(test::U(name))));
  }

  std::u16string PathOf(const char* name) const { return dir_.File(test::U(name)); }

  std::vector<std::u16string> Lines() const { return LinesOf(*form_.Memo1()); }

  std::string Result() const { return test::ReadBytes(dir_.Path() / "ok.txt"); }

  static std::u16string SuccessLine() {
    // The path is taken from the current directory at the time of the call, so it fits only while
    // the fixture's directory is in force.
    return u"合并成功：" + (QDir::currentPath() + QStringLiteral("/ok.txt")).toStdU16String();
  }

  // The instructions followed by the given log lines.
  static std::vector<std::u16string> MemoWith(const std::vector<std::u16string>& log) {
    std::vector<std::u16string> lines = kInstructions;
    lines.insert(lines.end(), log.begin(), log.end());
    return lines;
  }

  // Members are destroyed in reverse order: the window goes first, while the code page and the
  // folder it works with still exist.
  test::ScratchDir dir_;
  test::CodePageScope codePage_;
  fs::path previous_;
  TFormMain form_;
};

TEST_F(FormMainTest, OpensWithCaptionSizeAndInstructions) {
  EXPECT_EQ(form_.windowTitle().toStdU16String(), u"文本文件数值合并");
  EXPECT_EQ(form_.size(), QSize(555, 424));
  EXPECT_EQ(form_.font(), MemoFont(QFontDatabase::families()));
  const QPlainTextEdit& memo = *form_.Memo1();
  EXPECT_EQ(LinesOf(memo), kInstructions);
  EXPECT_FALSE(memo.isReadOnly());
  EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The memo covers the whole client area, so a drop on the window's face normally lands on the
  // memo or its viewport.
  EXPECT_EQ(memo.geometry(), form_.rect());
}

TEST_F(FormMainTest, MemoFollowsEveryResize) {
  form_.resize(800, 300);
  EXPECT_EQ(form_.Memo1()->geometry(), QRect(0, 0, 800, 300));
}

struct FontCase {
  const char* name;
  QStringList installed;
  bool segoe;
};

TEST(MemoFont, TakesSegoeUiWhereInstalledElseSansSerifAtNinePoints) {
  // "Segoe UI Light" alone must not count as "Segoe UI": the whole family name has to match, not
  // its beginning.
  const FontCase cases[] = {
      {"Segoe UI installed", {"DejaVu Sans", "Segoe UI"}, true},
      {"Segoe UI missing", {"DejaVu Sans", "Segoe UI Light"}, false},
      {"no fonts at all", {}, false},
  };
  for (const FontCase& c : cases) {
    const QFont font = MemoFont(c.installed);
    EXPECT_EQ(font.pointSize(), 9) << c.name;
    EXPECT_EQ(font.family() == QStringLiteral("Segoe UI"), c.segoe) << c.name;
    // Without Segoe UI the family is left open and just the style hint is fixed, since the fonts
    // of the machine vary.
    if (!c.segoe) {
      EXPECT_EQ(font.styleHint(), QFont::SansSerif) << c.name;
    }
  }
}

enum class DropTarget { Window, Memo, MemoViewport };

const char* NameOf(DropTarget target) {
  switch (target) {
    case DropTarget::Window:
      return "Window";
    case DropTarget::Memo:
      return "Memo";
    case DropTarget::MemoViewport:
      return "MemoViewport";
  }
  // Reached only by a value outside the enumerators; the switch returns for each named one.
  return "";
}

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages, not
// the raw value.
void PrintTo(DropTarget target, std::ostream* out) { *out << NameOf(target); }

class FormMainDropTest : public FormMainTest, public testing::WithParamInterface<DropTarget> {
 protected:
  QWidget* Target() {
    switch (GetParam()) {
      case DropTarget::Window:
        return &form_;
      case DropTarget::Memo:
        return form_.Memo1();
      case DropTarget::MemoViewport:
        // A memo is a scroll area whose viewport is a widget of its own, so a drop there takes a
        // different route from one on the memo itself.
        return form_.Memo1()->viewport();
    }
    return nullptr;
  }
};

TEST_P(FormMainDropTest, MergesTheTxtFilesInDropOrder) {
  QMimeData mime;
  mime.setUrls({Fixture("a.txt", "[Gold]\r\ncount=12\r\n"),
                Fixture("b.ini", "[Gold]\r\ncount=100\r\n"),
                Fixture("C.TXT", "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n")});
  const DragOutcome outcome = DragAndDrop(Target(), mime);
  EXPECT_TRUE(outcome.enterAccepted);
  EXPECT_TRUE(outcome.moveAccepted);
  EXPECT_TRUE(outcome.dropAccepted);
  // The memo's own drop would have inserted the URLs as text among these lines.
  EXPECT_EQ(Lines(),
            MemoWith({test::U(kStartLine), PathOf("a.txt"), PathOf("C.TXT"), SuccessLine()}));
  // The sum 12 + 3 = 15 shows that b.ini with its 100 was left out and that C.TXT was taken in
  // spite of its upper-case extension.
  EXPECT_EQ(Result(), "[Gold]\r\ncount=15\r\n\r\n[Tin]\r\nx=-7\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Targets, FormMainDropTest,
                         testing::Values(DropTarget::Window, DropTarget::Memo,
                                         DropTarget::MemoViewport),
                         [](const testing::TestParamInfo<DropTarget>& target) {
                           // The name becomes the end of the test's name, as in
                           // MergesTheTxtFilesInDropOrder/Memo, so it must be unique and hold only
                           // letters, digits or underscores.
                           return std::string(NameOf(target.param));
                         });

TEST_F(FormMainTest, LeavesADragOfTextToTheMemosOwnEditing) {
  QMimeData text;
  text.setText(QStringLiteral("typed"));
  // The window refuses plain text, whereas the memo's viewport takes it as an ordinary edit.
  EXPECT_FALSE(DragAndDrop(&form_, text).enterAccepted);
  EXPECT_TRUE(DragAndDrop(form_.Memo1()->viewport(), text).dropAccepted);
  EXPECT_TRUE(form_.Memo1()->toPlainText().contains(QStringLiteral("typed")));
  const std::vector<std::u16string> lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), test::U(kStartLine)), 0);
  EXPECT_FALSE(fs::exists(dir_.Path() / "ok.txt"));
}

TEST_F(FormMainTest, SecondDropMergesOnlyItsOwnFiles) {
  QMimeData first;
  first.setUrls({Fixture("a.txt", "[Gold]\r\ncount=12\r\n")});
  DragAndDrop(&form_, first);
  EXPECT_EQ(Result(), "[Gold]\r\ncount=12\r\n\r\n");

  QMimeData second;
  second.setUrls({Fixture("b.txt", "[Gold]\r\ncount=3\r\n[Tin]\r\nx=-7\r\n")});
  DragAndDrop(&form_, second);
  // ok.txt held count=12 before this drop. The new total 3 replaces it and is not added to it, so
  // 15 here would mean that records of the first run had survived.
  EXPECT_EQ(Result(), "[Gold]\r\ncount=3\r\n\r\n[Tin]\r\nx=-7\r\n\r\n");
  EXPECT_EQ(Lines(), MemoWith({test::U(kStartLine), PathOf("a.txt"), SuccessLine(),
                               test::U(kStartLine), PathOf("b.txt"), SuccessLine()}));
}

TEST_F(FormMainTest, PassesAUrlThatIsNoLocalFileOnAsAPathThatAddsNothing) {
  QMimeData mime;
  mime.setUrls({QUrl(QStringLiteral("https://example.com/remote.txt")),
                Fixture("a.txt", "[Gold]\r\ncount=12\r\n")});
  DragAndDrop(&form_, mime);
  // The address ends in .txt, so it is listed like a file, yet it adds nothing and does not fail
  // the merge: the total stays 12.
  EXPECT_EQ(Lines(), MemoWith({test::U(kStartLine), u"https://example.com/remote.txt",
                               PathOf("a.txt"), SuccessLine()}));
  EXPECT_EQ(Result(), "[Gold]\r\ncount=12\r\n\r\n");
}

TEST_F(FormMainTest, MergesAFileWhoseNameIsNotUtf8) {
  test::WriteBytes(dir_.Path() / "\xFF.txt", "[Gold]\r\ncount=12\r\n");
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdU16String(test::Text(dir_.Path())));
  QMimeData mime;
  // %FF is appended to the encoded URL because a QString holds UTF-16: U+00FF put into a path
  // would be encoded as %C3%BF, which names another file.
  mime.setUrls({QUrl::fromEncoded(folder.toEncoded() + "/%FF.txt")});
  DragAndDrop(&form_, mime);
  EXPECT_EQ(Result(), "[Gold]\r\ncount=12\r\n\r\n");
  EXPECT_EQ(Lines().back(), SuccessLine());
}

TEST_F(FormMainTest, FailingDropShowsTheErrorBoxAndTheNextDropRuns) {
  test::WriteBytes(dir_.Path() / "ok.txt", "[Old]\r\nkept=1\r\n");
  QMimeData failing;
  // EF BB BF marks the text as UTF-8, where the byte FF is invalid, so decoding fails. Without the
  // mark, code page 1252 would read FF as a letter.
  failing.setUrls({Fixture("bad.txt", "\xEF\xBB\xBF[A]\r\nx=\xFF\r\n")});
  {
    test::MessageBoxAnswer answer;
    DragAndDrop(&form_, failing);
    ASSERT_TRUE(answer.Shown());
    EXPECT_EQ(answer.Caption(), u"qt_tests");
    EXPECT_EQ(answer.Icon(), QMessageBox::Critical);
    EXPECT_EQ(answer.Buttons(), QMessageBox::Ok);
    EXPECT_EQ(answer.Text(),
              u"No mapping for the Unicode character exists in the target multi-byte code page.");
  }
  // The path is logged before the merge fails, and no success line follows it.
  EXPECT_EQ(Lines(), MemoWith({test::U(kStartLine), PathOf("bad.txt")}));
  EXPECT_EQ(Result(), "[Old]\r\nkept=1\r\n");

  QMimeData next;
  next.setUrls({Fixture("a.txt", "[Gold]\r\ncount=12\r\n")});
  DragAndDrop(form_.Memo1()->viewport(), next);
  EXPECT_EQ(Lines(), MemoWith({test::U(kStartLine), PathOf("bad.txt"), test::U(kStartLine),
                               PathOf("a.txt"), SuccessLine()}));
  // The old section is kept and the new one follows it; nothing from bad.txt appears, so the
  // failed run left no records behind.
  EXPECT_EQ(Result(), "[Old]\r\nkept=1\r\n\r\n[Gold]\r\ncount=12\r\n\r\n");
}

TEST_F(FormMainTest, DropWhileAnotherRunHoldsTheResultShowsTheErrorBox) {
  test::WriteBytes(dir_.Path() / "ok.txt", "[Old]\r\nkept=1\r\n");
  const test::HeldResultLock otherRun(PathOf("ok.txt"));
  // The test stops here if the lock was not obtained, since the drop would then meet no rival and
  // show no box.
  ASSERT_EQ(otherRun.Error(), 0u);
  // Set before the drop, so that the merge finds the value when it meets the held lock.
  const test::EnvironmentScope shortWait("TARNWICK_TEST_LOCK_WAIT_MS", "100");
  QMimeData drop;
  drop.setUrls({Fixture("a.txt", "[Gold]\r\ncount=12\r\n")});
  test::MessageBoxAnswer answer;
  DragAndDrop(&form_, drop);
  ASSERT_TRUE(answer.Shown());
  EXPECT_EQ(answer.Icon(), QMessageBox::Critical);
  EXPECT_EQ(answer.Text(),
            u"The result file \"" + PathOf("ok.txt") + u"\" is being updated by another run.");
  EXPECT_EQ(Lines(), MemoWith({test::U(kStartLine), PathOf("a.txt")}));
  EXPECT_EQ(Result(), "[Old]\r\nkept=1\r\n");
}

}  // namespace
}  // namespace tarnwick::desktop
