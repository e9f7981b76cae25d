// Reads gray PNGs written by flipshow (screens, previews) back into gray levels 0..3, one byte
// a pixel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// False when the file is not an 8-bit gray PNG of the four screen grays.
bool ReadGrayPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* levels);
// False when the file is not a 640 x 240 gray PNG of the four screen grays.
bool ReadScreenPng(const std::string& path, std::vector<uint8_t>* levels);
// Gray level of pixel x of line y in screen memory bytes.
inline uint8_t ScreenLevel(const uint8_t* screen, int x, int y) { return (screen[y * 256 + x / 4] >> ((x % 4) * 2)) & 3; }

struct FrameFile {
  uint32_t time;  // virtual ms from the file name
  int sequence;
  std::string path;
};
// The frames of a --frames folder in order.
std::vector<FrameFile> ListFrames(const std::string& folder);
