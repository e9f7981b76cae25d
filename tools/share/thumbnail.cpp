// flipshow thumbnail IN OUT SIZE: the preview a file manager shows of a show or a picture.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/png_writer.h"
#include "show/show_kind.h"
#include "tools/share/poster.h"
#include "tools/share/share_verbs.h"
#include "tools/share/zip_writer.h"

namespace {

constexpr int kLargestSize = 4096;

}  // namespace

std::string ThumbnailUsage() {
  return "usage: flipshow thumbnail IN OUT.png SIZE\n"
         "Draws the poster of a show (an archive such as .fsz, a folder) or a picture in the player's\n"
         "formats (BMP, MGB), in the player's grays, at most SIZE pixels on its longer side, as a PNG.\n"
         "Exit status 0 written, 1 IN cannot be drawn or OUT cannot be written (nothing is written),\n"
         "2 a bad command line.\n";
}

int ThumbnailMain(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(ThumbnailUsage().c_str(), stdout);
    return 0;
  }
  if (args.size() != 3) {
    std::fprintf(stderr, "flipshow thumbnail: give IN, OUT and SIZE (see flipshow thumbnail --help)\n");
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(args[2].c_str(), &end, 10);
  if (end == args[2].c_str() || *end != '\0' || size < 1 || size > kLargestSize) {
    std::fprintf(stderr, "flipshow thumbnail: SIZE: not a number from 1 to %d: %s\n", kLargestSize, args[2].c_str());
    return 2;
  }
  const std::string& in = args[0];
  const ShowKind kind = ShowKindOf(in);
  if (kind == ShowKind::kScript) {
    std::fprintf(stderr, "flipshow thumbnail: %s: neither a show archive nor a picture the player reads\n", in.c_str());
    return 1;
  }
  std::vector<uint8_t> screen;
  std::string error;
  if (!RenderPoster(in, &screen, &error)) {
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
