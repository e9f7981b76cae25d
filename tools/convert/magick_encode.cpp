/*
 * Wraps raw samples in a GraphicsMagick image, encodes it in memory and returns a copy of the
 * bytes.
 */
#include "tools/convert/magick_encode.h"

#include <magick/api.h>

#include <cstdio>

#include "tools/convert/decode.h"

std::vector<uint8_t> MagickEncode(const uint8_t* pixels, int width, int height, const char* map, const char* format,
                                  int quality) {
  StartMagick();
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  std::vector<uint8_t> out;
  Image* image = ConstituteImage(static_cast<unsigned long>(width), static_cast<unsigned long>(height), map, CharPixel,
                                 pixels, &exception);
  // Cloning null gives default settings; they are destroyed below even when no image was made.
  ImageInfo* info = CloneImageInfo(nullptr);
  if (image != nullptr) {
    info->quality = static_cast<unsigned long>(quality);
    std::snprintf(image->magick, sizeof image->magick, "%s", format);
    std::snprintf(info->magick, sizeof info->magick, "%s", format);
    size_t length = 0;
    void* blob = ImageToBlob(info, image, &length, &exception);
    if (blob != nullptr) out.assign(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + length);
    // The library allocated the blob, so it is freed once `out` holds its copy; a failed encoding
    // leaves `out` empty.
    MagickFree(blob);
    DestroyImage(image);
  }
  DestroyImageInfo(info);
  DestroyExceptionInfo(&exception);
  return out;
}
