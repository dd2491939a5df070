/*
 * Gets messages in the user's language from the platform layer and fills in their arguments. Tr
 * and TrPlural look up the pattern with its placeholders still in it, so Format has to run on
 * their result, not before them.
 */
#include "app/cli/messages.h"

#include <cstddef>
#include <vector>

namespace tarnwick {

namespace {

constexpr const char* kDomain = "tarnwick-merge";

}  // namespace

void OpenCatalog() { platform::OpenMessageCatalog(kDomain, kBuiltInCatalog); }

std::u16string Tr(const char* msgid) { return platform::TranslatedMessage(msgid); }

std::u16string TrPlural(const char* singular, const char* plural, std::uint64_t count) {
  return platform::TranslatedPlural(singular, plural, count);
}

std::u16string Format(std::u16string_view pattern,
                      std::initializer_list<std::u16string_view> args) {
  const std::vector<std::u16string_view> arguments(args);
  std::u16string text;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != u'%' || at + 1 == pattern.size()) {
      text += pattern[at];
      continue;
    }
    if (pattern[at + 1] == u'%') {
      text += u'%';
      ++at;
      continue;
    }
    // "%s", or "%N$s" with the digits N.
    std::size_t end = at + 1;
    std::size_t number = 0;
    while (end < pattern.size() && pattern[end] >= u'0' && pattern[end] <= u'9') {
      number = number * 10 + static_cast<std::size_t>(pattern[end] - u'0');
      ++end;
    }
    const bool positional = end > at + 1 && end + 1 < pattern.size() && pattern[end] == u'$' &&
                            pattern[end + 1] == u's';
    const bool plain = end == at + 1 && pattern[end] == u's';
    const std::size_t index = positional ? number - 1 : next;
    // Number 0 is refused here because the index taken from it has wrapped around. On a refusal
    // only the "%" is copied and the scan goes on after it, so "%d" comes out unchanged.
    if ((!positional && !plain) || (positional && number == 0) || index >= arguments.size()) {
      text += pattern[at];
      continue;
    }
    // Inserted text is not scanned again, so a "%s" inside an argument stays as it is.
    text += arguments[index];
    if (plain) ++next;
    // Stops on the "s", and the loop's own step moves past it.
    at = positional ? end + 1 : end;
  }
  return text;
}

}  // namespace tarnwick
