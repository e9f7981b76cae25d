// A show on a drive tree of its own for the real flipshow program to play: a list file naming
// A:\SHOW.TXT, a state file (so no title splash), scripts and MGB pictures on drive A:, and a
// folder of its own for what the runs write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"
#include "tests/support/temp_tree.h"
#include "generators/picture_writer.h"

struct HeadlessShow {
  HeadlessShow();
  // The list file names these scripts (DOS paths), F1 first.
  void List(const std::vector<std::string>& scripts) const;
  void Script(const std::string& name, const std::string& text) const;
  void Picture(const std::string& name, const GrayPicture& picture) const;
  // flipshow --root (the drives) with `args`.
  BinaryResult Run(std::vector<std::string> args) const;

  TempTree tree;  // drives/X for drive X:
  TempTree out;   // the runs' outputs
};

// flipshow with `args` exits with 2 and says "flipshow: ERROR (see flipshow --help)".
void ExpectRefused(const std::vector<std::string>& args, const std::string& error);

// The lines of a text.
std::vector<std::string> Lines(const std::string& text);
// The virtual time a line of a call log starts with.
uint32_t LineTime(const std::string& line);
// A picture of one gray level, and one of PatternLevel's pattern.
GrayPicture Plain(int width, int height, uint8_t level);
GrayPicture Pattern(int width, int height);
