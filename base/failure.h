// The engine's failures. Every failure is raised as an exception carrying the
// message that the failure display shows, as UTF-16 text.
#pragma once

#include <exception>
#include <string>

namespace tarnwick {

class Failure : public std::exception {
 public:
  explicit Failure(std::u16string message);

  const std::u16string& Message() const noexcept { return message_; }

  // The message as UTF-8, for logs and the standard library.
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

// "Cannot open file "%s". %s": a file could not be opened for loading.
class OpenError : public Failure {
 public:
  using Failure::Failure;
};

// "Stream read error": reading failed after the file was opened.
class ReadError : public Failure {
 public:
  using Failure::Failure;
};

// "No mapping for the Unicode character exists in the target multi-byte code page".
class DecodingError : public Failure {
 public:
  using Failure::Failure;
};

// "Cannot create file "%s". %s": the result could not be created or replaced.
class CreateError : public Failure {
 public:
  using Failure::Failure;
};

// "Stream write error": writing the result failed.
class WriteError : public Failure {
 public:
  using Failure::Failure;
};

// "The result file "%s" is being updated by another run": another run held
// the result file's lock for longer than a drop waits.
class BusyError : public Failure {
 public:
  using Failure::Failure;
};

// A list error such as "Duplicates not allowed".
class ListError : public Failure {
 public:
  using Failure::Failure;
};

// A total that leaves the signed 64-bit range.
class OverflowError : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace tarnwick
