// Writing what the converter made: the player's BMP (1, 4 or 8 bits a pixel, a palette of the
// four grays, bottom row first) and MGB (plain or run-length coded) files, and PNG previews of
// what the player shows once it has loaded such a file. Every file is written beside its
// target and renamed over it when complete, so a failure leaves no part of a file behind.
#pragma once
#include <string>
#include <vector>

#include "tools/convert/player_files.h"
#include "tools/picture_writer.h"

enum class OutputKind { kBmp, kMgb, kPng };

struct OutputFormat {
  OutputKind kind = OutputKind::kMgb;
  int bits = 4;                            // BMP: 1, 4 or 8 bits a pixel
  bool coded = false;                      // MGB: run-length coded rows
  OutputKind via = OutputKind::kMgb;       // PNG: the file the preview is loaded from
  // The kind of file the player reads for this output (a preview's `via`).
  OutputKind PlayerKind() const { return kind == OutputKind::kPng ? via : kind; }
  // Only white and black: a 1-bit BMP holds no more.
  bool TwoLevels() const { return PlayerKind() == OutputKind::kBmp && bits == 1; }
};

// The extension of a kind, upper case with its dot.
const char* KindExtension(OutputKind kind);
// The kind an extension names (".bmp", ".MGB", ".png"); false for any other.
bool KindOfName(const std::string& path, OutputKind* kind);

// The largest picture the player's file of this format can describe; false with a reason.
bool SizeFits(const OutputFormat& format, PictureSize size, std::string* reason);

// The bytes of the file the player reads: a BMP or an MGB.
std::vector<uint8_t> EncodePlayerFile(const GrayPicture& picture, const OutputFormat& format);

// What is worth knowing before the file is played: rows or columns the player leaves out, and
// a name that a script on the device cannot give. One line each.
std::vector<std::string> OutputWarnings(const std::string& path, const OutputFormat& format, PictureSize size,
                                        const PlayerFiles& player);

// Writes the file at host path `path`; false with a one-line reason. The file is flushed to
// disk and renamed over its target, and its folder flushed; with `folderLater` the folder is
// left for SyncFolders, which flushes it once for all the files written into it.
bool WriteOutput(const std::string& path, const OutputFormat& format, const GrayPicture& picture,
                 PlayerFiles* player, std::string* reason, bool folderLater = false);

// Flushes each folder the targets are in, once: the renames reach the disk with them.
void SyncFolders(const std::vector<std::string>& targets);
