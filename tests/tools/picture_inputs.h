// Pictures to convert, written in each input format by the formats' own encoders
// (stb_image_write, GraphicsMagick, and the command-line encoders of WebP, HEIF and AVIF) or,
// for the BMP and PNM variants those do not write, by small writers here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture_writer.h"

// RGBA, 8 bits a channel, top row first.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Gray levels in blocks of 8 x 8 pixels (so that a JPEG holds them nearly exactly), and in
// single pixels in the bottom right quarter; with `twoLevels` only white and black.
GrayPicture LevelPattern(int width, int height, bool twoLevels = false);
// Each level as its gray, opaque.
RgbaPicture LevelColours(const GrayPicture& levels);
// A picture of the kind a photograph is: smooth shading, colour and noise.
RgbaPicture PhotoLike(int width, int height, uint32_t seed);

// stb_image_write: PNG and TGA (RLE or not) with 1 to 4 channels.
std::vector<uint8_t> PngFile(const RgbaPicture& picture, int channels = 4);
std::vector<uint8_t> TgaFile(const RgbaPicture& picture, bool rle, int channels = 3);
// GraphicsMagick's encoder for this format ("GIF", "JPEG"), at this quality.
std::vector<uint8_t> MagickFile(const RgbaPicture& picture, const char* format, int quality = 100);

enum class BmpCompression { kRgb, kRle8, kRle4, kBitfields };
struct BmpVariant {
  int headerSize = 40;    // 12 (OS/2 1.x), 16 and 64 (OS/2 2.x), 40, 52, 56, 108, 124
  int bits = 24;          // 1, 4, 8, 16, 24, 32
  BmpCompression compression = BmpCompression::kRgb;
  bool topDown = false;
};
// The picture's colours as a BMP of this kind; pictures of 8 bits and fewer must have no more
// colours than the depth holds. Alpha is kept in 32-bit BITFIELDS pictures with an alpha mask.
std::vector<uint8_t> BmpFile(const RgbaPicture& picture, const BmpVariant& variant);
// P1 to P6 (P1 and P4 black where the red is below 128); maxval 255, or 65535 for P5 and P6.
std::vector<uint8_t> PnmFile(const RgbaPicture& picture, int kind, int maxval = 255);

// A photograph's worth of detail in colour: waves of colour, a gradient, noise, filled shapes
// and lines one pixel wide.
RgbaPicture DetailedPhoto(int width, int height);

// The file a command-line encoder makes of the picture: `command` is run by the shell with
// {in} replaced by a PNG of the picture (`channels` of them) and {out} by the file it is to
// write, whose name ends in `ending`. Throws when the command fails.
std::vector<uint8_t> ToolFile(const RgbaPicture& picture, const std::string& command, const std::string& ending,
                              int channels = 3);
// True when the command-line tool is on the PATH.
bool HaveTool(const char* name);

// The EXIF orientation set in a JPEG, WebP or HEIF file by the EXIF writer.
std::vector<uint8_t> WithExifOrientation(const std::vector<uint8_t>& file, const char* ending, int orientation);
// A HEIF file with an "irot" property added to its primary picture: turned `quarters` quarter
// turns anticlockwise when it is shown.
std::vector<uint8_t> WithHeifRotation(const std::vector<uint8_t>& heif, int quarters);
