/*
 * Builds a window whose one memo shows the instructions and then the log, and feeds dropped URLs
 * to the merge. Drags reach the window directly or, through the event filter, from the memo and
 * its viewport; both ways end in the same handlers. A drop becomes a list of paths for DropIntake,
 * which reports its lines through a callback that appends them to the memo. A failure on the way
 * ends in the error box.
 */
#include "app/qt/form_main.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QVBoxLayout>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/drop_intake.h"
#include "app/main_window_design.h"
#include "app/main_window_text.h"
#include "app/qt/dropped_path.h"
#include "app/qt/failure_display.h"
#include "platform/platform.h"

namespace tarnwick::desktop {

namespace {

// The length is passed along, so the view need not end in a NUL.
QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Drag-enter and drag-move events derive from QDropEvent, so one test serves all three kinds.
bool CarriesUrls(const QDropEvent* event) {
  return event->mimeData() != nullptr && event->mimeData()->hasUrls();
}

}  // namespace

QFont MemoFont(const QStringList& installedFamilies) {
  const QString family = QString::fromUtf16(kMainWindow.FontFamily);
  if (installedFamilies.contains(family)) return {family, kMainWindow.FontPoints};
  QFont font(QStringLiteral("Sans Serif"), kMainWindow.FontPoints);
  // The hint lets Qt choose a sans-serif face where no family has the name asked for.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

TFormMain::TFormMain(QWidget* parent) : QWidget(parent), memo1_(new QPlainTextEdit(this)) {
  setWindowTitle(FromUtf16(kMainWindow.Caption));
  // The memo is a child and has no font of its own, so it inherits this one.
  setFont(MemoFont(QFontDatabase::families()));
  resize(kMainWindow.ClientWidth, kMainWindow.ClientHeight);
  setAcceptDrops(true);

  for (const std::u16string_view line : kInstructionLines) {
    memo1_->appendPlainText(FromUtf16(line));
  }
  memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo1_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The memo would insert the URLs as text; its drags go to the window's handlers.
  memo1_->installEventFilter(this);
  // A scroll area gets its drag events through its viewport, so a filter on the memo alone would
  // miss them.
  memo1_->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo1_);
}

void TFormMain::DropFiles(const QList<QUrl>& urls) {
  std::vector<std::u16string> paths;
  paths.reserve(static_cast<std::size_t>(urls.size()));
  for (const QUrl& url : urls) paths.push_back(DroppedPath(url));
  DropIntake(paths, platform::CurrentDirectory(), [this](const std::u16string& line) {
    memo1_->appendPlainText(QString::fromStdU16String(line));
  });
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesUrls(event)) event->acceptProposedAction();
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event) {
  if (CarriesUrls(event)) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  if (!CarriesUrls(event)) return;
  // Accepted before the merge runs, so the drop counts as taken even when the merge fails.
  event->acceptProposedAction();
  // Qt cannot carry an exception through its own frames, so the failure is shown here.
  try {
    DropFiles(event->mimeData()->urls());
  } catch (...) {
    ShowFailure(std::current_exception());
  }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
      // A drag without URLs, such as plain text, is left to the memo's own handling; returning
      // true for the others keeps the memo from seeing them.
      if (!CarriesUrls(static_cast<QDropEvent*>(event))) break;
      dragEnterEvent(static_cast<QDragEnterEvent*>(event));
      return true;
    case QEvent::DragMove:
      if (!CarriesUrls(static_cast<QDropEvent*>(event))) break;
      dragMoveEvent(static_cast<QDragMoveEvent*>(event));
      return true;
    case QEvent::Drop:
      if (!CarriesUrls(static_cast<QDropEvent*>(event))) break;
      dropEvent(static_cast<QDropEvent*>(event));
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tarnwick::desktop
