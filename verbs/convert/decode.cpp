#include "verbs/convert/decode.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

#include <optional>

#include <jpeglib.h>  // after <cstdio>: it uses FILE
#include <jerror.h>
#include <libheif/heif.h>
#include <spng.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/byte_order.h"
#include "platform/host_fs.h"
#include "verbs/convert/magick_library.h"
#include "verbs/convert/png_read_ahead.h"
#include "picture/picture_loader.h"
#include "generators/picture_writer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 65535
#include <stb/stb_image.h>

namespace {

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// `kind` names the format in the message.
bool SizeAllowed(const char* kind, int64_t width, int64_t height, int64_t mostPixels, std::string* reason) {
  if (width > 0 && height > 0 && width <= kMaxInputSide && height <= kMaxInputSide && width * height <= mostPixels) {
    return true;
  }
  if (width <= 0 || height <= 0) {
    *reason = std::string("its ") + kind + " header gives a size of " + SizeText(width, height) + " pixels, which holds no picture";
    return false;
  }
  *reason = std::string("too large to convert: its ") + kind + " header gives a size of " + SizeText(width, height) + " pixels (at most " +
            std::to_string(kMaxInputSide) + " on a side and " + std::to_string(mostPixels) +
            " in all are taken in this format)";
  return false;
}

// Where a decoder's rows go: the resampler, made once the decoder knows the size it stores
// and the way it is to be turned, then turned when all rows are in.
class Destination {
 public:
  Destination(const char* kind, const DecodeOptions& options, DecodedPicture* out)
      : kind_(kind), options_(options), out_(out) {}

  // The stored size and the EXIF orientation to apply (1 for none); false with a reason when
  // the picture is of no size taken, or what it is to become is too large.
  bool Start(int64_t width, int64_t height, int64_t mostPixels, int orientation, std::string* reason) {
    if (!SizeAllowed(kind_, width, height, mostPixels, reason)) return false;
    orientation_ = options_.rotate ? orientation : 1;
    const bool swap = OrientationSwapsSides(orientation_);
    const PictureSize stored{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    out_->source = swap ? PictureSize{stored.height, stored.width} : stored;
    const PictureSize made = options_.choose(out_->source);
    if (static_cast<int64_t>(made.width) * made.height > kMaxOutputPixels) {
      *reason = "too large to convert at " + SizeText(made.width, made.height) + " pixels (at most " +
                std::to_string(kMaxOutputPixels) + " are made; the picture is " +
                SizeText(out_->source.width, out_->source.height) + "): make it smaller with --fit";
      return false;
    }
    target_ = swap ? PictureSize{made.height, made.width} : made;
    rows_.emplace(stored.width, stored.height, target_.width, target_.height);
    return true;
  }
  LumaResampler& Rows() { return *rows_; }
  void Finish() { out_->image = Orient(rows_->Finish(), orientation_); }

 private:
  const char* kind_;
  const DecodeOptions& options_;
  DecodedPicture* out_;
  int orientation_ = 1;
  PictureSize target_;
  std::optional<LumaResampler> rows_;
};

// --- EXIF ------------------------------------------------------------------------------------

// The EXIF block of a JPEG's APP1 segment or a WebP's EXIF chunk: "Exif\0\0" and then the
// TIFF structure (some writers leave the prefix out of a WebP chunk).
int OrientationOfExifBlock(const uint8_t* data, size_t size) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) return ExifOrientation(data + 6, size - 6);
  return ExifOrientation(data, size);
}

// --- PNG -------------------------------------------------------------------------------------

struct SpngContext {
  spng_ctx* ctx = spng_ctx_new(0);
  ~SpngContext() { spng_ctx_free(ctx); }
};

// The file is read ahead on a thread of its own, which checks each chunk's checksum there
// (refusing a wrong one, critical chunk or not): the decoder is told not to check them again.
int ReadAhead(spng_ctx*, void* user, void* to, size_t length) {
  switch (static_cast<PngReadAhead*>(user)->Read(to, length)) {
    case PngReadAhead::Result::kRead: return 0;
    case PngReadAhead::Result::kEnded: return SPNG_IO_EOF;
    default: return SPNG_IO_ERROR;
  }
}

std::string SpngReason(int error, const PngReadAhead& file) {
  if (file.Ended() == PngReadAhead::Result::kChecksumWrong) error = SPNG_ECHUNK_CRC;
  if (file.Ended() == PngReadAhead::Result::kFailed) return std::string("cannot be read: ") + std::strerror(file.Error());
  if (error == SPNG_EOF || error == SPNG_IO_EOF) return "the PNG data ends early (the file is cut short)";
  return "damaged PNG data (" + std::string(spng_strerror(error)) + ")";
}

