// Looks up a function of a system DLL at run time, so that the program still
// starts on systems that lack it.
#pragma once

#include <windows.h>

namespace tarnwick::win {

// The named export of a module already loaded into the process, or null.
template <class Function>
Function SystemFunction(const wchar_t* moduleName, const char* functionName) {
  const HMODULE module = GetModuleHandleW(moduleName);
  if (module == nullptr) return nullptr;
  // FARPROC passes through void(*)() so that the cast states its intent.
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, functionName)));
}

}  // namespace tarnwick::win
