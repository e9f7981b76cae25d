// flipshow convert: pictures of the common formats made into the player's BMP and MGB files,
// in its four gray levels and at a size it shows whole, or into PNG previews of what the
// player shows once it has loaded such a file.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "tools/convert/decode.h"
#include "tools/convert/luma.h"
#include "tools/convert/output.h"
#include "tools/convert/player_files.h"

enum class SizeMode { kKeep, kFit, kResize, kWidth };

struct ConvertSettings {
  std::optional<OutputKind> batchKind;  // --to: the kind made for each picture in a folder
  OutputFormat format;                  // bits, coded, via; the kind comes from each OUT
  Dither dither = Dither::kDiffusion;
  Tone tone;
  SizeMode size = SizeMode::kKeep;
  PictureSize box;                      // --fit, --resize (both sides), --width (width only)
  bool rotate = true;                   // --no-rotate keeps a picture the way it is stored
  int jobs = 0;                         // --jobs: pictures converted at once (0: one a core)
};

struct ConvertCommand {
  ConvertSettings settings;
  std::vector<std::string> inputs;
  std::string output;
};

// Parses the arguments after the verb (--help and --version are taken, and change nothing);
// false with a one-line message.
bool ParseConvertArgs(const std::vector<std::string>& args, ConvertCommand* command, std::string* error);
// The verb's --help text, and its options as the text lists them.
std::string ConvertHelpText();
std::vector<const OptionInfo*> ConvertOptionInfos();

// The size the settings give a picture of this size.
PictureSize ChooseSize(const ConvertSettings& settings, PictureSize source);

// The four-level picture made of IN (a host path) for a file of `format`; false with a
// one-line reason. `notes` receives what is worth saying about the input.
// `threads`: those error diffusion runs on (0: one a core).
bool MakeLevels(const std::string& in, const ConvertSettings& settings, const OutputFormat& format,
                PlayerFiles* player, GrayPicture* picture, std::vector<std::string>* notes, std::string* reason,
                int threads = 0);

// Runs the verb with the arguments after it; messages go to `err`, --help to stdout.
// 0: every picture converted; 1: a picture could not be read or written; 2: a bad command line.
int ConvertMain(const std::vector<std::string>& args, std::FILE* err);
