/*
 * Builds a small show on temporary drives and runs the real flipshow program on it: the
 * constructor leaves a tree ready to play, tests add scripts and pictures, and Run points the
 * program at it.
 */
#include "tests/e2e/headless_show.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/show_builder.h"

HeadlessShow::HeadlessShow() {
  // The 10 marks this version as already seen, and the 0 starts the run on the first list line.
  tree.Write("drives/D/登録ｿﾌﾄ/FLIPSHOW.TMP", std::string("10\r\n0\r\n"));
  List({"A:\\SHOW.TXT"});
}

void HeadlessShow::List(const std::vector<std::string>& scripts) const {
  std::string text;
  for (const std::string& s : scripts) text += s + "\r\n";
  tree.Write("drives/D/DATA/FLIPSHOW/FLIPSHOW.TXT", text);
}

void HeadlessShow::Script(const std::string& name, const std::string& text) const {
  tree.Write("drives/A/" + name, text);
}

void HeadlessShow::Picture(const std::string& name, const GrayPicture& picture) const {
  tree.Write("drives/A/" + name, EncodeMgb(picture, MgbRows::kCoded));
}

BinaryResult HeadlessShow::Run(std::vector<std::string> args) const {
  args.insert(args.begin(), {"--root", tree.Path("drives")});
  return RunFlipshow(args);
}

void ExpectRefused(const std::vector<std::string>& args, const std::string& error) {
  const BinaryResult r = RunFlipshow(args);
  EXPECT_EQ(r.status, 2) << error;
  EXPECT_EQ(r.err, "flipshow: " + error + " (see flipshow --help)\n");
}

// Splits at \n only, so a CR LF line keeps its \r; a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// stoul stops at the first non-digit after the number and throws if the line starts with none.
uint32_t LineTime(const std::string& line) { return static_cast<uint32_t>(std::stoul(line)); }

GrayPicture Plain(int width, int height, uint8_t level) {
  GrayPicture p;
  p.width = width;
  p.height = height;
  p.levels.assign(static_cast<size_t>(width) * height, level);
  return p;
}

GrayPicture Pattern(int width, int height) {
  GrayPicture p = Plain(width, height, 0);
  for (int y = 0; y < height; ++y) {
    // Rows follow one another: at width 4, x 1, y 2 is index 9.
    for (int x = 0; x < width; ++x) p.levels[static_cast<size_t>(y) * width + x] = PatternLevel(x, y);
  }
  return p;
}
