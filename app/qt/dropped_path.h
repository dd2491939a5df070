// What a URL of a drop hands to the intake as a path.
#pragma once

#include <QUrl>
#include <string>

namespace tarnwick::desktop {

// Returns the local file's path, byte for byte (names that are not UTF-8
// included); any other URL comes back as its text, a path that exists nowhere.
std::u16string DroppedPath(const QUrl& url);

}  // namespace tarnwick::desktop
