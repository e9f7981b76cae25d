#include "tools/convert/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/named_output.h"
#include "frontend/png_writer.h"
#include "picture/frame_store.h"
#include "platform/dos/cp932.h"
#include "platform/dos/drives.h"
#include "platform/host_fs.h"

namespace {

// The player reads the low 16 bits of a BMP's width and height as signed numbers, and an
// MGB's as unsigned ones.
constexpr int32_t kMaxBmpSide = 32767;
constexpr int32_t kMaxMgbSide = 65535;

std::string Size(PictureSize s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ASCII letters in upper case; in CP932 text (`cp932`) the second bytes of double-byte
// characters are left as they are.
std::string AsciiUpper(std::string s, bool cp932 = false) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (cp932 && IsCp932Lead(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] >= 'a' && s[i] <= 'z') {
      s[i] = static_cast<char>(s[i] - 'a' + 'A');
    }
  }
  return s;
}

// The pixels a row keeps in whole converted units: 8 for a 1-bit BMP (two bytes of four), 4
// otherwise.
int32_t ColumnStep(const OutputFormat& format) { return format.TwoLevels() ? 8 : 4; }

// The size that keeps a whole picture of this aspect at its largest: inside one of the four
// widths of row the frame store knows, with the rows it holds at that width.
PictureSize LargestWholeFit(PictureSize size, const PlayerFiles& player, int32_t step) {
  PictureSize best{0, 0};
  double bestArea = 0;
  for (int32_t groups = 1; groups <= 4; ++groups) {
    const PictureSize box = player.Keeps({groups * 1024, 1 << 16}, step);
    const double scale = std::min(static_cast<double>(box.width) / size.width,
                                  static_cast<double>(box.height) / size.height);
    const double area = scale * size.width * scale * size.height;
    if (area > bestArea) {
      bestArea = area;
      best = box;
    }
  }
  return best;
}

