// Checking that a file's bytes are strict UTF-8, a block at a time, with the
// widest instructions the processor runs: the look every UTF-8 file gets
// before its bytes are parsed undecoded.
#pragma once

#include <string_view>

#include "base/unicode.h"

namespace tarnwick {

// The same answer as CheckUtf8 on every input and at every processor level.
// SSSE3 and AVX2 check 16 or 32 bytes at once by looking up each byte pair's
// possible faults in three small tables; below SSSE3 the check is CheckUtf8.
Utf8Check ValidateUtf8(std::string_view bytes);

}  // namespace tarnwick
