/*
 * Checks that the application icon offers a fixed set of sizes, that chosen pixels of the largest
 * one have the expected colours, and that a main window carries the same icon. Size lists go
 * through SortedSizes before they are compared, so the order in which QIcon reports them does not
 * matter. The tests need a running application object, because they make pixmaps and a window.
 */
#include "app/qt/application_icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QSize>
#include <algorithm>

#include "app/qt/form_main.h"

namespace tarnwick::desktop {
namespace {

// The sizes the icon theme gets; each is drawn, none scaled from another.
const QList<QSize> kDrawnSizes = {QSize(16, 16), QSize(24, 24),   QSize(32, 32),  QSize(48, 48),
                                  QSize(64, 64), QSize(128, 128), QSize(256, 256)};

QList<QSize> SortedSizes(const QIcon& icon) {
  QList<QSize> sizes = icon.availableSizes();
  // Width alone is enough as the sort key, since the expected sizes are square and no two share a
  // width.
  std::sort(sizes.begin(), sizes.end(),
            [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
  return sizes;
}

TEST(ApplicationIcon, HoldsEveryDrawnSize) {
  EXPECT_EQ(SortedSizes(ApplicationIcon()), kDrawnSizes);
}

TEST(ApplicationIcon, ShowsTheSheetAndTheGreenBadge) {
  const QImage image = ApplicationIcon().pixmap(QSize(256, 256)).toImage();
  ASSERT_EQ(image.size(), QSize(256, 256));
  EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);                     // outside the sheet
  EXPECT_EQ(image.pixelColor(30, 200), QColor(0x4A, 0x5A, 0x6E));   // the sheet's edge
  EXPECT_EQ(image.pixelColor(179, 235), QColor(0x2E, 0x9E, 0x4F));  // the badge
  EXPECT_EQ(image.pixelColor(179, 184), QColor(0xFF, 0xFF, 0xFF));  // its plus sign
}

TEST(TarnwickApplication, GivesEveryWindowTheIconAndNamesTheDesktopEntry) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.tarnwick.Tarnwick"));
  const TFormMain formMain;
  EXPECT_EQ(SortedSizes(formMain.windowIcon()), kDrawnSizes);
  // Equal size lists could still belong to different drawings, so the pixels are compared too.
  EXPECT_EQ(formMain.windowIcon().pixmap(QSize(256, 256)).toImage(),
            ApplicationIcon().pixmap(QSize(256, 256)).toImage());
}

}  // namespace
}  // namespace tarnwick::desktop