bool DecodePng(FILE* file, Destination* to, std::string* reason) {
  PngReadAhead ahead(fileno(file));
  SpngContext png;
  if (png.ctx == nullptr) {
    *reason = "not enough memory to read it";
    return false;
  }
  // A chunk's data is at most what the file can hold, and the chunks kept aside at most a few MiB.
  spng_set_crc_action(png.ctx, SPNG_CRC_USE, SPNG_CRC_USE);
  spng_set_image_limits(png.ctx, kMaxInputSide, kMaxInputSide);
  spng_set_chunk_limits(png.ctx, kMaxWholeFileBytes, 4u << 20);
  spng_set_png_stream(png.ctx, ReadAhead, &ahead);
  spng_ihdr ihdr{};
  int error = spng_get_ihdr(png.ctx, &ihdr);
  if (error == SPNG_EWIDTH || error == SPNG_EHEIGHT || error == SPNG_EUSER_WIDTH || error == SPNG_EUSER_HEIGHT) {
    // The header's size is beyond what is taken: say which size.
    uint8_t header[24];
    if (::pread(fileno(file), header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
      auto be32 = [&](int at) {
        return int64_t{header[at]} << 24 | int64_t{header[at + 1]} << 16 | int64_t{header[at + 2]} << 8 | header[at + 3];
      };
      return SizeAllowed("PNG", be32(16), be32(20), kMaxInputPixels, reason);
    }
  }
  if (error != 0) {
    *reason = SpngReason(error, ahead);
    return false;
  }
  if (!to->Start(ihdr.width, ihdr.height, kMaxInputPixels, 1, reason)) return false;
  // Reading the chunks before the pixels is where a wrong checksum among them shows.
  spng_trns trns{};
  error = spng_get_trns(png.ctx, &trns);
  const bool transparent = error == 0;
  if (error != 0 && error != SPNG_ECHUNKAVAIL) {
    *reason = SpngReason(error, ahead);
    return false;
  }
  int fmt = SPNG_FMT_RGBA8, channels = 4;
  if (!transparent && ihdr.bit_depth <= 8 && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
    fmt = SPNG_FMT_G8;
    channels = 1;
  } else if (!transparent && ihdr.bit_depth == 8 &&
             (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR || ihdr.color_type == SPNG_COLOR_TYPE_INDEXED)) {
    fmt = SPNG_FMT_RGB8;
    channels = 3;
  }
  const size_t rowBytes = static_cast<size_t>(ihdr.width) * channels;
  const int flags = transparent ? SPNG_DECODE_TRNS : 0;
  if (ihdr.interlace_method != 0) {
    // An interlaced picture's rows are all there only at the last pass: it is read whole.
    if (static_cast<int64_t>(ihdr.width) * ihdr.height > kMaxWholePixels) {
      return SizeAllowed("PNG", ihdr.width, ihdr.height, kMaxWholePixels, reason);
    }
    std::vector<uint8_t> pixels(rowBytes * ihdr.height);
    error = spng_decode_image(png.ctx, pixels.data(), pixels.size(), fmt, flags);
    if (error != 0) {
      *reason = SpngReason(error, ahead);
      return false;
    }
    for (uint32_t y = 0; y < ihdr.height; ++y) to->Rows().AddPixels(pixels.data() + y * rowBytes, channels);
  } else {
    error = spng_decode_image(png.ctx, nullptr, 0, fmt, flags | SPNG_DECODE_PROGRESSIVE);
    PixelRowPipe pipe(&to->Rows(), static_cast<int32_t>(ihdr.width), channels);
    while (error == 0) {
      error = spng_decode_row(png.ctx, pipe.Row(), rowBytes);
      if (error == 0 || error == SPNG_EOI) pipe.Done();
    }
    pipe.Finish();
    if (error != SPNG_EOI) {
      *reason = SpngReason(error, ahead);
      return false;
    }
  }
  // The chunks after the pixels, to the end: the last pixel chunk's checksum among them.
  error = spng_decode_chunks(png.ctx);
  if (error != 0) {
    *reason = SpngReason(error, ahead);
    return false;
  }
  to->Finish();
  return true;
}

// --- GIF, TGA --------------------------------------------------------------------------------

// The file handed to stb_image piece by piece, noting whether it asked for bytes past the
// end: stb_image reads zeros there, so a file cut short would otherwise pass as whole.
struct StbSource {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
  bool pastEnd = false;

  static int Read(void* user, char* data, int size) {
    auto* s = static_cast<StbSource*>(user);
    const size_t left = s->bytes->size() - s->pos;
    if (left == 0) s->pastEnd = true;
    const size_t n = std::min(left, static_cast<size_t>(size));
    std::memcpy(data, s->bytes->data() + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
  }
  static void Skip(void* user, int n) {
    auto* s = static_cast<StbSource*>(user);
    const int64_t to = static_cast<int64_t>(s->pos) + n;
    if (to > static_cast<int64_t>(s->bytes->size())) s->pastEnd = true;
    s->pos = static_cast<size_t>(std::clamp<int64_t>(to, 0, static_cast<int64_t>(s->bytes->size())));
  }
  static int Eof(void* user) {
    auto* s = static_cast<StbSource*>(user);
    return s->pos >= s->bytes->size();
  }
};
const stbi_io_callbacks kStbCallbacks = {StbSource::Read, StbSource::Skip, StbSource::Eof};

bool DecodeWithStb(const std::vector<uint8_t>& bytes, const char* format, Destination* to, std::string* reason) {
  int w = 0, h = 0, channels = 0;
  const std::string cutShort = std::string("the ") + format + " data ends early (the file is cut short)";
  StbSource probe{&bytes};
  const bool header = stbi_info_from_callbacks(&kStbCallbacks, &probe, &w, &h, &channels);
  if (!header || probe.pastEnd) {
    *reason = probe.pastEnd ? cutShort
                            : std::string("not a ") + format + " picture that can be read (" + stbi_failure_reason() + ")";
    return false;
  }
  if (!to->Start(w, h, kMaxWholePixels, 1, reason)) return false;
  // stb_image reads only a GIF's first picture here.
  StbSource source{&bytes};
  uint8_t* pixels = stbi_load_from_callbacks(&kStbCallbacks, &source, &w, &h, &channels, 0);
  // stb_image says "outofdata" when a block it reads whole is cut off.
  const bool ended = source.pastEnd || (pixels == nullptr && std::strcmp(stbi_failure_reason(), "outofdata") == 0);
  if (pixels == nullptr || ended) {
    *reason = ended ? cutShort : std::string("damaged ") + format + " data (" + stbi_failure_reason() + ")";
    stbi_image_free(pixels);
    return false;
  }
  for (int y = 0; y < h; ++y) to->Rows().AddPixels(pixels + static_cast<size_t>(y) * w * channels, channels);
  stbi_image_free(pixels);
  to->Finish();
  return true;
}

// --- JPEG ------------------------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string message;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  errors->message = text;
  std::longjmp(errors->jump, 1);
}

// Warnings are passed over, but for those of data that ends before the picture does: the
// library would fill the rest with gray.
void JpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) {
    JpegFail(cinfo);
  }
}

int JpegOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return OrientationOfExifBlock(m->data, m->data_length);
    }
  }
  return 1;
}

bool DecodeJpeg(FILE* file, Destination* to, std::string* reason) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.emit_message = JpegMessage;
  // Made before the jump point: the buffers and the pipe outlive a jump back to it.
  std::vector<uint8_t> cmykRow;
  std::optional<PixelRowPipe> pipe;
  jpeg_create_decompress(&cinfo);
  if (setjmp(errors.jump)) {
    if (pipe) pipe->Finish();
    jpeg_destroy_decompress(&cinfo);
    *reason = "damaged JPEG data (" + errors.message + ")";
    return false;
  }
  jpeg_stdio_src(&cinfo, file);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (!to->Start(cinfo.image_width, cinfo.image_height, kMaxInputPixels, JpegOrientation(cinfo), reason)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // The picture is decoded at its full size: the decoder's own reduction averages the
  // gamma-encoded values, which darkens fine detail (by 0.013 of white on a detailed photo
  // brought to a twelfth of its size at half size already), where the resampler averages in
  // linear light.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int channels = cinfo.output_components;
  const uint32_t width = cinfo.output_width;
  pipe.emplace(&to->Rows(), static_cast<int32_t>(width), cmyk ? 3 : channels);
  if (cmyk) cmykRow.resize(static_cast<size_t>(width) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = pipe->Row();
    JSAMPROW into = cmyk ? cmykRow.data() : row;
    if (jpeg_read_scanlines(&cinfo, &into, 1) != 1) continue;
    if (cmyk) {
      // Inverted CMYK, as the files that hold it store it: each ink times the black.
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = &cmykRow[4 * x];
        for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(p[c] * p[3] / 255);
      }
    }
    pipe->Done();
  }
  pipe->Finish();
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  to->Finish();
  return true;
}

// --- WebP ------------------------------------------------------------------------------------

const char* WebpStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "a feature that is not read";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "stopped";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends early";
    default: return "unknown error";
  }
}

