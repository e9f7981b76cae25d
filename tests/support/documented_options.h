// The documentation of a verb's options: every row of its table is in the README, in the
// manual page and in the verb's own --help.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "verbs/command_line.h"

// A file of the source tree, read whole ("" when it cannot be read).
std::string ReadSourceFile(const std::string& relative);

// Expects each option name and alias of `options` (positional rows aside) in README.md (as
// `NAME), in doc/flipshow.1 (as roff writes it) and in `help` (listed as "  NAME" or ", ALIAS");
// adds each name to *names. `verb` names the verb in the failures.
void ExpectOptionsDocumented(const std::string& verb, const std::vector<const OptionInfo*>& options,
                             const std::string& help, std::set<std::string>* names);

// A name as the manual page writes it: every '-' as "\-".
std::string Roff(const std::string& name);
