// The entries of the show-making verbs: `flipshow check` and `flipshow new`. Each takes the
// arguments after its verb and returns the exit status.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "verbs/command_line.h"
#include "show/show.h"

// Reads a show as a play run with the same arguments would (through the show layer, from
// `base`: the program's file and the converter a slideshow runs) and reports its problems on
// `out`: 0 no error, 1 errors (or a show that cannot be made ready, said on `err`), 2 a bad
// command line (said on `err`).
int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err, const ShowSettings& base);
// The same with nothing from the program: no converter, no demo show.
int CheckMain(const std::vector<std::string>& args, FILE* out, FILE* err);
// Makes a ready drive tree for a new show in DIR: 0 made, 1 not (said on `err`), 2 a bad
// command line.
int NewShowMain(const std::vector<std::string>& args, FILE* out, FILE* err);

// The usage texts of the two verbs, and their options as the usage texts list them.
std::string CheckUsage();
std::string NewShowUsage();
std::vector<const OptionInfo*> CheckOptionInfos();
std::vector<const OptionInfo*> NewShowOptionInfos();
