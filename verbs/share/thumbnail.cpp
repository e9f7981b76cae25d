// flipshow thumbnail IN OUT SIZE: the preview a file manager shows of a show or a picture.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/png_writer.h"
#include "show/show_kind.h"
#include "verbs/share/poster.h"
#include "verbs/share/share_verbs.h"
#include "verbs/share/zip_writer.h"

namespace {

constexpr int kLargestSize = 4096;

}  // namespace

namespace {

const OptionSpec<std::vector<std::string>> kThumbnailOptions[] = {
    {{"IN", nullptr, nullptr, "", "the show (an archive such as .fsz, a folder) or the picture (BMP, MGB) to draw, "
      "then the PNG to write and SIZE, the most pixels of its longer side", kEveryRun},
     [](std::vector<std::string>* named, const std::string& v, std::string*) {
       named->push_back(v);
       return true;
     }},
};

bool InOutSize(std::vector<std::string>* named, std::string* error) {
  if (named->size() != 3) {
    *error = "give IN, OUT and SIZE";
    return false;
  }
  char* end = nullptr;
  const long size = std::strtol((*named)[2].c_str(), &end, 10);
  if (end == (*named)[2].c_str() || *end != '\0' || size < 1 || size > kLargestSize) {
    *error = "SIZE: not a number from 1 to " + std::to_string(kLargestSize) + ": " + (*named)[2];
    return false;
  }
  return true;
}

const VerbText& ThumbnailText() {
  static const VerbText text = {
      "flipshow thumbnail",
      "usage: flipshow thumbnail IN OUT.png SIZE\n"
      "Draws the poster of a show (the screen at its first wait for Enter after one Enter) or a picture in\n"
      "the player's formats, in the player's grays, at most SIZE pixels on its longer side, as a PNG: the\n"
      "file manager's thumbnailer.\n",
      "\nExit status 0 written, 1 IN cannot be drawn or OUT cannot be written (nothing is written),\n"
      "2 a bad command line.\n"};
  return text;
}

}  // namespace

std::string ThumbnailUsage() { return VerbUsage(ThumbnailText(), ThumbnailOptionInfos()); }

std::vector<const OptionInfo*> ThumbnailOptionInfos() {
  return VerbOptionInfos<std::vector<std::string>>(kThumbnailOptions);
}

int ThumbnailMain(const std::vector<std::string>& command, PosterRenderer renderPoster) {
  std::vector<std::string> args;
  const int answered = ReadCommandLine<std::vector<std::string>>(command, kThumbnailOptions, ThumbnailText(), &args,
                                                                  stdout, stderr, InOutSize);
  if (answered != kRunTheVerb) return answered;
  const long size = std::strtol(args[2].c_str(), nullptr, 10);
  const std::string& in = args[0];
  const ShowKind kind = ShowKindOf(in);
  if (kind == ShowKind::kScript) {
    std::fprintf(stderr, "flipshow thumbnail: %s: neither a show archive nor a picture the player reads\n", in.c_str());
    return 1;
  }
  std::vector<uint8_t> screen;
  std::string error;
  if (!renderPoster(in, &screen, &error)) {
    std::fprintf(stderr, "flipshow thumbnail: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> grays(static_cast<size_t>(kScreenWidth) * kScreenHeight), scaled, png;
  ScreenToGrays(screen.data(), grays.data());
  int width = 0, height = 0;
  ScaleGrays(grays, kScreenWidth, kScreenHeight, static_cast<int>(size), &scaled, &width, &height);
  if (!EncodeGrayPng(scaled, width, height, &png) || !WriteFileWhole(args[1], png, &error)) {
    std::fprintf(stderr, "flipshow thumbnail: %s\n", error.empty() ? "cannot make the PNG" : error.c_str());
    return 1;
  }
  return 0;
}
