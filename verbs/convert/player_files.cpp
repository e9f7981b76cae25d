#include "verbs/convert/player_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "platform/dos/drives.h"
#include <cerrno>

namespace {

constexpr char kDrive = 'A';

}  // namespace

PlayerFiles::PlayerFiles() {
  if (GrayMap == nullptr) ownsFrameStore_ = AllocateFrameStore() == 0;
}

PlayerFiles::~PlayerFiles() {
  if (ownsFrameStore_) FreeFrameStore();
  if (!folder_.empty()) {
    DosClearDrives();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

int32_t PlayerFiles::Load(const std::string& name, const std::vector<uint8_t>& bytes, std::string* reason) {
  if (bandRows == 0) {
    *reason = "no memory for the player's frame store";
    return 2;
  }
  if (folder_.empty()) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "flipshow-convert-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr) {
      *reason = std::string("cannot make a folder for the player's loader: ") + std::strerror(errno);
      return 2;
    }
    folder_ = pattern;
    DosClearDrives();
    DosMapDrive(kDrive, folder_);
  }
  const std::string hostPath = folder_ + "/" + name;
  if (!WritePictureFile(hostPath, bytes)) {
    *reason = "cannot write " + hostPath + " for the player's loader";
    return 2;
  }
  // Rows a file leaves out come out white.
  for (uint8_t* band : bandPtr) std::memset(band, 0, static_cast<size_t>(bandRows) * kGroupBytes);
  const int32_t status = LoadPicture((std::string(1, kDrive) + ":\\" + name).c_str());
  std::remove(hostPath.c_str());
  return status;
}

GrayPicture PlayerFiles::Stored(int32_t columnStep) const {
  const int16_t groups = GroupCount(pictureWidth);
  GrayPicture picture;
  picture.width = pictureWidth / columnStep * columnStep;
  picture.height = pictureHeight;
  picture.levels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int16_t r = 0; r < pictureHeight; ++r) {
    const uint8_t* row = PictureRow(r, groups);
    uint8_t* out = picture.levels.data() + static_cast<size_t>(r) * picture.width;
    for (int32_t x = 0; x < picture.width; ++x) out[x] = (row[x >> 2] >> ((x & 3) * 2)) & 3;
  }
  return picture;
}

PictureSize PlayerFiles::Keeps(PictureSize size, int32_t columnStep) const {
  const int32_t stored = std::min<int32_t>(size.width, kMaxPictureWidth);
  const int16_t groups = GroupCount(static_cast<int16_t>(stored));
  return {stored / columnStep * columnStep, std::min<int32_t>(size.height, RowCapacity(groups))};
}
