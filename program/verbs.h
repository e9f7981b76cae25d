// The verbs of flipshow: `flipshow VERB [options]`. Without a verb, flipshow plays.
#pragma once
#include <span>

#include "verbs/command_line.h"

std::span<const Verb> FlipshowVerbs();
