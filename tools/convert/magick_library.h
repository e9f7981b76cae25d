// GraphicsMagick, loaded the first time a BMP or PNM picture is read or a picture is encoded
// with it: it brings the libraries of every format it knows (TIFF, JPEG XL, HEIF, XML, ICU, …),
// whose loading would otherwise hold up every conversion by milliseconds. Its functions are
// called through `Magick()`, by their own names.
#pragma once
#include <magick/api.h>

#include <string>

#define FLIPSHOW_MAGICK_FUNCTIONS(X)                                                              \
  X(InitializeMagick) X(SetMagickResourceLimit) X(SetFatalErrorHandler) X(CloneImageInfo)         \
  X(DestroyImageInfo) X(GetExceptionInfo) X(DestroyExceptionInfo) X(PingBlob) X(PingImage)       \
  X(BlobToImage) X(ReadImage) X(DispatchImage) X(DestroyImageList) X(ConstituteImage)             \
  X(ImageToBlob) X(MagickFree) X(DestroyImage)

struct MagickLibrary {
#define FLIPSHOW_MAGICK_POINTER(name) decltype(&::name) name = nullptr;
  FLIPSHOW_MAGICK_FUNCTIONS(FLIPSHOW_MAGICK_POINTER)
#undef FLIPSHOW_MAGICK_POINTER
};

// The library, loaded and initialised once for the process (with the converter's limits and
// its fatal-error line); nullptr with the reason when it cannot be loaded.
const MagickLibrary* Magick(std::string* reason);
