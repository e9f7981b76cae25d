// The verbs of flipshow: `flipshow VERB [options]`. Without a verb, flipshow plays.
#pragma once
#include <span>
#include <string>

#include "verbs/command_line.h"

std::span<const Verb> FlipshowVerbs();

// The usage text's list of the frontends (backends/frontends.h), a name and its description each.
std::string FrontendsUsage();
