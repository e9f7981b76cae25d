// flipshow-convert: the converter as a program of its own, `flipshow convert` by another name.
#include "verbs/convert/module.h"

int main(int argc, char** argv) { return flipshow_convert_main(argc, argv); }
