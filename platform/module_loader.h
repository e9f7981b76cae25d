// The program's modules: parts with libraries of their own (the window, the converter), each a
// file beside the program (a build tree) or in the install tree's lib/flipshow/, loaded only by
// a run that needs it, so that the others map none of those libraries.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// The program's own file, as the system knows it ("" when it cannot tell); what it brings
// along (its modules, the demo show) is found from its folder.
std::string ProgramPath();

// Where the module `fileName` is looked for, in order, for a program at `programPath`.
std::vector<std::string> ModuleCandidates(const std::string& programPath, const char* fileName);

// Loads the module (it stays loaded to the end of the process) and finds its entry point;
// nullptr with a one-line reason that begins "`part` cannot be loaded: ".
void* LoadModuleEntry(const char* fileName, const char* entry, const char* part, std::string* error);

// One function of a system library: its name and where its address goes.
struct LibraryFunction {
  const char* name;
  void** address;
};

// Opens the system library `soname` (kept to the end of the process) and finds every one of
// `functions` in it; false with a one-line reason that names the library when it or one of
// them is missing. For libraries that only some runs call, so that the others never map them.
bool LoadLibraryFunctions(const char* soname, std::initializer_list<LibraryFunction> functions, std::string* error);

// A module's message on one line: line ends become blanks.
std::string OneLine(std::string text);
