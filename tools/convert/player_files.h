// The player's own loader, run on picture files the converter is given or makes: a private
// folder as drive A: and the frame store, so that what a conversion reports is what the
// player holds after loading the file.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/picture_writer.h"

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

class PlayerFiles {
 public:
  PlayerFiles();  // takes the frame store (allocating it when nobody has)
  ~PlayerFiles();
  PlayerFiles(const PlayerFiles&) = delete;
  PlayerFiles& operator=(const PlayerFiles&) = delete;

  // The player's loader and frame store are one for the process: a thread holds this from
  // its Load until it has read the picture back with Stored.
  std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(mutex_); }

  // Loads `bytes` as the player loads a file of this name (8.3, ASCII; ".MGB" or not decides
  // the format, as in the player). LoadPicture's status; 2 with *reason when the file could
  // not be put where the player can open it.
  int32_t Load(const std::string& name, const std::vector<uint8_t>& bytes, std::string* reason);
  // The picture the last successful Load left in the frame store, as gray levels: its rows,
  // and the columns of whole groups of `columnStep` pixels (4; 8 for a 1-bit BMP), the part
  // of each row the loader converts.
  GrayPicture Stored(int32_t columnStep) const;

  // The columns and rows of a picture of this size that the player keeps: at most 4096
  // columns, the rows the frame store holds at that width, and only whole groups of
  // `columnStep` pixels (4; 8 for a 1-bit BMP).
  PictureSize Keeps(PictureSize size, int32_t columnStep) const;

 private:
  std::mutex mutex_;
  bool ownsFrameStore_ = false;
  std::string folder_;  // the private drive folder, made on the first Load
};
