// The text of a caught failure, as the two windows' error boxes and the
// command line show it.
#pragma once

#include <exception>
#include <string>

namespace tarnwick {

// The message of one failure: Failure::Message(), "Out of memory" for
// std::bad_alloc, what() of another standard exception read as UTF-8, empty
// for anything else.
std::u16string MessageOf(const std::exception_ptr& failure);

// The failure's message, or that of the innermost failure of its
// std::nested_exception chain when that one is not empty; a full stop is
// added when the text ends in a code unit above U+002E.
std::u16string FailureText(const std::exception_ptr& failure);

}  // namespace tarnwick
