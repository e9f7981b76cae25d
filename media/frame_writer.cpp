#include "media/frame_writer.h"

#include <algorithm>

#include "media/png_writer.h"
#include "platform/host/screen.h"

namespace {

constexpr size_t kMostFramesWaiting = 64;  // 4 MB of screens at most
constexpr unsigned kMostWorkers = 8;

}  // namespace

FrameWriter::FrameWriter() {
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned workers = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostWorkers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

FrameWriter::~FrameWriter() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void FrameWriter::Write(const std::string& path, const uint8_t* screen) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMostFramesWaiting; });
  queue_.push_back({path, std::vector<uint8_t>(screen, screen + kScreenBytes)});
  lock.unlock();
  changed_.notify_all();
}

bool FrameWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  return !failed_;
}

void FrameWriter::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Frame frame = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    changed_.notify_all();
    const bool written = WriteScreenPng(frame.path, frame.screen.data());
    lock.lock();
    --busy_;
    if (!written) failed_ = true;
    changed_.notify_all();
  }
}
