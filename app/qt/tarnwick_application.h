// The application object: Qt's, plus the failure display for exceptions that
// escape an event handler.
#pragma once

#include <QApplication>

namespace tarnwick::desktop {

class TarnwickApplication : public QApplication {
  Q_OBJECT

 public:
  // Takes Qt's own options out of the command line; the rest is never read.
  // Sets the application icon and the desktop file name.
  TarnwickApplication(int& argc, char** argv);

  // Delivers the event; a failure raised while handling it is shown and the
  // event counts as not handled.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tarnwick::desktop
