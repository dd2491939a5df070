// The command line's own texts in the user's language. Each message is
// written in English where it is used, marked for xgettext (Tr, TrPlural and
// N_), and translated by the catalog of po/, which the build compiles for
// gettext and, for Windows, into the program. The system's own texts (the
// log lines, the failure messages) and the JSON's names are no messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tarnwick {

// Marks a text as a message of the catalog; it is translated where it is shown.
constexpr const char* N_(const char* text) { return text; }

// The catalog's texts compiled into the program (made by the build from po/).
extern const platform::BuiltInCatalog kBuiltInCatalog;

// Opens the catalog of the user's language; before, every message is English.
void OpenCatalog();

// A message in the user's language.
std::u16string Tr(const char* msgid);

// The form of a plural message for count.
std::u16string TrPlural(const char* singular, const char* plural, std::uint64_t count);

// The pattern with each "%s" replaced by the next argument and each "%N$s"
// by the Nth (from 1), so that a translation may put them in its own order;
// "%%" is "%". A placeholder without its argument stays as it is.
std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> args);

}  // namespace tarnwick
