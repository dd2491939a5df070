// The integer syntax of section-value documents: blanks, a sign, decimal
// digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

// Converts text by the document's integer rules, or nothing when it does not
// convert: leading U+0020 blanks skipped, one sign, decimal within the signed
// 32-bit range or at most eight significant hexadecimal digits read as 32-bit
// two's complement; U+0000 ends the text.
std::optional<std::int32_t> TextToInt32(std::u16string_view text);

// As TextToInt32, but a decimal number counts over the whole signed 64-bit
// range; hexadecimal stays 32-bit two's complement, widened with its sign.
std::optional<std::int64_t> TextToInt64(std::u16string_view text);
// The same over bytes that stand for ASCII code units one to one (any other
// byte converts nothing, as any code unit past U+007F does not).
std::optional<std::int64_t> TextToInt64(std::string_view bytes);

// The plain decimal text of a value: "-" for a negative one, no leading zeros.
std::u16string Int64ToText(std::int64_t value);

}  // namespace tarnwick
