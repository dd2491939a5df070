// The application-wide display of failures: a modal error box, after which
// the program goes on.
#pragma once

#include <exception>
#include <string>

namespace tarnwick::desktop {

// Returns the text the box shows: the innermost nested failure's message when
// it is not empty, else the failure's own, with a full stop added when the text
// is not empty and its last code unit is above U+002E.
std::u16string FailureText(const std::exception_ptr& failure);

// Cancels any mouse grab and shows FailureText in a modal box with an error
// icon, one OK button and the default application title as caption; returns
// when the user has closed it.
void ShowFailure(const std::exception_ptr& failure);

}  // namespace tarnwick::desktop
