// Reading the pictures the converter takes in: PNG, GIF and TGA (stb_image), JPEG (libjpeg,
// decoding at 1/2, 1/4 or 1/8 of the size when the picture is to be made smaller), BMP of
// every kind and PNM (GraphicsMagick), and MGB (the player's own loader). The format is
// told by the file's first bytes; MGB (which has no signature) by the name, as the player
// tells it, and TGA (which has none either) by the name too.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/convert/luma.h"
#include "tools/convert/player_files.h"

// The size the converted picture is to have, for a picture of this size in its file.
using SizeChoice = std::function<PictureSize(PictureSize source)>;

// The largest pictures taken in: a side of at most 65535 pixels and 2^27 pixels in all.
constexpr int32_t kMaxInputSide = 65535;
constexpr int64_t kMaxInputPixels = int64_t{1} << 27;
constexpr uint64_t kMaxInputBytes = uint64_t{1} << 30;

struct DecodedPicture {
  PictureSize source;              // the size the file gives
  // The picture, perhaps smaller than `source`: the decoder's pixels of 1 to 4 channels, or
  // (when there are none) luminance with alpha composed on white.
  std::shared_ptr<const uint8_t> pixels;
  int32_t width = 0, height = 0;
  int channels = 0;
  LumaImage image;
  std::vector<std::string> notes;  // things worth saying about the input, one line each

  LumaSource Source() const {
    return pixels ? LumaSource{width, height, pixels.get(), channels, nullptr} : image.Source();
  }
};

// Gets GraphicsMagick ready, once for the process (its encoders serve the tests too).
void StartMagick();

// Reads the picture at host path `path`. False with a one-line reason (without the file's
// name) when the file cannot be read, is of no known format, or is damaged or cut short.
bool DecodePicture(const std::string& path, const SizeChoice& choose, PlayerFiles* player, DecodedPicture* out,
                   std::string* reason);
