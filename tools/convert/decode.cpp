/*
 * Reads a picture file whole into memory, tells its format and hands the bytes to stb_image,
 * libjpeg, GraphicsMagick or the player's own loader. DecodePicture is the way in and picks one
 * decoder, which fills the DecodedPicture or answers false with a reason. The stb_image path
 * passes its pixels on as they are, while the others store 16-bit luminance. Apart from MGB, the
 * size in the header goes through SizeAllowed before pixels are decoded. Libraries tend to fill in
 * for missing data, so much of the code here is there to notice a file that is cut short. After a
 * failure the DecodedPicture may be partly filled.
 */
#include "tools/convert/decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <jpeglib.h>  // after <cstdio>: it uses FILE
#include <jerror.h>
#include <magick/api.h>

#include "platform/byte_order.h"
#include "platform/host_fs.h"
#include "tools/picture_writer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
// Like the macros above, this has an effect only when it is defined before stb_image.h is
// included. It is the library's own limit on a side, apart from the kMaxInputSide that SizeAllowed
// checks.
#define STBI_MAX_DIMENSIONS 65535
#include <stb/stb_image.h>

namespace {

enum class Format { kUnknown, kPng, kJpeg, kGif, kBmp, kPnm, kTga, kMgb };

// The extension has to be given in capitals, since only the letters of the path are raised:
// "photo.mgb" matches ".MGB" but would not match ".mgb".
bool NameEndsWith(const std::string& path, const char* extension) {
  const size_t n = std::strlen(extension);
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = path[path.size() - n + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != extension[i]) return false;
  }
  return true;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* signature, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), signature, n) == 0;
}

// The name decides for MGB before a signature is looked at, and for TGA only once the signatures
// have failed, as a TGA file has none at its start. So a JPEG named X.MGB goes to the MGB decoder,
// while a PNG named X.TGA is still read as PNG.
Format FormatOf(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (NameEndsWith(path, ".MGB")) return Format::kMgb;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return Format::kPng;
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return Format::kJpeg;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return Format::kGif;
  if (StartsWith(bytes, "BM", 2)) return Format::kBmp;
  // 'P' and a digit alone could begin any text, so the white space or comment that follows them in
  // a PNM header is asked for as well.
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
      (bytes[2] == ' ' || bytes[2] == '\t' || bytes[2] == '\r' || bytes[2] == '\n' || bytes[2] == '#')) {
    return Format::kPnm;
  }
  if (NameEndsWith(path, ".TGA")) return Format::kTga;
  return Format::kUnknown;
}

// The arguments are 64 bits wide so that the product cannot wrap: two sides of 65535 make
// 4294836225 pixels, more than 32 signed bits hold. The sides are tested first, so large ones
// never reach the multiplication.
bool SizeAllowed(int64_t width, int64_t height, std::string* reason) {
  if (width > 0 && height > 0 && width <= kMaxInputSide && height <= kMaxInputSide &&
      width * height <= kMaxInputPixels) {
    return true;
  }
  *reason = "its header gives a size of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels (at most " + std::to_string(kMaxInputSide) + " on a side and " +
            std::to_string(kMaxInputPixels) + " in all are taken)";
  return false;
}

// Appends rows of 1 to 4 channels to the picture's luminance.
void AppendLuma(const uint8_t* pixels, size_t count, int channels, std::vector<uint16_t>* out) {
  const size_t at = out->size();
  // The resize comes before data() is called, because it may move the storage.
  out->resize(at + count);
  PixelsToLuma(pixels, count, channels, out->data() + at);
}

// --- PNG, GIF, TGA ---------------------------------------------------------------------------

// The file handed to stb_image piece by piece, noting whether it asked for bytes past the
// end: stb_image reads zeros there, so a file cut short would otherwise pass as whole.
struct StbSource {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
  bool pastEnd = false;

