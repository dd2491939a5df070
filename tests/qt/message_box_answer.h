// Answers the next modal message box with OK, from inside its own event loop,
// and keeps what it showed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <string>

namespace tarnwick::test {

class MessageBoxAnswer {
 public:
  MessageBoxAnswer() {
    // The box runs its own loop; the timer fires there while it is open.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Poll(); });
    timer_.start(10);
  }

  bool Shown() const { return shown_; }
  std::u16string Caption() const { return caption_.toStdU16String(); }
  std::u16string Text() const { return text_.toStdU16String(); }
  QMessageBox::Icon Icon() const { return icon_; }
  QMessageBox::StandardButtons Buttons() const { return buttons_; }
  Qt::TextFormat TextFormat() const { return textFormat_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    timer_.stop();
    shown_ = true;
    caption_ = box->windowTitle();
    text_ = box->text();
    icon_ = box->icon();
    buttons_ = box->standardButtons();
    textFormat_ = box->textFormat();
    // A box without OK is closed all the same, so a wrong box cannot hang the test.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
  }

  QTimer timer_;
  bool shown_ = false;
  QString caption_;
  QString text_;
  QMessageBox::Icon icon_ = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons_;
  Qt::TextFormat textFormat_ = Qt::AutoText;
};

}  // namespace tarnwick::test
