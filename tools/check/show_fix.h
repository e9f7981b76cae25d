// flipshow check --fix: rewrites what has one certain fix in the show's text files — lines
// that end in CR alone get CR LF, a leading UTF-8 byte-order mark goes, '/' in a list line's
// path becomes '\' — into a copy of the show's folder (FOLDER.fixed) or, asked, in place.
#pragma once
#include <cstdio>
#include <set>
#include <string>
#include <vector>

struct FixChange {
  std::string path;  // host path of the file as written
  int32_t line = 0;  // 0 for the whole file
  std::string what;
};

// The bytes of a text file with its certain fixes made, and what changed. `list` says the
// file is the list file, whose paths take '\'.
std::string FixedText(const std::string& bytes, bool list, const std::string& path, std::vector<FixChange>* changes);

// Copies `folder` to `copy` (which must not exist) and fixes the texts there that lie in
// `folder`; in place when `copy` is "". Each file is written whole, through a new file put in
// its place. False with a one-line reason.
bool FixShow(const std::string& folder, const std::string& copy, const std::set<std::string>& texts,
             const std::string& list, std::vector<FixChange>* changes, std::string* error);