bool WriteBytes(FILE* file, const std::vector<uint8_t>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

const char* KindExtension(OutputKind kind) {
  switch (kind) {
    case OutputKind::kBmp: return ".BMP";
    case OutputKind::kMgb: return ".MGB";
    case OutputKind::kPng: return ".PNG";
  }
  return "";
}

bool KindOfName(const std::string& path, OutputKind* kind) {
  const std::string base = AsciiUpper(BaseName(path));
  for (OutputKind k : {OutputKind::kBmp, OutputKind::kMgb, OutputKind::kPng}) {
    const std::string extension = KindExtension(k);
    if (base.size() > extension.size() && base.compare(base.size() - extension.size(), extension.size(), extension) == 0) {
      *kind = k;
      return true;
    }
  }
  return false;
}

bool SizeFits(const OutputFormat& format, PictureSize size, std::string* reason) {
  const bool bmp = format.PlayerKind() == OutputKind::kBmp;
  const int32_t most = bmp ? kMaxBmpSide : kMaxMgbSide;
  if (size.width <= most && size.height <= most) return true;
  *reason = "a picture of " + Size(size) + " pixels is too large for " + (bmp ? "a BMP" : "an MGB") +
            " file the player reads (at most " + std::to_string(most) + " on a side); make it smaller with --fit";
  return false;
}

std::vector<uint8_t> EncodePlayerFile(const GrayPicture& picture, const OutputFormat& format) {
  if (format.PlayerKind() == OutputKind::kMgb) return EncodeMgb(picture, format.coded ? MgbRows::kCoded : MgbRows::kPlain);
  BmpPicture bmp;
  bmp.width = picture.width;
  bmp.height = picture.height;
  bmp.bitsPerPixel = static_cast<int16_t>(format.bits);
  if (format.TwoLevels()) {
    // Entry 0 white, entry 1 black: the player draws a 0 bit white when entry 0 is white.
    bmp.palette = {0xFFFFFF, 0x000000};
    bmp.pixels.resize(picture.levels.size());
    std::transform(picture.levels.begin(), picture.levels.end(), bmp.pixels.begin(),
                   [](uint8_t level) { return static_cast<uint8_t>(level == 3); });
  } else {
    // Entry i is the gray of level i, which the player's gray rule maps back to level i.
    for (uint8_t gray : kLevelGrays) bmp.palette.push_back(gray * 0x010101u);
    bmp.pixels = picture.levels;
  }
  return EncodeBmp(bmp);
}

std::vector<std::string> OutputWarnings(const std::string& path, const OutputFormat& format, PictureSize size,
                                        const PlayerFiles& player) {
  std::vector<std::string> warnings;
  const int32_t step = ColumnStep(format);
  const PictureSize kept = player.Keeps(size, step);
  if (!(kept == size)) {
    std::string how;
    if (kept.height < size.height || size.width > kMaxPictureWidth) {
      const PictureSize fit = LargestWholeFit(size, player, step);
      how = "--fit " + std::to_string(fit.width) + "x" + std::to_string(fit.height) + " keeps all of it";
    } else {
      how = "--width " + std::to_string(kept.width) + " or --width " + std::to_string(kept.width + step) +
            " keeps every column (the player shows whole groups of " + std::to_string(step) + " pixels)";
    }
    warnings.push_back("the player shows " + Size(kept) + " of these " + Size(size) + " pixels; " + how);
  }
  if (format.kind == OutputKind::kPng) return warnings;
  const std::string name = BaseName(path);
  std::string cp932, form;
  if (!Utf8ToCp932(name, &cp932)) {
    warnings.push_back("the name has no CP932 form, so no script on the device can name this file");
  } else if (!DosShortForm(cp932, &form)) {
    warnings.push_back("the name has no 8.3 form that DOS opens, so no script on the device can name this file");
  } else if (form != AsciiUpper(cp932, true)) {
    std::string shown = form;
    Cp932ToUtf8(form, &shown);
    warnings.push_back("the name has no 8.3 form; a script names it " + shown);
  }
  return warnings;
}

bool WriteOutput(const std::string& path, const OutputFormat& format, const GrayPicture& picture,
                 PlayerFiles* player, std::string* reason, bool folderLater) {
  const std::vector<uint8_t> file = EncodePlayerFile(picture, format);
  std::vector<uint8_t> grays;
  int32_t previewWidth = 0, previewHeight = 0;
  if (format.kind == OutputKind::kPng) {
    // The preview is what the player's loader makes of the file it would read.
    const char* name = format.via == OutputKind::kMgb ? "PREVIEW.MGB" : "PREVIEW.BMP";
    auto held = player->Hold();
    const int32_t status = player->Load(name, file, reason);
    if (status != 0) {
      if (status != 2) *reason = "the player's loader refused the picture (status " + std::to_string(status) + ")";
      return false;
    }
    const GrayPicture shown = player->Stored(ColumnStep(format));
    previewWidth = shown.width;
    previewHeight = shown.height;
    grays.resize(shown.levels.size());
    std::transform(shown.levels.begin(), shown.levels.end(), grays.begin(),
                   [](uint8_t level) { return kLevelGrays[level]; });
  }
  FsReplacement replacement;
  // Removed should convert be interrupted or killed before it is renamed into place.
  FILE* out = BeginNamedReplacement(path, NamedOutputLife::kLong, &replacement);
  if (out == nullptr) {
    *reason = errno != 0 ? std::string("cannot be written: ") + std::strerror(errno)
                         : std::string("cannot be written: it is read-only or not a file");
    return false;
  }
  struct Forget {
    const std::string& temp;
    ~Forget() { ForgetOnInterruption(temp); }
  } forget{replacement.temp};
  bool written;
  if (format.kind == OutputKind::kPng) {
    written = WriteGrayPng(out, grays.data(), previewWidth, previewHeight);
    if (!written) {
      // The stream may be whole as far as it went: throw the temporary file away here.
      std::fclose(out);
      std::remove(replacement.temp.c_str());
      *reason = "cannot be written: the PNG could not be made";
      return false;
    }
  } else {
    written = WriteBytes(out, file);
  }
  const int error = written ? 0 : errno;
  if (folderLater) {
    // Flushed and renamed into place; its folder is flushed with the others' (SyncFolders).
    bool done = written && std::fflush(out) == 0 && std::ferror(out) == 0 &&
                ::fchmod(fileno(out), static_cast<mode_t>(replacement.mode)) == 0 && ::fdatasync(fileno(out)) == 0;
    const int doneError = done ? 0 : errno;
    done = std::fclose(out) == 0 && done;
    done = done && ::rename(replacement.temp.c_str(), replacement.target.c_str()) == 0;
    if (!done) {
      const int e = error != 0 ? error : doneError != 0 ? doneError : errno != 0 ? errno : EIO;
      ::unlink(replacement.temp.c_str());
      *reason = std::string("cannot be written: ") + std::strerror(e);
      return false;
    }
    return true;
  }
  // A short write leaves the stream failed, so the replacement is thrown away.
  if (!FsFinishReplacement(out, replacement)) {
    *reason = std::string("cannot be written: ") + std::strerror(error != 0 ? error : errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

void SyncFolders(const std::vector<std::string>& targets) {
  std::set<std::string> folders;
  for (const std::string& target : targets) folders.insert(FolderOf(target));
  for (const std::string& folder : folders) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
}