  static int Read(void* user, char* data, int size) {
    auto* s = static_cast<StbSource*>(user);
    const size_t left = s->bytes->size() - s->pos;
    // A short read is normal at the end of a file; only a request made when nothing is left shows
    // that more was wanted. With 300 bytes and requests of 128, the reads give 128, 128 and 44,
    // and it takes a fourth to set the flag.
    if (left == 0) s->pastEnd = true;
    const size_t n = std::min(left, static_cast<size_t>(size));
    std::memcpy(data, s->bytes->data() + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
  }
  static void Skip(void* user, int n) {
    auto* s = static_cast<StbSource*>(user);
    // stb_image may pass a negative n to step back, hence the signed sum and the clamp at both
    // ends. A skip that lands exactly on the end is not past it. pos never exceeds the size, which
    // Read relies on when it subtracts.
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

bool DecodeWithStb(const std::vector<uint8_t>& bytes, const char* format, DecodedPicture* out, std::string* reason) {
  int w = 0, h = 0, channels = 0;
  const std::string cutShort = std::string("the ") + format + " data ends early (the file is cut short)";
  // The header and the pixels are read in two passes, each with a StbSource of its own that starts
  // at byte 0 with pastEnd clear.
  StbSource probe{&bytes};
  const bool header = stbi_info_from_callbacks(&kStbCallbacks, &probe, &w, &h, &channels);
  if (!header || probe.pastEnd) {
    *reason = probe.pastEnd ? cutShort
                            : std::string("not a ") + format + " picture that can be read (" + stbi_failure_reason() + ")";
    return false;
  }
  // Refused here, before stb_image allocates memory for a picture of that size.
  if (!SizeAllowed(w, h, reason)) return false;
  StbSource source{&bytes};
  // The 0 at the end asks for the channels the file itself has; their number comes back in
  // channels and goes on to out.
  uint8_t* pixels = stbi_load_from_callbacks(&kStbCallbacks, &source, &w, &h, &channels, 0);
  // stb_image says "outofdata" when a block it reads whole is cut off.
  const bool ended = source.pastEnd || (pixels == nullptr && std::strcmp(stbi_failure_reason(), "outofdata") == 0);
  if (pixels == nullptr || ended) {
    *reason = ended ? cutShort : std::string("damaged ") + format + " data (" + stbi_failure_reason() + ")";
    // pixels may be set here, when the library filled a short file up with zeros, or null, which
    // is freed without effect.
    stbi_image_free(pixels);
    return false;
  }
  out->source = {w, h};
  out->width = w;
  out->height = h;
  out->channels = channels;
  // From here on out owns the buffer, and gives it back through stb_image, which allocated it.
  out->pixels.reset(pixels, [](const uint8_t* p) { stbi_image_free(const_cast<uint8_t*>(p)); });
  return true;
}

// --- JPEG ------------------------------------------------------------------------------------

struct JpegErrors {
  // Has to stay the first member: libjpeg knows only this part, and JpegFail casts its address
  // back to the whole JpegErrors.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string message;
};

// libjpeg does not expect error_exit to return, so this keeps the message and jumps to the setjmp
// in DecodeJpeg. longjmp runs no destructors, which is why the text is a plain array.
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
  // Level -1 is a warning; 0 and up are trace messages, which are dropped.
  if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) {
    JpegFail(cinfo);
  }
}

// The largest reduction (1/8, 1/4, 1/2) that still leaves at least the size wanted.
int JpegReduction(PictureSize source, PictureSize wanted) {
  // Tries the strongest reduction first, with the sizes rounded up as libjpeg rounds them. For
  // 1000 x 750 and a wanted 320 x 240, 1/8 gives 125 x 94 and 1/4 gives 250 x 188, both too small;
  // 1/2 gives 500 x 375 and is taken.
  for (int d = 8; d > 1; d /= 2) {
    if ((source.width + d - 1) / d >= wanted.width && (source.height + d - 1) / d >= wanted.height) return d;
  }
  return 1;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, const SizeChoice& choose, DecodedPicture* out,
                std::string* reason) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.emit_message = JpegMessage;
  // Declared before the setjmp, so that a jump back does not skip its destructor. The same goes
  // for anything with a destructor that is added below.
  std::vector<uint8_t> row;
  jpeg_create_decompress(&cinfo);
  // setjmp gives 0 at first; a fatal error in the libjpeg calls below comes back here with 1.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *reason = "damaged JPEG data (" + errors.message + ")";
    return false;
  }
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height, reason)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  out->source = {static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height)};
  cinfo.scale_num = 1;
  // libjpeg does the coarse part of the shrinking while it decodes, and MakeLevels resamples the
  // rest. The size wanted is chosen from the full size, before any reduction.
  cinfo.scale_denom = static_cast<unsigned>(JpegReduction(out->source, choose(out->source)));
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but neither into RGB, so these stay in four channels and are
  // converted by hand in the loop below.
  cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int channels = cinfo.output_components;
  // The output sizes hold the reduction only after jpeg_start_decompress, so the buffers are sized
  // here and not earlier.
  out->image.width = static_cast<int32_t>(cinfo.output_width);
  out->image.height = static_cast<int32_t>(cinfo.output_height);
  out->image.y.reserve(static_cast<size_t>(out->image.width) * out->image.height);
  row.resize(static_cast<size_t>(cinfo.output_width) * channels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Moves output_scanline on, which is what ends the loop.
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (cmyk) {
      // Inverted CMYK, as the files that hold it store it: each ink times the black.
      for (uint32_t x = 0; x < cinfo.output_width; ++x) {
        // With an ink value of 200 and a black value of 128, 200 * 128 / 255 gives 100.
        const uint8_t* p = &row[4 * x];
        out->image.y.push_back(LumaOfRgb(static_cast<uint8_t>(p[0] * p[3] / 255), static_cast<uint8_t>(p[1] * p[3] / 255),
                                         static_cast<uint8_t>(p[2] * p[3] / 255)));
      }
    } else {
      AppendLuma(row.data(), cinfo.output_width, channels, &out->image.y);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// --- BMP, PNM --------------------------------------------------------------------------------

}  // namespace

void StartMagick() {
  static std::once_flag once;
  // Later calls do nothing, so callers need not know who was first, even across threads. The
  // limits repeat those of SizeAllowed, so that GraphicsMagick refuses larger pictures by itself
  // too.
  std::call_once(once, [] {
    InitializeMagick(nullptr);
    SetMagickResourceLimit(WidthResource, kMaxInputSide);
    SetMagickResourceLimit(HeightResource, kMaxInputSide);
    SetMagickResourceLimit(PixelsResource, kMaxInputPixels);
  });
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
  // Severities rise from warnings through errors to fatal errors, so >= takes in the last two;
  // CorruptImageWarning lies below them and needs a test of its own.
  return exception.severity >= ErrorException || exception.severity == CorruptImageWarning;
}

// BMP info headers of OS/2 2.x (16 to 64 bytes, but for the 40, 52 and 56 of the Windows
// headers) are the Windows 40-byte header, cut short or followed by fields of their own: they
// are handed on as that header, with the rows where they were. Compression 3 and 4 mean
// other things there (Huffman and 24-bit run-length coding) and are refused.
bool WindowsBmpHeader(std::vector<uint8_t>* bytes, std::string* reason) {
  constexpr size_t kFileHeader = 14, kWindowsHeader = 40;
  // True means "go on", also for bytes left unchanged: a file too short for its header is passed
  // along, and the decoder gives the reason.
  if (bytes->size() < kFileHeader + 4) return true;
  const uint32_t size = ReadLe32(bytes->data() + kFileHeader);
  if (size < 16 || size > 64 || size == 40 || size == 52 || size == 56 || bytes->size() < kFileHeader + size) {
    return true;
  }
  std::vector<uint8_t> header(bytes->begin() + kFileHeader, bytes->begin() + static_cast<ptrdiff_t>(kFileHeader + size));
  // Cuts off what follows the 40th byte of a longer header, or fills the missing fields of a
  // shorter one with zeros.
  header.resize(kWindowsHeader, 0);
  // One byte is enough: the size was at most 64, so the other three bytes of the little-endian
  // field are already 0.
  header[0] = kWindowsHeader;
  const uint32_t compression = ReadLe32(header.data() + 16);
  if (compression == 3 || compression == 4) {
    *reason = "an OS/2 BMP picture coded in a way that is not read (Huffman or 24-bit run-length coding)";
    return false;
  }
  // The file's size and the rows' offset move with the header's end.
  const uint32_t fileSize = ReadLe32(bytes->data() + 2), rows = ReadLe32(bytes->data() + 10);
  // Negative for a longer header: with 64 bytes the shift is -24, and rows at 14 + 64 = 78 move to
  // 54. With 16 bytes it is 24, and 30 moves to 54 too.
  const int64_t shift = static_cast<int64_t>(kWindowsHeader) - size;
  bytes->erase(bytes->begin() + kFileHeader, bytes->begin() + static_cast<ptrdiff_t>(kFileHeader + size));
  bytes->insert(bytes->begin() + kFileHeader, header.begin(), header.end());
  // A value that lies before the end of the old header, such as 0, does not count the bytes that
  // moved, so it is left alone, here and for the rows' offset.
  if (fileSize >= kFileHeader + size) PutLe32(bytes, 2, static_cast<uint32_t>(fileSize + shift));
  if (rows >= kFileHeader + size) PutLe32(bytes, 10, static_cast<uint32_t>(rows + shift));
  return true;
}

// Reads pixels row by row as RGB, or as RGBA when the picture has transparency. A picture
// all of whose pixels are fully transparent (a 32-bit BMP whose fourth bytes are all 0, as
// most writers leave them) is taken to have none.
bool AppendMagickPixels(Image* image, DecodedPicture* out, ExceptionInfo* exception) {
  const int32_t w = static_cast<int32_t>(image->columns), h = static_cast<int32_t>(image->rows);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  bool alpha = false;
  // Reads the alpha channel alone, and only until a row has a value other than 0. Without matte
  // the loop does not run and the picture is read as RGB.
  for (int32_t y = 0; image->matte && !alpha && y < h; ++y) {
    if (DispatchImage(image, 0, y, static_cast<unsigned long>(w), 1, "A", CharPixel, row.data(), exception) !=
        MagickPass) {
      return false;
    }
    alpha = std::any_of(row.begin(), row.begin() + w, [](uint8_t a) { return a != 0; });
  }
  out->source = {w, h};
  out->image.width = w;
  out->image.height = h;
  out->image.y.reserve(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    if (DispatchImage(image, 0, y, static_cast<unsigned long>(w), 1, alpha ? "RGBA" : "RGB", CharPixel, row.data(),
                      exception) != MagickPass) {
      return false;
    }
    AppendLuma(row.data(), static_cast<size_t>(w), alpha ? 4 : 3, &out->image.y);
  }
  return true;
}

// Takes the bytes by value because WindowsBmpHeader may rewrite them.
bool DecodeWithMagick(std::vector<uint8_t> bytes, const char* format, DecodedPicture* out, std::string* reason) {
  if (std::strcmp(format, "BMP") == 0 && !WindowsBmpHeader(&bytes, reason)) return false;
  StartMagick();
  ImageInfo* info = CloneImageInfo(nullptr);
  // A blob has no file name to tell the format by, so it is named here.
  std::snprintf(info->magick, sizeof info->magick, "%s", format);
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  bool ok = false;
  // Reads the header without the pixels, so that the size can be checked before the whole picture
  // is decoded.
  Image* header = PingBlob(info, bytes.data(), bytes.size(), &exception);
  if (header == nullptr || MagickFailed(exception)) {
    *reason = std::string("not a ") + format + " picture that can be read: " + MagickReason(exception);
  } else if (SizeAllowed(header->columns, header->rows, reason)) {
    // Started afresh, so that a harmless warning from the header does not turn up as the reason
    // for a later failure.
    DestroyExceptionInfo(&exception);
    GetExceptionInfo(&exception);
    Image* image = BlobToImage(info, bytes.data(), bytes.size(), &exception);
    // The order keeps AppendMagickPixels away from a null or damaged image. It reports into the
    // same exception, so the reason below covers its failures too.
    ok = image != nullptr && !MagickFailed(exception) && AppendMagickPixels(image, out, &exception);
    if (!ok) *reason = std::string("damaged ") + format + " data: " + MagickReason(exception);
    // The blob may hold several pictures, as PNM files can. Only the first is converted, but the
    // whole list has to be released.
    if (image != nullptr) DestroyImageList(image);
  }
  if (header != nullptr) DestroyImageList(header);
  DestroyExceptionInfo(&exception);
  DestroyImageInfo(info);
  return ok;
}

// --- MGB -------------------------------------------------------------------------------------

bool DecodeMgb(const std::vector<uint8_t>& bytes, PlayerFiles* player, DecodedPicture* out, std::string* reason) {
  // 0 means loaded, and with 2 the reason is left as Load gave it. Other values tell where the
  // loader stopped: -13 stands for byte -1 + 13 = 12.
  const int32_t status = player->Load("INPUT.MGB", bytes, reason);
  if (status == 2) return false;
  if (status != 0) {
    *reason = "not an MGB picture the player can read (its loader stopped at byte " + std::to_string(-1 - status) + ")";
    return false;
  }
  const GrayPicture stored = player->Stored(4);
  const PictureSize file{ReadLe16(bytes.data() + 4), ReadLe16(bytes.data() + 8)};
  if (!(PictureSize{stored.width, stored.height} == file)) {
    out->notes.push_back("the player keeps " + std::to_string(stored.width) + " x " + std::to_string(stored.height) +
                         " of its " + std::to_string(file.width) + " x " + std::to_string(file.height) +
                         " pixels; only those are converted");
  }
  out->source = {stored.width, stored.height};
  out->image.width = stored.width;
  out->image.height = stored.height;
  out->image.y.reserve(stored.levels.size());
  // Levels go back to luminance so that an MGB picture can be resized and quantized like the
  // others.
  for (uint8_t level : stored.levels) out->image.y.push_back(LevelLuma(level));
  if (stored.levels.empty()) {
    *reason = "the player keeps no pixel of this MGB picture (it is narrower than 4 pixels)";
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
  FsInfo info;
  if (!FsStat(path, &info)) {
    *reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (!info.regular) {
    *reason = "is not a file";
    return false;
  }
  // Tested before the buffer is sized, so a huge file costs no memory.
  if (info.size > kMaxInputBytes) {
    *reason = "is too large to be a picture the converter takes (over " + std::to_string(kMaxInputBytes >> 20) + " MiB)";
    return false;
  }
  FILE* file = FsOpenForReading(path);
  if (file == nullptr) {
    *reason = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  bytes->resize(info.size);
  // A file that shrank after FsStat gives fewer bytes than its size and fails here.
  const bool read = FsReadBytes(bytes->data(), 1, bytes->size(), file) == bytes->size();
  std::fclose(file);
  if (!read) *reason = "cannot be read whole";
  return read;
}

}  // namespace

bool DecodePicture(const std::string& path, const SizeChoice& choose, PlayerFiles* player, DecodedPicture* out,
                   std::string* reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, reason)) return false;
  // Tested before FormatOf, so that an empty file gets this reason and not that of an unknown
  // format.
  if (bytes.empty()) {
    *reason = "is empty";
    return false;
  }
  switch (FormatOf(path, bytes)) {
    case Format::kPng: return DecodeWithStb(bytes, "PNG", out, reason);
    case Format::kGif: return DecodeWithStb(bytes, "GIF", out, reason);
    case Format::kTga: return DecodeWithStb(bytes, "TGA", out, reason);
    // The one decoder that is given choose, as libjpeg can shrink while it decodes; the others
    // deliver full size.
    case Format::kJpeg: return DecodeJpeg(bytes, choose, out, reason);
    case Format::kBmp: return DecodeWithMagick(std::move(bytes), "BMP", out, reason);
    case Format::kPnm: return DecodeWithMagick(std::move(bytes), "PNM", out, reason);
    case Format::kMgb: return DecodeMgb(bytes, player, out, reason);
    case Format::kUnknown: break;
  }
  *reason = "not a picture of a known format (PNG, JPEG, GIF, BMP, PNM, TGA or MGB)";
  return false;
}
