#include "app/qt/tarnwick_application.h"

#include <exception>

#include "app/qt/application_icon.h"
#include "app/qt/failure_display.h"

namespace tarnwick::desktop {

TarnwickApplication::TarnwickApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Every window, the error box included, shows the icon; the desktop ties them to its entry.
  setWindowIcon(ApplicationIcon());
  setDesktopFileName(DesktopFileName());
}

bool TarnwickApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowFailure(std::current_exception());
    return false;
  }
}

}  // namespace tarnwick::desktop
