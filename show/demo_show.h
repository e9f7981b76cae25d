// The bundled demo show for --demo: the show the build assembles beside the program (a build
// folder's demo-drives) or the installed one (share/flipshow/demo), played from the user's own
// copy, which keeps its state file.
#pragma once
#include <string>
#include <vector>

// Where the bundled show is looked for, in order, for a program at `programPath`.
std::vector<std::string> DemoShowCandidates(const std::string& programPath);

// The user's copy: $XDG_DATA_HOME/flipshow/demo, by default ~/.local/share/flipshow/demo. ""
// with a one-line reason when neither XDG_DATA_HOME (absolute) nor HOME is set.
std::string DemoCopyFolder(std::string* error);

// The user's copy, made from the bundled show on first use (without a state file, so a fresh
// copy starts at the first show of its list) and used as it is from then on. The folder, to
// be played as --root; "" with a one-line reason.
std::string PrepareDemoCopy(const std::string& programPath, std::string* error);
