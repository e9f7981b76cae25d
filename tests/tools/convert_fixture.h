// Shared set-up of the converter's tests: a temporary folder, the converter run in this process
// or as its own program, and the player's loader reading what it wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"
#include "verbs/convert/convert.h"
#include "generators/picture_writer.h"

// What the player's LoadPicture made of a file: its status and the stored bytes of each row
// (the whole g x 256 bytes).
struct PlayerLoad {
  int32_t status = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::vector<std::vector<uint8_t>> rows;
};
// Loads folder/name (an ASCII 8.3 name) as the player does, into a fresh frame store.
PlayerLoad LoadWithPlayer(const std::string& folder, const std::string& name);

// The bytes of a row of levels as the frame store packs them, `bytes` of them.
std::vector<uint8_t> PackedPrefix(const GrayPicture& picture, int32_t row, size_t bytes);

class ConvertTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return tree_.Path(name); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const { tree_.Write(name, bytes); }
  // Runs ConvertMain in this process; its status, and its messages in *messages.
  int Convert(const std::vector<std::string>& args, std::string* messages = nullptr) const;
  // The converter's own four-level picture of `in` under these options (as for OUT's kind).
  GrayPicture Levels(const std::string& in, const std::vector<std::string>& options,
                     const std::string& out = "OUT.MGB") const;
  // The names in the test folder.
  std::vector<std::string> Names(const std::string& folder = "") const;

  TempTree tree_;
};

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
