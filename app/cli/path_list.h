// A list of paths, one a line, as --files-from reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarnwick {

// The paths of a list in their order. The byte-order mark chooses UTF-8,
// UTF-16LE or UTF-16BE; with none the bytes are UTF-8 (read as the system
// reads a path given on its command line, so that any path comes through).
// CR LF and LF end a line; empty lines are skipped; nothing else is trimmed.
// Throws Failure "The file list "%s" is UTF-16 by its mark but has an odd
// number of bytes", naming the list by listName.
std::vector<std::u16string> PathsFromList(std::string_view bytes, const std::u16string& listName);

// Throws Failure "Cannot read the file list "%s". %s" with the system's text.
[[noreturn]] void ThrowUnreadableList(const std::u16string& listName, platform::ErrorCode error);

// The bytes of a file, read through the platform's files; throws as
// ThrowUnreadableList when it cannot.
std::string ReadListFile(const std::u16string& path);

}  // namespace tarnwick
