#include "tools/convert/magick_encode.h"

#include <cstdio>
#include <string>

#include "tools/convert/magick_library.h"

std::vector<uint8_t> MagickEncode(const uint8_t* pixels, int width, int height, const char* map, const char* format,
                                  int quality) {
  std::string reason;
  const MagickLibrary* m = Magick(&reason);
  if (m == nullptr) return {};
  ExceptionInfo exception;
  m->GetExceptionInfo(&exception);
  std::vector<uint8_t> out;
  Image* image = m->ConstituteImage(static_cast<unsigned long>(width), static_cast<unsigned long>(height), map, CharPixel,
                                 pixels, &exception);
  ImageInfo* info = m->CloneImageInfo(nullptr);
  if (image != nullptr) {
    info->quality = static_cast<unsigned long>(quality);
    std::snprintf(image->magick, sizeof image->magick, "%s", format);
    std::snprintf(info->magick, sizeof info->magick, "%s", format);
    size_t length = 0;
    void* blob = m->ImageToBlob(info, image, &length, &exception);
    if (blob != nullptr) out.assign(static_cast<uint8_t*>(blob), static_cast<uint8_t*>(blob) + length);
    m->MagickFree(blob);
    m->DestroyImage(image);
  }
  m->DestroyImageInfo(info);
  m->DestroyExceptionInfo(&exception);
  return out;
}
