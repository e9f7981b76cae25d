// The converter's module (flipshow-convert.so), run as `flipshow convert` runs it: by the verb,
// and by a slideshow for the pictures the player does not read as they are.
#pragma once
#include <string>
#include <vector>

// Runs the converter with the arguments after the verb's name; its exit status (0, 1: a picture
// could not be converted, 2: a bad command line), or -1 with a one-line reason in *error when
// the module cannot be loaded. Its messages go to stderr.
int RunConverter(const std::vector<std::string>& args, std::string* error);
