// Frames written as PNG files beside the run: the player's thread hands each screen over and
// goes on, while worker threads compress and write them, so a run that keeps every frame takes
// little longer than one that keeps none.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FrameWriter {
 public:
  FrameWriter();
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Writes screen memory (copied now) to `path`; waits while many frames are still to write.
  void Write(const std::string& path, const uint8_t* screen);
  // Waits until every frame handed over is written; false when any could not be.
  bool Finish();

 private:
  struct Frame {
    std::string path;
    std::vector<uint8_t> screen;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  int busy_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::vector<std::thread> workers_;
};