bool DecodeWebp(const std::vector<uint8_t>& bytes, Destination* to, std::string* reason) {
  const WebPData data{bytes.data(), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux == nullptr) {
    *reason = "damaged WebP data (its chunks cannot be read)";
    return false;
  }
  int orientation = 1;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    orientation = OrientationOfExifBlock(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  // The first frame of an animation, or the picture itself.
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux, 1, &frame)) {
    WebPDemuxDelete(demux);
    *reason = "damaged WebP data (it holds no picture)";
    return false;
  }
  const int width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
  WebPDecoderConfig config;
  WebPInitDecoderConfig(&config);
  bool ok = to->Start(width, height, kMaxWholePixels, orientation, reason);
  if (ok && (frame.width != width || frame.height != height || frame.x_offset != 0 || frame.y_offset != 0)) {
    *reason = "a WebP animation whose first frame does not cover the picture, which is not read";
    ok = false;
  }
  if (ok) {
    const VP8StatusCode features = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input);
    const int channels = config.input.has_alpha ? 4 : 3;
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    VP8StatusCode status = features;
    if (status == VP8_STATUS_OK) status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    if (status != VP8_STATUS_OK) {
      *reason = std::string(status == VP8_STATUS_NOT_ENOUGH_DATA ? "the WebP data ends early (the file is cut short)"
                                                                 : "damaged WebP data (") +
                (status == VP8_STATUS_NOT_ENOUGH_DATA ? "" : std::string(WebpStatus(status)) + ")");
      ok = false;
    } else {
      const WebPRGBABuffer& rgba = config.output.u.RGBA;
      for (int y = 0; y < config.output.height; ++y) {
        to->Rows().AddPixels(rgba.rgba + static_cast<size_t>(y) * rgba.stride, channels);
      }
      to->Finish();
    }
    WebPFreeDecBuffer(&config.output);
  }
  WebPDemuxReleaseIterator(&frame);
  WebPDemuxDelete(demux);
  return ok;
}

// --- HEIF, AVIF ------------------------------------------------------------------------------

// A library loaded when first needed: `Find` takes each of its functions from the handle,
// `Start` readies it once they are all there. The library, or nullptr with the reason.
template <class Library>
const Library* LoadedLibrary(const char* soname, void (*find)(void* handle, Library* library, std::string* failure),
                             void (*start)(const Library& library), const std::string& what, std::string* reason) {
  static Library library;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [&] {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failure = dlerror();
      return;
    }
    find(handle, &library, &failure);
    if (failure.empty()) start(library);
  });
  if (!failure.empty()) {
    *reason = what + " (" + failure + ")";
    return nullptr;
  }
  return &library;
}

// Sets `function` to the handle's symbol of that name; notes the failure when it has none.
template <class Function>
void FindFunction(void* handle, const char* name, Function* function, std::string* failure) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  if (*function == nullptr && failure->empty()) *failure = std::string("no ") + name;
}

// libheif, loaded the first time a HEIF or AVIF picture is read: it brings the HEVC and AV1
// codecs' libraries, whose loading every other conversion would pay for (a few milliseconds).
#define FLIPSHOW_HEIF_FUNCTIONS(X)                                                                  \
  X(heif_init) X(heif_context_alloc) X(heif_context_free) X(heif_context_get_primary_image_handle) \
  X(heif_context_read_from_memory_without_copy) X(heif_context_set_maximum_image_size_limit)       \
  X(heif_decode_image) X(heif_decoding_options_alloc) X(heif_decoding_options_free)                \
  X(heif_image_get_height) X(heif_image_get_plane_readonly) X(heif_image_get_width)                \
  X(heif_image_handle_get_height) X(heif_image_handle_get_ispe_height)                             \
  X(heif_image_handle_get_ispe_width) X(heif_image_handle_get_width)                               \
  X(heif_image_handle_has_alpha_channel) X(heif_image_handle_release) X(heif_image_release)
struct HeifLibrary {
#define FLIPSHOW_HEIF_POINTER(name) decltype(&::name) name = nullptr;
  FLIPSHOW_HEIF_FUNCTIONS(FLIPSHOW_HEIF_POINTER)
#undef FLIPSHOW_HEIF_POINTER
};

// The library, or nullptr with the reason it could not be loaded.
const HeifLibrary* Heif(std::string* reason) {
  return LoadedLibrary<HeifLibrary>(
      "libheif.so.1",
      [](void* handle, HeifLibrary* library, std::string* failure) {
#define FLIPSHOW_HEIF_FIND(name) FindFunction(handle, #name, &library->name, failure);
        FLIPSHOW_HEIF_FUNCTIONS(FLIPSHOW_HEIF_FIND)
#undef FLIPSHOW_HEIF_FIND
      },
      [](const HeifLibrary& library) { library.heif_init(nullptr); },
      "HEIF and AVIF pictures cannot be read here: libheif cannot be loaded", reason);
}

