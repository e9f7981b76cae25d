// `flipshow new DIR`: a drive tree that plays and checks clean at once.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "verbs/check/check_main.h"
#include "generators/picture_writer.h"

namespace {

namespace fs = std::filesystem;

// The example: the picture, a wait for Enter, then a scroll across it and back to the start.
const char kScript[] =
    "WELCOME.BMP\r\n"
    "-k\r\n"
    "WELCOME.BMP x:0\r\n"
    "-x:8,40 1\r\n"
    "-k\r\n";
const char kList[] = "A:\\SHOW\\SHOW.TXT\r\n";
const char kStateFolder[] = "登録ｿﾌﾄ";

// A 960 x 240 picture in the four grays: a frame, gray bands and diagonal stripes, so the
// scroll shows.
std::vector<uint8_t> WelcomePicture() {
  BmpPicture picture;
  picture.width = 960;
  picture.height = 240;
  picture.bitsPerPixel = 8;
  picture.palette = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      uint8_t level = static_cast<uint8_t>(x * 4 / picture.width);
      if (y >= 80 && y < 160) level = ((x + y) / 16) % 2 == 0 ? 3 : 0;
      if (x < 4 || y < 4 || x >= picture.width - 4 || y >= picture.height - 4) level = 3;
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = level;
    }
  }
  return EncodeBmp(picture);
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

const OptionSpec<std::string> kNewShowOptions[] = {
    {{"DIR", nullptr, nullptr, "", "the folder to make, which must not exist or be empty", kEveryRun},
     [](std::string* dir, const std::string& v, std::string* error) {
       if (!dir->empty()) {
         *error = "one folder only, not " + *dir + " and " + v;
         return false;
       }
       if (v.empty()) {
         *error = "an empty folder name";
         return false;
       }
       *dir = v;
       return true;
     }},
};

bool OneFolder(std::string* dir, std::string* error) {
  if (!dir->empty()) return true;
  *error = "give one folder to make";
  return false;
}

const VerbText& NewShowText() {
  static const VerbText text = {
      "flipshow new",
      "usage: flipshow new DIR\n"
      "Makes a drive tree for a new show in DIR (which must not exist, or be empty): A\\SHOW\\ with an\n"
      "example script and picture, the list file D\\DATA\\FLIPSHOW\\FLIPSHOW.TXT naming it, and the\n"
      "state folder D\\登録ｿﾌﾄ\\. Missing folders above DIR are made.\n",
      ""};
  return text;
}

}  // namespace

std::string NewShowUsage() { return VerbUsage(NewShowText(), NewShowOptionInfos()); }

std::vector<const OptionInfo*> NewShowOptionInfos() { return VerbOptionInfos<std::string>(kNewShowOptions); }

int NewShowMain(const std::vector<std::string>& args, FILE* out, FILE* err) {
  std::string named;
  const int answered = ReadCommandLine<std::string>(args, kNewShowOptions, NewShowText(), &named, out, err, OneFolder);
  if (answered != kRunTheVerb) return answered;
  const fs::path dir = fs::absolute(named).lexically_normal();
  std::error_code ec;
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
    std::fprintf(err, "flipshow new: %s exists and is not empty\n", named.c_str());
    return 1;
  }
  // Made beside the target and renamed into place, so a failure leaves nothing half made.
  const fs::path parent = dir.has_filename() ? dir.parent_path() : dir.parent_path().parent_path();
  // Missing folders above it are made first, as mkdir -p makes them.
  if (fs::create_directories(parent, ec); ec) {
    std::fprintf(err, "flipshow new: cannot make the folder %s: %s\n", parent.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::string pattern = (parent / ".flipshow-new-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(err, "flipshow new: cannot make a folder in %s\n", parent.string().c_str());
    return 1;
  }
  const fs::path temp = pattern;
  const std::vector<uint8_t> picture = WelcomePicture();
  bool ok = fs::create_directories(temp / "A" / "SHOW", ec) && !ec &&
            fs::create_directories(temp / "D" / "DATA" / "FLIPSHOW", ec) && !ec &&
            fs::create_directories(temp / "D" / kStateFolder, ec) && !ec &&
            WriteFile(temp / "A" / "SHOW" / "SHOW.TXT", kScript) &&
            WritePictureFile((temp / "A" / "SHOW" / "WELCOME.BMP").string(), picture) &&
            WriteFile(temp / "D" / "DATA" / "FLIPSHOW" / "FLIPSHOW.TXT", kList);
  if (ok) {
    fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
    fs::rename(temp, dir, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove_all(temp, ec);
    std::fprintf(err, "flipshow new: cannot make %s\n", named.c_str());
    return 1;
  }
  std::fprintf(out,
               "made a show in %s: A\\SHOW\\SHOW.TXT plays WELCOME.BMP\n"
               "play it:  flipshow --root %s\ncheck it: flipshow check --root %s\n",
               named.c_str(), named.c_str(), named.c_str());
  return 0;
}
