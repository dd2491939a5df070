#include "app/qt/application_icon.h"

#include <QDir>
#include <string_view>

namespace tarnwick::desktop {

namespace {

// Where the build embeds the drawn images, one file per size.
constexpr std::string_view kIconResources = ":/tarnwick/icon";

}  // namespace

QString DesktopFileName() { return QStringLiteral(TARNWICK_APP_ID); }

QIcon ApplicationIcon() {
  QIcon icon;
  const QDir images(
      QString::fromLatin1(kIconResources.data(), static_cast<qsizetype>(kIconResources.size())));
  for (const QString& name : images.entryList(QDir::Files)) icon.addFile(images.filePath(name));
  return icon;
}

}  // namespace tarnwick::desktop
