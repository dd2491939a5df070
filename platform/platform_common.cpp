// The parts of the platform layer that both backends share.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/per_code_page.h"
#include "platform/platform.h"
#include "platform/test_seams.h"

namespace tarnwick::platform {

namespace {
// Builds the answers both backends share on the functions each backend supplies, such as
// DecodeDefaultCodePage and SystemFiles. Files() reads this pointer on every call, so an installed
// file system takes effect at once and null brings back the system's own. The pointer is borrowed:
// nothing here deletes it.
FileSystem* installed = nullptr;
}  // namespace

FileSystem& Files() { return installed != nullptr ? *installed : SystemFiles(); }

void SetFilesForTesting(FileSystem* files) { installed = files; }

bool DefaultCodePageMapsAsciiToItself() {
  static PerCodePage<bool> answer;
  return answer.Get([] {
    std::string ascii(0x80, '\0');
    for (std::size_t byte = 0; byte < ascii.size(); ++byte) ascii[byte] = static_cast<char>(byte);
    const std::u16string units = DecodeDefaultCodePage(ascii);
    // The sizes are compared first, since std::equal reads as many elements of ascii as units
    // holds.
    return units.size() == ascii.size() &&
           std::equal(units.begin(), units.end(), ascii.begin(),
                      [](char16_t unit, char byte) { return unit == static_cast<char16_t>(byte); });
  });
}

bool DefaultCodePageIsSingleByteAscii() {
  // One byte per character is not enough: an EBCDIC page has that too, yet maps bytes below 0x80
  // elsewhere.
  return DefaultCodePageSize().MaxCharSize == 1 && DefaultCodePageMapsAsciiToItself();
}

std::optional<std::string_view> FindBuiltInMessage(const BuiltInCatalog& catalog,
                                                   std::string_view id) {
  const auto found = std::lower_bound(
      catalog.Messages.begin(), catalog.Messages.end(), id,
      [](const CatalogMessage& message, std::string_view key) { return message.Id < key; });
  // On a miss the search stops at the next greater Id or at the end, hence both tests, the end
  // first.
  if (found == catalog.Messages.end() || found->Id != id) return std::nullopt;
  return found->Text;
}

std::string_view CatalogLanguageOf(std::uint16_t uiLanguage) {
  // The primary language is the LANGID's low ten bits; LANG_CHINESE is 0x04.
  constexpr std::uint16_t kPrimaryBits = 0x3FF;
  constexpr std::uint16_t kChinese = 0x04;
  // 0x0804 and 0x0404 both leave 0x004 and match; 0x0409 leaves 0x009 and does not.
  return (uiLanguage & kPrimaryBits) == kChinese ? "zh_CN" : "";
}

std::uint32_t LockWaitForTesting(std::uint32_t wait) {
  const char* value = std::getenv("TARNWICK_TEST_LOCK_WAIT_MS");
  if (value == nullptr) return wait;
  const char* end = value + std::strlen(value);
  std::uint32_t milliseconds = 0;
  const auto [stop, error] = std::from_chars(value, end, milliseconds);
  // "50ms" parses as 50 but stops early, so it is refused, as are an empty value and one that
  // overflows.
  const bool whole = error == std::errc() && stop == end && stop != value;
  return whole && milliseconds < wait ? milliseconds : wait;
}

}  // namespace tarnwick::platform
