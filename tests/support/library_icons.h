// An icon of a resource library as the host decodes it, for comparing with what was drawn.
#pragma once
#include <string>

#include "platform/host/resource_library.h"

// Finds, loads and decodes the bitmap resource `name` of the library at `hostPath`; a test
// failure is recorded for each step that does not succeed.
GrayBitmap DecodedIcon(const std::string& hostPath, const char* name);

// The UNISHELL.DLL the build made, or "" when it could not make one. The path reaches the
// test programs that read it as FLIPSHOW_UNISHELL_DLL.
inline std::string BuiltUnishellLibrary() {
#ifdef FLIPSHOW_UNISHELL_DLL
  return FLIPSHOW_UNISHELL_DLL;
#else
  return "";
#endif
}
