// A PNG file read ahead of its decoder on a thread of its own, each chunk's checksum (CRC-32 of
// its type and data) checked there as the bytes come in, so that the decoder's thread does
// nothing but decode. The decoder takes the bytes in order through Read(); it never gets the
// checksum of a chunk whose checksum is wrong, nor anything after it. Reading stops after the
// IEND chunk. What is held is a few blocks, whatever the file's size.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PngReadAhead {
 public:
  enum class Result { kRead, kEnded, kChecksumWrong, kFailed };

  // Reads the file open as `fd` from its first byte (it reads at offsets of its own, leaving the
  // file's position as it is); `blockBytes` at a time, at most `blocks` blocks ahead.
  explicit PngReadAhead(int fd, size_t blockBytes = size_t{256} << 10, size_t blocks = 8);
  ~PngReadAhead();
  PngReadAhead(const PngReadAhead&) = delete;
  PngReadAhead& operator=(const PngReadAhead&) = delete;

  // The next `length` bytes into `to`: kRead when they were all there; otherwise why not (the
  // file ended, the next bytes are the checksum of a chunk whose checksum is wrong, or the file
  // could not be read), and so for every call after.
  Result Read(void* to, size_t length);
  // What ended the reading, once a Read gave other than kRead; and the errno of a failed read.
  Result Ended() const { return ended_; }
  int Error() const { return error_; }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;  // left unset: the reader's thread is the first to touch them
    size_t size = 0;               // the bytes read into it
    size_t handable = 0;           // the bytes of them the decoder may have
    Result after = Result::kRead;  // what follows them, when not the next block
    bool full = false;             // filled, not yet emptied by the decoder
  };
  void Work();
  // Reads the file's next bytes into `block` until it holds `upTo`, the file ends or it fails.
  void Fill(Block* block, size_t upTo);
  // Follows the chunks through the bytes of `block` from `from` on: their checksums, and where
  // the bytes stop being handed on (at the checksum of a chunk whose checksum is wrong, after
  // IEND). False when they stop there.
  bool Follow(Block* block, size_t from);

  int fd_;
  size_t blockBytes_;
  std::vector<Block> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int error_ = 0;
  // The decoder's side.
  size_t taking_ = 0;  // the block it takes from
  size_t at_ = 0;      // its next byte there
  bool holding_ = false;
  Result ended_ = Result::kRead;
  // The reader's side: where it is in the chunk it follows.
  uint64_t offset_ = 0;   // the file's next byte
  int phase_ = 0;         // 0 signature, 1 length, 2 type and data, 3 checksum
  uint64_t need_ = 8;     // the bytes left of this phase
  uint8_t field_[4] = {};  // the length or the checksum as it comes
  uint8_t type_[4] = {};
  uint32_t typeSeen_ = 0;  // the bytes of the type come so far
  uint32_t crc_ = 0;       // of the type and the data so far
  size_t checksumAt_ = 0;  // where the checksum being read begins in the block
  std::thread worker_;
};
