// The converter as a module of its own (flipshow-convert.so beside the program), so that the
// program, and every run that plays a show, maps none of the decoders' libraries. The module
// gives one entry point, found by name.
#pragma once

#define FLIPSHOW_CONVERT_MODULE "flipshow-convert.so"
#define FLIPSHOW_CONVERT_ENTRY "flipshow_convert_main"

extern "C" {
// Runs `flipshow convert` with argv[1] .. argv[argc - 1] (argv[0] names the verb); messages
// go to stderr, --help to stdout. The exit status: 0, 1 (a picture could not be converted)
// or 2 (a bad command line).
using FlipshowConvertMain = int(int argc, char** argv);
__attribute__((visibility("default"))) int flipshow_convert_main(int argc, char** argv);
}
