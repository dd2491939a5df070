#include "app/qt/dropped_path.h"

#include <QByteArray>

#include "platform/platform.h"

namespace tarnwick::desktop {

std::u16string DroppedPath(const QUrl& url) {
  if (!url.isLocalFile()) return url.toString().toStdU16String();
  // Only the percent-encoded form keeps the bytes of a name that is not UTF-8.
  QByteArray bytes;
  if (!url.host().isEmpty()) bytes = "//" + url.host(QUrl::FullyEncoded).toLatin1();
  bytes += QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return platform::PathFromNativeBytes(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tarnwick::desktop
