/*
 * Checks how a dropped URL becomes UTF-16 text: a file URL gives its percent-decoded path, with a
 * host kept as a leading //server, while a URL of another scheme comes back as its own text.
 */
#include "app/qt/dropped_path.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace tarnwick::desktop {
namespace {

struct UrlCase {
  const char* url;
  std::u16string_view path;
};

const UrlCase kUrlCases[] = {
    {"file:///tmp/in/a.txt", u"/tmp/in/a.txt"},
    {"file:///tmp/in/a%20b.TXT", u"/tmp/in/a b.TXT"},
    {"file:///tmp/in/%E6%95%B0%E5%80%BC.txt", u"/tmp/in/数值.txt"},
    {"file:///tmp/in/50%25.txt", u"/tmp/in/50%.txt"},
    {"file://server/share/a.txt", u"//server/share/a.txt"},
    {"https://example.com/a.txt", u"https://example.com/a.txt"},
    {"ftp://example.com/in/b.txt", u"ftp://example.com/in/b.txt"},
};

TEST(DroppedPath, GivesTheLocalPathOrTheUrlsText) {
  for (const UrlCase& c : kUrlCases) {
    EXPECT_EQ(DroppedPath(QUrl::fromEncoded(c.url)), c.path) << c.url;
  }
}

TEST(DroppedPath, KeepsTheBytesOfANameThatIsNotUtf8) {
  // FF and C3 form no valid UTF-8 here, so the expected text comes from the platform's byte
  // conversion instead of a literal.
  EXPECT_EQ(DroppedPath(QUrl::fromEncoded("file:///tmp/in/%FF%C3.txt")),
            platform::PathFromNativeBytes("/tmp/in/\xFF\xC3.txt"));
}

}  // namespace
}  // namespace tarnwick::desktop
