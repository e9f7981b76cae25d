#include "show/slideshow.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "picture/picture_loader.h"
#include "show/show_kind.h"

namespace {

namespace fs = std::filesystem;

// The BMP file header and the info header the player reads.
constexpr size_t kBmpHeaders = 14 + 40;

// The player reads a file by its name alone: an MGB is one whose name says so.
bool IsMgbName(const std::string& path) { return std::strcmp(PlayedKindOf(path.c_str())->name, "MGB") == 0; }

// The first bytes of a file ("" when it cannot be read).
std::string Head(const std::string& path, size_t n) {
  std::string bytes(n, '\0');
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return "";
  bytes.resize(std::fread(bytes.data(), 1, n, in));
  std::fclose(in);
  return bytes;
}

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

bool IsBmpStart(const std::string& head) {
  if (head.size() < 18 || head.compare(0, 2, "BM") != 0) return false;
  const uint32_t infoSize = Le32(head, 14);
  return infoSize == 12 || infoSize == 16 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
         infoSize == 108 || infoSize == 124;
}

// What a file that is not a BMP the player reads is, by its first bytes or its name.
std::string KindOf(const std::string& path, const std::string& head) {
  const PictureKind* kind = KindByBytes(reinterpret_cast<const uint8_t*>(head.data()), head.size());
  if (kind != nullptr && kind->use == PictureUse::kConverted) {
    const bool vowel = std::strchr("AEIOU", kind->name[0]) != nullptr;  // "an AVIF picture"
    return std::string(vowel ? "an " : "a ") + kind->name + " picture";
  }
  const std::string name = fs::path(path).filename().string();
  const size_t dot = name.rfind('.');
  std::string ending = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ending.empty() ? "not a BMP" : "a " + ending + " file that is no BMP the player reads";
}

// Why a BMP is not one the player reads right as it is; "" when it is.
std::string BmpProblem(const std::string& head, uintmax_t fileSize) {
  if (head.size() < kBmpHeaders) return "a BMP cut short";
  const uint32_t infoSize = Le32(head, 14);
  if (infoSize != 40) return "a BMP with a " + std::to_string(infoSize) + "-byte header";
  const uint16_t bits = Le16(head, 28);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return "a " + std::to_string(bits) + "-bit BMP";
  if (Le32(head, 30) != 0) return "a compressed BMP";
  const int32_t width = static_cast<int32_t>(Le32(head, 18));
  const int32_t height = static_cast<int32_t>(Le32(head, 22));
  if (height < 0) return "a top-down BMP";
  if (width <= 0 || height == 0) return "a BMP of no size";
  if (width > 32767 || height > 32767) return "a BMP over 32767 pixels a side";
  const uint32_t colorsUsed = Le32(head, 46);
  const uint64_t entries = colorsUsed != 0 ? colorsUsed : bits == 24 ? 0 : uint64_t{1} << bits;
  const uint64_t rows = kBmpHeaders + 4 * entries;
  if (Le32(head, 10) != rows) return "a BMP whose rows do not follow its palette";
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (fileSize < rows + stride * static_cast<uint64_t>(height)) return "a BMP cut short";
  return "";
}

}  // namespace

bool WholeNumber(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return *value >= min && *value <= max;
}

bool ParseSlideshowDelay(const std::string& text, uint32_t* delay, std::string* error) {
  int64_t n = 0;
  if (!WholeNumber(text, kDelayStep, kMostDelay, &n) || n % kDelayStep != 0) {
    *error = "--delay takes milliseconds from " + std::to_string(kDelayStep) + " to " + std::to_string(kMostDelay) +
             " in steps of " + std::to_string(kDelayStep) + ", not " + text;
    return false;
  }
  *delay = static_cast<uint32_t>(n);
  return true;
}

bool ParseSlideshowFit(const std::string& text, std::string* fit, std::string* error) {
  const size_t x = text.find_first_of("xX");
  int64_t w = 0, h = 0;
  if (x == std::string::npos || !WholeNumber(text.substr(0, x), 1, 65535, &w) ||
      !WholeNumber(text.substr(x + 1), 1, 65535, &h)) {
    *error = "--fit takes WxH, two whole numbers from 1 to 65535 (640x240 is one screen), not " + text;
    return false;
  }
  *fit = text;
  return true;
}

// A picture by the name endings of the table of picture kinds, or by the first bytes of a kind
// only the converter reads, or of a BMP.
bool IsPictureFile(const std::string& path) {
  // By the picture kinds' name endings, with more of a name before the ending.
  const std::string name = fs::path(path).filename().string();
  if (name.size() > 1 && KindByName(name.c_str() + 1) != nullptr) return true;
  const std::string head = Head(path, kSizeHeadBytes);
  const PictureKind* kind = KindByBytes(reinterpret_cast<const uint8_t*>(head.data()), head.size());
  return kind != nullptr && (kind->use == PictureUse::kConverted || (std::string(kind->name) == "BMP" && IsBmpStart(head)));
}

bool PlayerReadsAsItIs(const std::string& path, std::string* what) {
  if (IsMgbName(path)) return true;
  const std::string head = Head(path, kBmpHeaders);
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  *what = head.compare(0, 2, "BM") == 0 ? BmpProblem(head, ec ? 0 : size) : KindOf(path, head);
  return what->empty();
}

bool MakeSlideshow(const std::vector<std::string>& pictures, const SlideshowSettings& settings,
                   const std::string& folder, std::string* reason, std::vector<std::string>* made) {
  made->clear();
  if (pictures.size() > kMostSlides) {
    *reason = std::to_string(pictures.size()) + " pictures: a slideshow shows at most " + std::to_string(kMostSlides);
    return false;
  }
  const std::string next = settings.delay == 0 ? "-k" : "-" + std::to_string(settings.delay / kDelayStep);
  std::string script;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string& picture = pictures[i];
    std::string what;
    const bool asItIs = PlayerReadsAsItIs(picture, &what);
    char name[32];
    std::snprintf(name, sizeof name, "P%05zu.%s", i + 1, asItIs && !IsMgbName(picture) ? "BMP" : "MGB");
    made->push_back((fs::path(folder) / name).string());
    const std::string& file = made->back();
    if (asItIs) {
      std::error_code ec;
      fs::copy_file(picture, file, ec);
      if (ec) {
        *reason = picture + ": cannot copy it into " + folder + ": " + ec.message();
        return false;
      }
    } else {
      std::vector<std::string> args = {picture, file};
      if (!settings.fit.empty()) args.insert(args.end(), {"--fit", settings.fit});
      std::string error = "there is no converter";
      const int status = settings.convert ? settings.convert(args, &error) : -1;
      if (status != 0) {
        *reason = picture + ": " + what + ", which the player does not read as it is, and " +
                  (status < 0 ? error : "the converter could not convert it (it says why above)");
        return false;
      }
    }
    script += "-c 0\r\n" + std::string(name) + " xc yc\r\n" + next + "\r\n";
  }
  std::ofstream out(fs::path(folder) / kSlideshowScript, std::ios::binary);
  out << script;
  out.close();
  if (!out) {
    *reason = "cannot write the slideshow's script into " + folder;
    return false;
  }
  return true;
}
