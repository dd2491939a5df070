// The main window: one memo with the instructions and the log, and the drop
// target for the files to merge.
#pragma once

#include <QFont>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace tarnwick::desktop {

// Returns the main window's font at its size when installedFamilies holds it,
// else the system's sans-serif at that size.
QFont MemoFont(const QStringList& installedFamilies);

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  explicit TFormMain(QWidget* parent = nullptr);

  // The memo that fills the window; the intake appends its log lines to it.
  QPlainTextEdit* Memo1() const { return memo1_; }

  // Runs one drop of urls, in their order, into "ok.txt" of the current
  // directory; raises the intake's failures after the lines already logged.
  void DropFiles(const QList<QUrl>& urls);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* memo1_;  // owned by the window, as its child
};

}  // namespace tarnwick::desktop
