/*
 * Raises failures, by a direct call to ShowFailure or by an event handler that throws, and checks
 * the message box that results. The answer object must exist before the failure is shown, because
 * the box blocks in its own event loop until the answer's timer presses OK. The assertions then
 * read the copy that the answer kept, as the box itself is closed by then.
 */
#include "app/qt/failure_display.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <stdexcept>
#include <vector>

#include "base/failure.h"
#include "tests/qt/message_box_answer.h"

namespace tarnwick::desktop {
namespace {

std::exception_ptr Raised(std::u16string message) {
  return std::make_exception_ptr(Failure(std::move(message)));
}

// Returns a failure with message that wraps inner, as std::throw_with_nested makes it.
std::exception_ptr Wrapping(std::u16string message, const std::exception_ptr& inner) {
  // std::throw_with_nested stores the exception being handled at that moment, so inner has to be
  // rethrown and caught first; thrown outside this handler, the new failure would wrap nothing.
  try {
    std::rethrow_exception(inner);
  } catch (...) {
    try {
      std::throw_with_nested(Failure(std::move(message)));
    } catch (...) {
      return std::current_exception();
    }
  }
}

TEST(ShowFailure, ShowsAModalErrorBoxWithOneOkButton) {
  test::MessageBoxAnswer answer;
  ShowFailure(Raised(u"Cannot create file \"/x/ok.txt\". Permission denied"));
  ASSERT_TRUE(answer.Shown());
  EXPECT_EQ(answer.Caption(), u"qt_tests");
  EXPECT_EQ(answer.Icon(), QMessageBox::Critical);
  EXPECT_EQ(answer.Buttons(), QMessageBox::Ok);
  // The raised message ends without a full stop; the box adds it.
  EXPECT_EQ(answer.Text(), u"Cannot create file \"/x/ok.txt\". Permission denied.");
}

TEST(ShowFailure, ShowsMarkupAsTyped) {
  test::MessageBoxAnswer answer;
  ShowFailure(Raised(u"Cannot open file \"/in/<b>x</b>.txt\""));
  ASSERT_TRUE(answer.Shown());
  EXPECT_EQ(answer.TextFormat(), Qt::PlainText);
}

// An object whose handler raises the failure it holds.
class RaisingObject : public QObject {
  Q_OBJECT

 public:
  std::exception_ptr failure;
  int handled = 0;

  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    if (failure) std::rethrow_exception(failure);
    ++handled;
    return true;
  }
};

TEST(TarnwickApplication, ShowsAFailureThatEscapesAHandlerAndGoesOn) {
  RaisingObject object;
  object.failure = Wrapping(u"Outer", Raised(u"Stream read error"));
  test::MessageBoxAnswer answer;
  QEvent first(QEvent::User);
  // The handler threw, so the event counts as not handled, and the exception does not reach this
  // call.
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &first));
  ASSERT_TRUE(answer.Shown());
  // The box tells the innermost cause, not the "Outer" failure around it.
  EXPECT_EQ(answer.Text(), u"Stream read error.");

  object.failure = nullptr;
  QEvent second(QEvent::User);
  EXPECT_TRUE(QCoreApplication::sendEvent(&object, &second));
  // The count is 1 after two events, since the first one threw before the increment.
  EXPECT_EQ(object.handled, 1);
}

}  // namespace
}  // namespace tarnwick::desktop

#include "failure_display_test.moc"
