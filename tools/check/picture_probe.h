// What a picture file holds that decides how the player shows it: a look at its headers,
// beside the outcome of the player's own load, turned into problems in words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/reasons.h"

struct Finding {
  Reason reason;
  std::vector<std::string> args;
};

// The outcome of the player's load: LoadPicture's status, and on success the part of the
// picture the frame store kept.
struct PictureOutcome {
  int32_t status = 0;
  int16_t keptWidth = 0;
  int16_t keptHeight = 0;
};

// True when the player reads the file as MGB: its name ends in ".MGB" in any case.
bool IsMgbName(const std::string& dosPath);

// The command that writes the picture again, into a new file, in a form the player reads as
// it was drawn, and the change to the script line that names it (`shown`). The command starts
// with the program as the user started it (SetAdviceProgram; "flipshow" until told).
std::string ConvertAdvice(const std::string& hostPath, const std::string& shown);
void SetAdviceProgram(const std::string& program);
// The folder a show was unpacked into for this run ("" for none): advice for a file in it names
// the file by its place in the show, never by the folder, which is gone when the run ends.
void SetAdviceTemporaryFolder(const std::string& folder);

// The problems of a picture that opened: why a load failed (from its headers), or what a
// load that worked shows differently from the file. `shown` is the name as the script
// gives it; `dosPath` the joined path, `hostPath` where it is.
std::vector<Finding> DescribePicture(const std::string& shown, const std::string& dosPath,
                                     const std::string& hostPath, const PictureOutcome& outcome);

// Loads the picture with the player's loader into the frame store (allocating it on first
// use) and returns the outcome. Only for checking: it replaces whatever the bands hold.
PictureOutcome LoadForCheck(const std::string& dosPath);
