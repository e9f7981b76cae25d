// The problems found in a show, in the order they were found, written as compiler-style
// lines ("PATH:LINE: error: message") or as one JSON document.
#pragma once
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "verbs/check/reasons.h"

struct Problem {
  std::string path;  // host path of the file the problem is in ("" for none)
  int32_t line = 0;  // 1-based; 0 when the problem belongs to the file as a whole
  int32_t column = 0;  // 1-based byte column; 0 when the problem belongs to the whole line
  Reason reason = Reason::kPictureMissing;
  std::string message;
};

// "PATH:LINE:COLUMN: severity: message" (the line or column left out when it is 0).
std::string FormatProblem(const Problem& problem);

class Report {
 public:
  // Adds a problem once: the same message at the same place is kept only the first time.
  // Returns false when it was there already.
  bool Add(const std::string& path, int32_t line, Reason reason, const std::vector<std::string>& args);
  bool Add(const std::string& path, int32_t line, int32_t column, Reason reason, const std::vector<std::string>& args);
  bool Add(Problem problem);
  const std::vector<Problem>& problems() const { return problems_; }
  int Count(Severity severity) const;

  // What was looked at, for the summary.
  int scripts = 0;
  int pictures = 0;

  void WriteText(FILE* out) const;
  void WriteJson(FILE* out) const;

 private:
  std::vector<Problem> problems_;
  std::set<std::string> seen_;
};

// A JSON string literal of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
