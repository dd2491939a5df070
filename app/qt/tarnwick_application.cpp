#include "app/qt/tarnwick_application.h"

#include <exception>

#include "app/qt/failure_display.h"

namespace tarnwick::desktop {

TarnwickApplication::TarnwickApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TarnwickApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowFailure(std::current_exception());
    return false;
  }
}

}  // namespace tarnwick::desktop
