// Reading the pictures the converter takes in, of the kinds in the player's table of kinds
// (picture_loader.h), each by its decoder: PNG (libspng) and JPEG (libjpeg) a row at a time,
// each row handed on to the resampler as it arrives; GIF and TGA (stb_image), BMP of every
// kind and PNM (GraphicsMagick), WebP (libwebp), HEIF and AVIF (libheif), and MGB (the
// player's own loader). Only a file's first picture is read.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/convert/luma.h"
#include "tools/convert/player_files.h"

// The size the converted picture is to have, for a picture of this size (turned as it is to
// be seen).
using SizeChoice = std::function<PictureSize(PictureSize source)>;

// The largest pictures taken in: a side of at most 65535 pixels and 2^27 pixels in all. The
// decoders that hold a whole picture while they read it (GIF, TGA, WebP, HEIF and AVIF, BMP and
// PNM) take fewer; PNG and JPEG are read a row at a time. What is made is at most
// kMaxOutputPixels. Files read whole are at most kMaxWholeFileBytes.
constexpr int32_t kMaxInputSide = 65535;
constexpr int64_t kMaxInputPixels = int64_t{1} << 27;
constexpr int64_t kMaxWholePixels = int64_t{1} << 25;
constexpr int64_t kMaxMagickPixels = int64_t{1} << 24;
constexpr int64_t kMaxOutputPixels = int64_t{1} << 25;
constexpr uint64_t kMaxWholeFileBytes = uint64_t{64} << 20;

struct DecodeOptions {
  SizeChoice choose;
  // Turn the picture as its file says it is to be seen (the EXIF orientation of a JPEG or a
  // WebP, the rotation and mirroring of a HEIF or AVIF); false keeps it as it is stored.
  bool rotate = true;
};

struct DecodedPicture {
  PictureSize source;              // the size the file gives, turned as it is to be seen
  LumaImage image;                 // the picture at options.choose(source), in linear light
  std::vector<std::string> notes;  // things worth saying about the input, one line each
};

// Reads the picture at host path `path`. False with a one-line reason (without the file's
// name) when the file cannot be read, is of no known format, is damaged or cut short, or is
// too large. Safe to call from several threads at once but for MGB pictures, which the
// player's loader reads (`player`): the caller keeps those to one thread at a time.
bool DecodePicture(const std::string& path, const DecodeOptions& options, PlayerFiles* player, DecodedPicture* out,
                   std::string* reason);

// The EXIF orientation (1 to 8) that a TIFF-structured EXIF block gives; 1 when it gives none.
int ExifOrientation(const uint8_t* tiff, size_t size);
