#include "app/qt/failure_display.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "app/qt/application_title.h"
#include "docs/failure.h"
#include "docs/unicode.h"

namespace tarnwick::desktop {

namespace {

std::u16string MessageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& known) {
    return known.Message();
  } catch (const std::exception& other) {
    return FromUtf8(other.what());
  } catch (...) {
    return {};
  }
}

// Returns the failure that failure wraps, or null when it wraps none.
std::exception_ptr InnerOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::nested_exception& wrapper) {
    return wrapper.nested_ptr();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::u16string FailureText(const std::exception_ptr& failure) {
  std::u16string text = MessageOf(failure);
  std::exception_ptr innermost = failure;
  while (std::exception_ptr inner = InnerOf(innermost)) innermost = inner;
  if (innermost != failure) {
    std::u16string innerText = MessageOf(innermost);
    if (!innerText.empty()) text = std::move(innerText);
  }
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

void ShowFailure(const std::exception_ptr& failure) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  const QString caption = QString::fromStdU16String(
      DefaultApplicationTitle(QCoreApplication::applicationFilePath().toStdU16String()));
  QMessageBox box(QMessageBox::Critical, caption, QString::fromStdU16String(FailureText(failure)),
                  QMessageBox::Ok, QApplication::activeWindow());
  // Paths in messages may hold markup, which must show as typed.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tarnwick::desktop
