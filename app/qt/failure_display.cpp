/*
 * Shows a caught failure in a modal error box, for the drop handler and the application's notify,
 * which call it from their catch blocks.
 */
#include "app/qt/failure_display.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "app/application_title.h"
#include "app/failure_text.h"

namespace tarnwick::desktop {

void ShowFailure(const std::exception_ptr& failure) {
  // A widget that kept the grab would go on taking the mouse events meant for the box.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  const QString caption = QString::fromStdU16String(
      TitleFromExecutablePath(QCoreApplication::applicationFilePath().toStdU16String()));
  QMessageBox box(QMessageBox::Critical, caption, QString::fromStdU16String(FailureText(failure)),
                  QMessageBox::Ok, QApplication::activeWindow());
  // Paths in messages may hold markup, which must show as typed.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tarnwick::desktop