std::string HeifReason(const heif_error& error) {
  return "damaged HEIF data (" + std::string(error.message != nullptr ? error.message : "unknown error") + ")";
}

// The primary picture, turned and mirrored as the file says (libheif applies it; the EXIF
// orientation that such a file may also carry describes the same turn and is not applied on
// top of it).
bool DecodeHeif(const std::vector<uint8_t>& bytes, const DecodeOptions& options, Destination* to,
                std::string* reason) {
  const HeifLibrary* h = Heif(reason);
  if (h == nullptr) return false;
  heif_context* context = h->heif_context_alloc();
  h->heif_context_set_maximum_image_size_limit(context, kMaxInputSide);
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  heif_decoding_options* decoding = h->heif_decoding_options_alloc();
  decoding->ignore_transformations = options.rotate ? 0 : 1;
  decoding->convert_hdr_to_8bit = 1;
  bool ok = false;
  heif_error error = h->heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr);
  if (error.code == heif_error_Ok) error = h->heif_context_get_primary_image_handle(context, &handle);
  if (error.code != heif_error_Ok) {
    *reason = HeifReason(error);
  } else {
    const bool alpha = h->heif_image_handle_has_alpha_channel(handle) != 0;
    // The handle's size is the size after its turn.
    const int width = options.rotate ? h->heif_image_handle_get_width(handle) : h->heif_image_handle_get_ispe_width(handle);
    const int height = options.rotate ? h->heif_image_handle_get_height(handle) : h->heif_image_handle_get_ispe_height(handle);
    if (to->Start(width, height, kMaxWholePixels, 1, reason)) {
      error = h->heif_decode_image(handle, &image, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, decoding);
      if (error.code != heif_error_Ok) {
        *reason = HeifReason(error);
      } else if (h->heif_image_get_width(image, heif_channel_interleaved) != width ||
                 h->heif_image_get_height(image, heif_channel_interleaved) != height) {
        *reason = "damaged HEIF data (the picture decoded is not of the size its file gives)";
      } else {
        int stride = 0;
        const uint8_t* pixels = h->heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y) to->Rows().AddPixels(pixels + static_cast<size_t>(y) * stride, alpha ? 4 : 3);
        to->Finish();
        ok = true;
      }
    }
  }
  h->heif_image_release(image);
  h->heif_image_handle_release(handle);
  h->heif_decoding_options_free(decoding);
  h->heif_context_free(context);
  return ok;
}

// --- BMP, PNM --------------------------------------------------------------------------------

}  // namespace

// The file being converted on this thread, for GraphicsMagick's fatal errors.
thread_local std::string magickFile;

const MagickLibrary* Magick(std::string* reason) {
  return LoadedLibrary<MagickLibrary>(
      "libGraphicsMagick-Q16.so.3",
      [](void* handle, MagickLibrary* library, std::string* failure) {
#define FLIPSHOW_MAGICK_FIND(name) FindFunction(handle, #name, &library->name, failure);
        FLIPSHOW_MAGICK_FUNCTIONS(FLIPSHOW_MAGICK_FIND)
#undef FLIPSHOW_MAGICK_FIND
      },
      [](const MagickLibrary& library) {
        library.InitializeMagick(nullptr);
        library.SetMagickResourceLimit(WidthResource, kMaxInputSide);
        library.SetMagickResourceLimit(HeightResource, kMaxInputSide);
        // Pixels are held in memory, never in a cache on disk; what a picture may take is
        // bounded by the size its header gives, checked before it is read (kMaxMagickPixels).
        // The encoders (which make larger pictures for the tests and the benchmarks) are not
        // held to it.
        library.SetMagickResourceLimit(MapResource, 0);
        library.SetMagickResourceLimit(DiskResource, 0);
        // A fatal error ends the run, as the library demands, but with a line of the converter's.
        library.SetFatalErrorHandler([](const ExceptionType, const char* what, const char* why) {
          std::fprintf(stderr, "flipshow convert: %s: the BMP and PNM reader failed: %s%s%s%s\n",
                       magickFile.empty() ? "(a picture)" : magickFile.c_str(),
                       what != nullptr ? what : "unknown error", why != nullptr && why[0] != '\0' ? " (" : "",
                       why != nullptr ? why : "", why != nullptr && why[0] != '\0' ? ")" : "");
          std::fflush(stderr);
          std::_Exit(1);
        });
      },
      "GraphicsMagick cannot be loaded", reason);
}

