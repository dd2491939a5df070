#include "tests/support/scopes.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick::test {

CodePageScope::CodePageScope(unsigned codePage) {
  platform::SetDefaultCodePageForTesting(codePage);
}

CodePageScope::~CodePageScope() { platform::SetDefaultCodePageForTesting(0); }

namespace {
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  // Both the C library's copy, which getenv reads, and the one programs inherit.
  _putenv_s(name, value != nullptr ? value : "");
  SetEnvironmentVariableA(name, value);
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}
}  // namespace

EnvironmentScope::EnvironmentScope(const char* name, const char* value) : name_(name) {
  SetVariable(name_, value);
}

EnvironmentScope::~EnvironmentScope() { SetVariable(name_, nullptr); }

}  // namespace tarnwick::test
