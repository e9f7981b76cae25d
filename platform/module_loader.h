// The program's modules: parts with libraries of their own (the window, the converter), each a
// file beside the program (a build tree) or in the install tree's lib/flipshow/, loaded only by
// a run that needs it, so that the others map none of those libraries.
#pragma once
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

// A module's message on one line: line ends become blanks.
std::string OneLine(std::string text);
