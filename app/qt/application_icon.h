// How the desktop program shows itself to the desktop: its icon and the
// desktop entry its windows belong to.
#pragma once

#include <QIcon>
#include <QString>

namespace tarnwick::desktop {

// The desktop entry's name without ".desktop", which is also the icon's name
// in the icon theme: "io.github.tarnwick.Tarnwick".
QString DesktopFileName();

// Tarnwick's icon in every size drawn at build time, by the script that
// draws the Windows program's icon.
QIcon ApplicationIcon();

}  // namespace tarnwick::desktop
