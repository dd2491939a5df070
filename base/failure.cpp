/*
 * Builds both encodings at construction, so what() needs no conversion.
 */
#include "base/failure.h"

#include <utility>

#include "base/unicode.h"

namespace tarnwick {

Failure::Failure(std::u16string message)
    : message_(std::move(message)), utf8_(EncodeUtf8(message_)) {}

}  // namespace tarnwick
