/*
 * Runs the converter inside the test process and reads its output back with the player's own
 * loader. That loader works on globals (frame store, drive map, picture size), which
 * LoadWithPlayer sets up and clears again within one call. Levels stops before a file is encoded,
 * giving tests the levels to hold against the loaded rows.
 */
#include "tests/tools/convert_fixture.h"

#include <cstdio>
#include <filesystem>

#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "platform/dos/drives.h"

PlayerLoad LoadWithPlayer(const std::string& folder, const std::string& name) {
  PlayerLoad load;
  EXPECT_EQ(AllocateFrameStore(), 0);
  DosClearDrives();
  DosMapDrive('A', folder);
  load.status = LoadPicture(("A:\\" + name).c_str());
  load.width = pictureWidth;
  load.height = pictureHeight;
  const int16_t groups = GroupCount(pictureWidth);
  // Rows are copied because the frame store is freed below; after a failed load none are taken.
  for (int16_t r = 0; load.status == 0 && r < pictureHeight; ++r) {
    const uint8_t* row = PictureRow(r, groups);
    load.rows.emplace_back(row, row + groups * kGroupBytes);
  }
  FreeFrameStore();
  DosClearDrives();
  pictureWidth = 0;
  pictureHeight = 0;
  return load;
}

std::vector<uint8_t> PackedPrefix(const GrayPicture& picture, int32_t row, size_t bytes) {
  std::vector<uint8_t> packed = PackGrayRow(picture.levels.data() + static_cast<size_t>(row) * picture.width, picture.width);
  // Cuts off bytes past the wanted length, or adds zeros if the packed row is shorter.
  packed.resize(bytes);
  return packed;
}

int ConvertTest::Convert(const std::vector<std::string>& args, std::string* messages) const {
  FILE* err = std::tmpfile();
  const int status = ConvertMain(args, err);
  std::rewind(err);
  std::string text;
  for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
  std::fclose(err);
  if (messages != nullptr) *messages = text;
  return status;
}

GrayPicture ConvertTest::Levels(const std::string& in, const std::vector<std::string>& options,
                                const std::string& out) const {
  std::vector<std::string> args = options;
  args.push_back(in);
  args.push_back(out);
  ConvertCommand command;
  std::string error;
  EXPECT_TRUE(ParseConvertArgs(args, &command, &error)) << error;
  OutputFormat format = command.settings.format;
  // The kind comes from `out`, whose name is only parsed here; Levels does not write that file.
  EXPECT_TRUE(KindOfName(out, &format.kind));
  PlayerFiles player;
  GrayPicture picture;
  std::vector<std::string> notes;
  EXPECT_TRUE(MakeLevels(in, command.settings, format, &player, &picture, &notes, &error)) << error;
  return picture;
}

std::vector<std::string> ConvertTest::Names(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree_.Path(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end still counts, and a final line end adds no empty line: "a\nb"
    // and "a\nb\n" both give two.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
