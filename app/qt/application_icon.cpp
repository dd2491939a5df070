#include "app/qt/application_icon.h"

#include <QDir>

namespace tarnwick::desktop {

namespace {

// Where the build embeds the drawn images, one file per size.
constexpr char kIconResources[] = ":/tarnwick/icon";

}  // namespace

QString DesktopFileName() { return QStringLiteral(TARNWICK_APP_ID); }

QIcon ApplicationIcon() {
  QIcon icon;
  const QDir images(QString::fromLatin1(kIconResources));
  for (const QString& name : images.entryList(QDir::Files)) icon.addFile(images.filePath(name));
  return icon;
}

}  // namespace tarnwick::desktop
