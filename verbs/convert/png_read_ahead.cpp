#include "verbs/convert/png_read_ahead.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

PngReadAhead::PngReadAhead(int fd, size_t blockBytes, size_t blocks)
    : fd_(fd), blockBytes_(std::max<size_t>(blockBytes, 1)), blocks_(std::max<size_t>(blocks, 2)) {
  // Room for the rest of a checksum that begins at a block's end.
  for (Block& b : blocks_) b.bytes.reset(new uint8_t[blockBytes_ + 3]);
  worker_ = std::thread([this] { Work(); });
}

PngReadAhead::~PngReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

PngReadAhead::Result PngReadAhead::Read(void* to, size_t length) {
  auto* out = static_cast<uint8_t*>(to);
  while (length > 0) {
    if (ended_ != Result::kRead) return ended_;
    Block& b = blocks_[taking_];
    if (!holding_) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return b.full; });
      holding_ = true;
      at_ = 0;
    }
    if (at_ == b.handable && b.after != Result::kRead) {
      ended_ = b.after;
      return ended_;
    }
    const size_t n = std::min(length, b.handable - at_);
    std::memcpy(out, b.bytes.get() + at_, n);
    out += n;
    length -= n;
    at_ += n;
    if (at_ == b.handable && b.after == Result::kRead) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        b.full = false;
      }
      changed_.notify_all();
      holding_ = false;
      taking_ = (taking_ + 1) % blocks_.size();
    }
  }
  return Result::kRead;
}

void PngReadAhead::Work() {
  for (size_t filling = 0;; filling = (filling + 1) % blocks_.size()) {
    Block& b = blocks_[filling];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !b.full || stopping_; });
      if (stopping_) return;
    }
    b.size = 0;
    b.after = Result::kRead;
    checksumAt_ = 0;
    Fill(&b, blockBytes_);
    bool more = Follow(&b, 0);
    // A block holds a chunk's checksum whole: it goes on to the checksum's end.
    while (more && b.after == Result::kRead && phase_ == 3 && need_ < 4) {
      const size_t from = b.size;
      Fill(&b, b.size + static_cast<size_t>(need_));
      more = Follow(&b, from);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      b.full = true;
    }
    changed_.notify_all();
    if (!more || b.after != Result::kRead) return;
    // Started beside the decoder on its core, the reader would fill every block before the
    // decoder ran again: it gives way after each one.
    std::this_thread::yield();
  }
}

void PngReadAhead::Fill(Block* b, size_t upTo) {
  while (b->size < upTo) {
    const ssize_t got = ::pread(fd_, b->bytes.get() + b->size, upTo - b->size, static_cast<off_t>(offset_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error_ = errno;
      b->after = got < 0 ? Result::kFailed : Result::kEnded;
      return;
    }
    b->size += static_cast<size_t>(got);
    offset_ += static_cast<uint64_t>(got);
  }
}

bool PngReadAhead::Follow(Block* block, size_t from) {
  const uint8_t* bytes = block->bytes.get();
  const size_t n = block->size;
  block->handable = n;
  for (size_t i = from; i < n;) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(need_, n - i));
    const uint8_t* p = bytes + i;
    if (phase_ == 1 || phase_ == 3) {
      std::memcpy(field_ + (4 - need_), p, k);
    } else if (phase_ == 2) {
      crc_ = static_cast<uint32_t>(crc32(crc_, p, static_cast<uInt>(k)));
      if (typeSeen_ < 4) {
        const size_t t = std::min<size_t>(4 - typeSeen_, k);
        std::memcpy(type_ + typeSeen_, p, t);
        typeSeen_ += static_cast<uint32_t>(t);
      }
    }
    i += k;
    need_ -= k;
    if (need_ > 0) continue;
    switch (phase_) {
      case 0:  // the signature, which the decoder checks
        break;
      case 1:
        phase_ = 2;
        need_ = uint64_t{4} + Be32(field_);
        crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
        typeSeen_ = 0;
        continue;
      case 2:
        phase_ = 3;
        need_ = 4;
        checksumAt_ = i;
        continue;
      default:
        if (Be32(field_) != crc_) {
          block->handable = checksumAt_;
          block->after = Result::kChecksumWrong;
          return false;
        }
        if (std::memcmp(type_, "IEND", 4) == 0) {
          block->handable = i;
          block->after = Result::kEnded;
          return false;
        }
        break;
    }
    phase_ = 1;
    need_ = 4;
  }
  return true;
}