namespace {

std::string MagickReason(const ExceptionInfo& exception) {
  std::string text = exception.reason != nullptr ? exception.reason : "unknown error";
  if (exception.description != nullptr && exception.description[0] != '\0') {
    text += std::string(" (") + exception.description + ")";
  }
  return text;
}

// Problems that mean the pixels are not all there: errors, and warnings of damaged data.
bool MagickFailed(const ExceptionInfo& exception) {
  return exception.severity >= ErrorException || exception.severity == CorruptImageWarning;
}

// BMP info headers of OS/2 2.x (16 to 64 bytes, but for the 40, 52 and 56 of the Windows
// headers) are the Windows 40-byte header, cut short or followed by fields of their own: they
// are handed on as that header, with the rows where they were. Compression 3 and 4 mean
// other things there (Huffman and 24-bit run-length coding) and are refused.
bool WindowsBmpHeader(std::vector<uint8_t>* bytes, std::string* reason) {
  constexpr size_t kFileHeader = 14, kWindowsHeader = 40;
  if (bytes->size() < kFileHeader + 4) return true;
  const uint32_t size = ReadLe32(bytes->data() + kFileHeader);
  if (size < 16 || size > 64 || size == 40 || size == 52 || size == 56 || bytes->size() < kFileHeader + size) {
    return true;
  }
  std::vector<uint8_t> header(bytes->begin() + kFileHeader, bytes->begin() + static_cast<ptrdiff_t>(kFileHeader + size));
  header.resize(kWindowsHeader, 0);
  header[0] = kWindowsHeader;
  const uint32_t compression = ReadLe32(header.data() + 16);
  if (compression == 3 || compression == 4) {
    *reason = "an OS/2 BMP picture coded in a way that is not read (Huffman or 24-bit run-length coding)";
    return false;
  }
  // The file's size and the rows' offset move with the header's end.
  const uint32_t fileSize = ReadLe32(bytes->data() + 2), rows = ReadLe32(bytes->data() + 10);
  const int64_t shift = static_cast<int64_t>(kWindowsHeader) - size;
  bytes->erase(bytes->begin() + kFileHeader, bytes->begin() + static_cast<ptrdiff_t>(kFileHeader + size));
  bytes->insert(bytes->begin() + kFileHeader, header.begin(), header.end());
  if (fileSize >= kFileHeader + size) PutLe32(bytes, 2, static_cast<uint32_t>(fileSize + shift));
  if (rows >= kFileHeader + size) PutLe32(bytes, 10, static_cast<uint32_t>(rows + shift));
  return true;
}

// Reads pixels row by row as RGB, or as RGBA when the picture has transparency. A picture
// all of whose pixels are fully transparent (a 32-bit BMP whose fourth bytes are all 0, as
// most writers leave them) is taken to have none.
bool AddMagickPixels(const MagickLibrary* m, Image* image, Destination* to, ExceptionInfo* exception,
                     std::string* reason) {
  const int32_t w = static_cast<int32_t>(image->columns), h = static_cast<int32_t>(image->rows);
  if (!to->Start(w, h, kMaxMagickPixels, 1, reason)) return false;
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  bool alpha = false;
  for (int32_t y = 0; image->matte && !alpha && y < h; ++y) {
    if (m->DispatchImage(image, 0, y, static_cast<unsigned long>(w), 1, "A", CharPixel, row.data(), exception) !=
        MagickPass) {
      return false;
    }
    alpha = std::any_of(row.begin(), row.begin() + w, [](uint8_t a) { return a != 0; });
  }
  for (int32_t y = 0; y < h; ++y) {
    if (m->DispatchImage(image, 0, y, static_cast<unsigned long>(w), 1, alpha ? "RGBA" : "RGB", CharPixel, row.data(),
                      exception) != MagickPass) {
      return false;
    }
    to->Rows().AddPixels(row.data(), alpha ? 4 : 3);
  }
  to->Finish();
  return true;
}

// Reads the file at `path`, or `bytes` when they are given (a BMP header rewritten). Only the
// first picture of a file of several is read.
bool DecodeWithMagick(const std::string& path, const std::vector<uint8_t>* bytes, const char* format,
                      Destination* to, std::string* reason) {
  const MagickLibrary* m = Magick(reason);
  if (m == nullptr) return false;
  magickFile = path;
  ImageInfo* info = m->CloneImageInfo(nullptr);
  std::snprintf(info->magick, sizeof info->magick, "%s", format);
  std::snprintf(info->filename, sizeof info->filename, "%s:%s", format, path.c_str());
  info->subimage = 0;
  info->subrange = 1;
  ExceptionInfo exception;
  m->GetExceptionInfo(&exception);
  bool ok = false;
  Image* header = bytes != nullptr ? m->PingBlob(info, bytes->data(), bytes->size(), &exception) : m->PingImage(info, &exception);
  std::string sizeReason;
  if (header == nullptr || MagickFailed(exception)) {
    *reason = std::string("not a ") + format + " picture that can be read: " + MagickReason(exception);
  } else if (SizeAllowed(format, header->columns, header->rows, kMaxMagickPixels, reason)) {
    m->DestroyExceptionInfo(&exception);
    m->GetExceptionInfo(&exception);
    Image* image = bytes != nullptr ? m->BlobToImage(info, bytes->data(), bytes->size(), &exception) : m->ReadImage(info, &exception);
    ok = image != nullptr && !MagickFailed(exception) && AddMagickPixels(m, image, to, &exception, &sizeReason);
    if (!ok) *reason = !sizeReason.empty() ? sizeReason : std::string("damaged ") + format + " data: " + MagickReason(exception);
    if (image != nullptr) m->DestroyImageList(image);
  }
  if (header != nullptr) m->DestroyImageList(header);
  m->DestroyExceptionInfo(&exception);
  m->DestroyImageInfo(info);
  magickFile.clear();
  return ok;
}

// --- MGB -------------------------------------------------------------------------------------

bool DecodeMgb(const std::vector<uint8_t>& bytes, PlayerFiles* player, Destination* to, DecodedPicture* out,
               std::string* reason) {
  // A size of 0 is the player's to refuse.
  if (bytes.size() >= 10 && ReadLe16(bytes.data() + 4) > 0 && ReadLe16(bytes.data() + 8) > 0 &&
      !SizeAllowed("MGB", ReadLe16(bytes.data() + 4), ReadLe16(bytes.data() + 8), kMaxInputPixels, reason)) {
    return false;
  }
  auto held = player->Hold();
  const int32_t status = player->Load("INPUT.MGB", bytes, reason);
  if (status == 2) return false;
  if (status != 0) {
    *reason = "not an MGB picture the player can read (its loader stopped at byte " + std::to_string(-1 - status) + ")";
    return false;
  }
  const GrayPicture stored = player->Stored(4);
  held.unlock();
  const PictureSize file{ReadLe16(bytes.data() + 4), ReadLe16(bytes.data() + 8)};
  if (stored.levels.empty()) {
    *reason = "the player keeps no pixel of this MGB picture (it is narrower than 4 pixels)";
    return false;
  }
  if (!(PictureSize{stored.width, stored.height} == file)) {
    out->notes.push_back("the player keeps " + SizeText(stored.width, stored.height) + " of its " +
                         SizeText(file.width, file.height) + " pixels; only those are converted");
  }
  if (!to->Start(stored.width, stored.height, kMaxInputPixels, 1, reason)) return false;
  std::vector<uint16_t> row(static_cast<size_t>(stored.width));
  for (int32_t y = 0; y < stored.height; ++y) {
    for (int32_t x = 0; x < stored.width; ++x) row[x] = LevelLuma(stored.levels[static_cast<size_t>(y) * stored.width + x]);
    to->Rows().AddRow(row.data());
  }
  to->Finish();
  return true;
}

bool ReadWholeFile(FILE* file, uint64_t size, const char* kind, std::vector<uint8_t>* bytes, std::string* reason) {
  if (size > kMaxWholeFileBytes) {
    *reason = "too large to convert: a " + std::string(kind) + " file of " + std::to_string(size >> 20) +
              " MiB (at most " + std::to_string(kMaxWholeFileBytes >> 20) + " MiB are read)";
    return false;
  }
  bytes->resize(size);
  std::rewind(file);
  const bool read = FsReadBytes(bytes->data(), 1, bytes->size(), file) == bytes->size();
  if (!read) *reason = "cannot be read whole";
  return read;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

enum class Decoder { kPng, kJpeg, kGif, kBmp, kPnm, kTga, kMgb, kWebp, kHeif };

// The decoder of each kind of picture in the player's table of kinds (picture_loader.h), by
// the kind's name. `byName`: the kind has no first bytes to tell it by, and is told by its
// name's ending.
struct KindDecoder {
  const char* kind;
  Decoder decoder;
  bool byName;
};
constexpr KindDecoder kKindDecoders[] = {
    {"MGB", Decoder::kMgb, false},   {"BMP", Decoder::kBmp, false},   {"PNG", Decoder::kPng, false},
    {"JPEG", Decoder::kJpeg, false}, {"GIF", Decoder::kGif, false},   {"PNM", Decoder::kPnm, false},
    {"TGA", Decoder::kTga, true},    {"WebP", Decoder::kWebp, false}, {"AVIF", Decoder::kHeif, false},
    {"HEIF", Decoder::kHeif, false},
};

const KindDecoder* DecoderOf(const PictureKind* kind) {
  if (kind == nullptr) return nullptr;
  for (const KindDecoder& d : kKindDecoders) {
    if (std::strcmp(d.kind, kind->name) == 0) return &d;
  }
  return nullptr;
}

// The kind a file is read as: an MGB by its name, as the player tells it whatever the bytes;
// otherwise by its first bytes, or, for a kind that has none to tell it by, by its name.
const KindDecoder* KindOfFile(const std::string& path, const uint8_t* head, size_t got) {
  const KindDecoder* played = DecoderOf(PlayedKindOf(path.c_str()));
  if (played != nullptr && played->decoder == Decoder::kMgb) return played;
  if (const KindDecoder* bytes = DecoderOf(KindByBytes(head, got))) return bytes;
  const KindDecoder* named = DecoderOf(KindByName(path.c_str()));
  return named != nullptr && named->byName ? named : nullptr;
}

std::string KnownKinds() {
  std::string names;
  for (int i = 0; i < kPictureKindCount; ++i) {
    if (DecoderOf(&kPictureKinds[i]) != nullptr) names += (names.empty() ? "" : ", ") + std::string(kPictureKinds[i].name);
  }
  return names;
}

}  // namespace

int ExifOrientation(const uint8_t* tiff, size_t size) {
  if (size < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? static_cast<uint32_t>(tiff[at] | tiff[at + 1] << 8) : static_cast<uint32_t>(tiff[at] << 8 | tiff[at + 1]);
  };
  auto u32 = [&](size_t at) -> uint32_t { return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2)); };
  if (u16(2) != 42) return 1;
  const uint64_t ifd = u32(4);
  if (ifd + 2 > size) return 1;
  const uint32_t entries = u16(ifd);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t at = ifd + 2 + 12 * uint64_t{i};
    if (at + 12 > size) break;
    // Tag 0x0112, a SHORT, one value, held in the entry itself.
    if (u16(at) == 0x0112 && u16(at + 2) == 3) {
      const uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

bool DecodePicture(const std::string& path, const DecodeOptions& options, PlayerFiles* player, DecodedPicture* out,
                   std::string* reason) {
  FsInfo info;
  if (!FsStat(path, &info)) {
    *reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (!info.regular) {
    *reason = "is not a file";
    return false;
  }
  std::unique_ptr<FILE, FileCloser> file(FsOpenForReading(path));
  if (file == nullptr) {
    *reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  uint8_t head[kSizeHeadBytes];
  const size_t headSize = std::fread(head, 1, sizeof head, file.get());
  if (headSize == 0) {
    *reason = "is empty";
    return false;
  }
  std::rewind(file.get());
  // The decoders that read the file as they go read it in large blocks.
  std::setvbuf(file.get(), nullptr, _IOFBF, size_t{1} << 20);
  const KindDecoder* kind = KindOfFile(path, head, headSize);
  if (kind == nullptr) {
    *reason = "not a picture of a known format (" + KnownKinds() + ")";
    return false;
  }
  Destination to(kind->kind, options, out);
  std::vector<uint8_t> bytes;
  switch (kind->decoder) {
    case Decoder::kPng: return DecodePng(file.get(), &to, reason);
    case Decoder::kJpeg: return DecodeJpeg(file.get(), &to, reason);
    case Decoder::kPnm: return DecodeWithMagick(path, nullptr, "PNM", &to, reason);
    case Decoder::kBmp: {
      if (!ReadWholeFile(file.get(), std::min<uint64_t>(info.size, 256), kind->kind, &bytes, reason)) return false;
      // An OS/2 2.x header is read as the Windows header it is like: those files are read whole.
      std::vector<uint8_t> rewritten = bytes;
      if (!WindowsBmpHeader(&rewritten, reason)) return false;
      if (rewritten == bytes) return DecodeWithMagick(path, nullptr, "BMP", &to, reason);
      if (!ReadWholeFile(file.get(), info.size, kind->kind, &bytes, reason) || !WindowsBmpHeader(&bytes, reason)) return false;
      return DecodeWithMagick(path, &bytes, "BMP", &to, reason);
    }
    default: break;
  }
  if (!ReadWholeFile(file.get(), info.size, kind->kind, &bytes, reason)) return false;
  file.reset();
  switch (kind->decoder) {
    case Decoder::kGif: return DecodeWithStb(bytes, "GIF", &to, reason);
    case Decoder::kTga: return DecodeWithStb(bytes, "TGA", &to, reason);
    case Decoder::kWebp: return DecodeWebp(bytes, &to, reason);
    case Decoder::kHeif: return DecodeHeif(bytes, options, &to, reason);
    case Decoder::kMgb: return DecodeMgb(bytes, player, &to, out, reason);
    default: break;
  }
  return false;
}
