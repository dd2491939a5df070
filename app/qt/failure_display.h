// The application-wide display of failures: a modal error box, after which
// the program goes on.
#pragma once

#include <exception>
#include <string>

namespace tarnwick::desktop {

// Cancels any mouse grab and shows FailureText in a modal box with an error
// icon, one OK button and the default application title as caption; returns
// when the user has closed it.
void ShowFailure(const std::exception_ptr& failure);

}  // namespace tarnwick::desktop
