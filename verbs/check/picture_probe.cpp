#include "verbs/check/picture_probe.h"

#include <cstring>

#include "picture/frame_store.h"
#include "picture/picture_loader.h"
#include "platform/byte_order.h"
#include "platform/dos/stream.h"
#include "platform/host_fs.h"

namespace {

// The headers both formats begin with: BMP file and info header, or the MGB header.
constexpr int kBmpHeaderBytes = 54;
constexpr int kInfoHeaderBytes = 40;
constexpr int kMgbHeaderBytes = 12;
constexpr int kPaletteEntryBytes = 4;
constexpr int32_t kMaxPaletteEntries = 256;

struct Header {
  uint8_t bytes[kBmpHeaderBytes] = {};
  size_t got = 0;
  uint64_t fileSize = 0;
};

bool ReadHeader(const std::string& dosPath, const std::string& hostPath, Header* header) {
  DosFile* f = DosOpen(dosPath.c_str(), "rb");
  if (f == nullptr) return false;
  header->got = DosRead(header->bytes, 1, sizeof header->bytes, f);
  DosClose(f);
  FsInfo info;
  if (FsStat(hostPath, &info)) header->fileSize = info.size;
  return true;
}

std::string StartBytes(const Header& h) {
  std::string out;
  for (size_t i = 0; i < 2 && i < h.got; ++i) {
    const unsigned char c = h.bytes[i];
    if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out.empty() ? "nothing" : "\"" + out + "\"";
}

// The palette entries the loader reads and where it then reads the rows from.
int32_t RowsReadFrom(uint16_t bitCount, uint32_t colorsUsed) {
  int32_t entries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  if (colorsUsed != 0) {
    entries = static_cast<int16_t>(colorsUsed & 0xFFFF);
    if (entries > kMaxPaletteEntries) entries = kMaxPaletteEntries;
  }
  if (entries < 0) entries = 0;
  int64_t from = kBmpHeaderBytes + static_cast<int64_t>(entries) * kPaletteEntryBytes;
  if (colorsUsed > kMaxPaletteEntries) from += (static_cast<int64_t>(colorsUsed) - kMaxPaletteEntries) * kPaletteEntryBytes;
  return from > INT32_MAX ? INT32_MAX : static_cast<int32_t>(from);
}

// A file that failed to load because it holds another kind of picture than the one its name
// makes the player read: the kind, as the table of picture kinds tells it by the first bytes.
bool DescribeOtherKind(const std::string& shown, const std::string& dosPath, const Header& h, const std::string& convert,
                       std::vector<Finding>* out) {
  const PictureKind* held = KindByBytes(h.bytes, h.got);
  const PictureKind* played = PlayedKindOf(dosPath.c_str());
  if (held == nullptr || held == played) return false;
  if (held->use == PictureUse::kConverted) {
    out->push_back({Reason::kPictureKindNotPlayed, {shown, held->name, convert}});
  } else {
    // The player reads the kind as it is, under a name of its own.
    out->push_back({Reason::kPictureKindMisnamed, {shown, held->name, played->name, held->endings[0]}});
  }
  return true;
}

void DescribeMgbFailure(const std::string& shown, const Header& h, int32_t position, const std::string& convert,
                        std::vector<Finding>* out) {
  if (h.got < static_cast<size_t>(kMgbHeaderBytes)) {
    out->push_back({Reason::kPictureCutShort, {shown, std::to_string(h.fileSize), convert}});
    return;
  }
  const uint32_t type = h.bytes[0];
  const uint32_t width = ReadLe16(h.bytes + 4);
  const uint32_t height = ReadLe16(h.bytes + 8);
  if (type > 1) {
    out->push_back({Reason::kMgbHeader, {shown, "type", std::to_string(type), "0 plain or 1 coded", convert}});
  } else if (width == 0 || height == 0) {
    out->push_back({Reason::kMgbHeader,
                    {shown, width == 0 ? "width" : "height", "0", "1 to 65535 from bytes 4 and 8", convert}});
  } else if (width < 4 && (type == 0 || (h.got >= static_cast<size_t>(kMgbHeaderBytes) + 2 && position <= kMgbHeaderBytes + 2 &&
                                          ReadLe16(h.bytes + kMgbHeaderBytes) == 0))) {
    // A row stored plain holds width / 4 bytes for the player, none at all below 4 pixels.
    out->push_back({Reason::kMgbHeader,
                    {shown, "width", std::to_string(width), "rows stored plain only from 4 pixels wide", convert}});
  } else if (static_cast<uint64_t>(position) >= h.fileSize) {
    out->push_back({Reason::kPictureCutShort, {shown, std::to_string(h.fileSize), convert}});
  } else {
    out->push_back({Reason::kMgbRowBroken, {shown, std::to_string(position), convert}});
  }
}

void DescribeBmpFailure(const std::string& shown, const Header& h, const std::string& convert,
                        std::vector<Finding>* out) {
  if (h.got >= 2 && ReadLe16(h.bytes) != 0x4D42) {
    out->push_back({Reason::kPictureNotBmp, {shown, StartBytes(h), convert}});
    return;
  }
  if (h.got < static_cast<size_t>(kBmpHeaderBytes)) {
    out->push_back({Reason::kPictureCutShort, {shown, std::to_string(h.fileSize), convert}});
    return;
  }
  const uint8_t* info = h.bytes + 14;
  const int32_t width32 = static_cast<int32_t>(ReadLe32(info + 4));
  const int32_t height32 = static_cast<int32_t>(ReadLe32(info + 8));
  const uint16_t bitCount = ReadLe16(info + 14);
  const uint32_t compression = ReadLe32(info + 16);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
    out->push_back({Reason::kBmpBitCount, {shown, std::to_string(bitCount), convert}});
    return;
  }
  const auto size = [&](const char* what, int32_t value) {
    const int16_t low = static_cast<int16_t>(value & 0xFFFF);
    if (low > 0) return false;
    if (value < 0 && std::strcmp(what, "height") == 0) {
      out->push_back({Reason::kBmpTopDown, {shown, convert}});
    } else if (value == 0) {
      out->push_back({Reason::kBmpNoPixels, {shown, what, convert}});
    } else {
      out->push_back({Reason::kBmpWidthRange, {shown, what, std::to_string(value), convert}});
    }
    return true;
  };
  if (size("height", height32) || size("width", width32)) return;
  if (compression == 1 || compression == 2) {
    out->push_back({Reason::kBmpRle, {shown, compression == 1 ? "RLE8" : "RLE4", convert}});
    return;
  }
  out->push_back({Reason::kPictureCutShort, {shown, std::to_string(h.fileSize), convert}});
}

void DescribeLoaded(const std::string& shown, const std::string& dosPath, const Header& h,
                    const PictureOutcome& outcome, const std::string& convert, std::vector<Finding>* out) {
  int64_t width = 0, height = 0;
  if (IsMgbName(dosPath)) {
    if (h.got < static_cast<size_t>(kMgbHeaderBytes)) return;
    width = ReadLe16(h.bytes + 4);
    height = ReadLe16(h.bytes + 8);
  } else {
    if (h.got < static_cast<size_t>(kBmpHeaderBytes)) return;
    const uint8_t* info = h.bytes + 14;
    const uint32_t infoSize = ReadLe32(info);
    const int32_t width32 = static_cast<int32_t>(ReadLe32(info + 4));
    const int32_t height32 = static_cast<int32_t>(ReadLe32(info + 8));
    const uint16_t bitCount = ReadLe16(info + 14);
    const uint32_t compression = ReadLe32(info + 16);
    const uint32_t colorsUsed = ReadLe32(info + 32);
    const uint32_t offBits = ReadLe32(h.bytes + 10);
    if (infoSize != kInfoHeaderBytes) out->push_back({Reason::kBmpHeaderSize, {shown, std::to_string(infoSize), convert}});
    if (compression != 0) out->push_back({Reason::kBmpCompression, {shown, std::to_string(compression), convert}});
    const int32_t from = RowsReadFrom(bitCount, colorsUsed);
    if (infoSize == kInfoHeaderBytes && offBits != static_cast<uint32_t>(from)) {
      out->push_back({Reason::kBmpOffset, {shown, std::to_string(offBits), std::to_string(from), convert}});
    }
    for (const auto& [what, value] : {std::pair<const char*, int32_t>{"width", width32}, {"height", height32}}) {
      const int16_t low = static_cast<int16_t>(value & 0xFFFF);
      if (value != low) {
        out->push_back({Reason::kPictureWrapped, {shown, what, std::to_string(value), std::to_string(low), convert}});
      }
    }
    width = static_cast<int16_t>(width32 & 0xFFFF);
    height = static_cast<int16_t>(height32 & 0xFFFF);
  }
  if (outcome.keptWidth < width) {
    out->push_back({Reason::kPictureCut, {shown, std::to_string(outcome.keptWidth), std::to_string(width), "columns (the left ones)"}});
  }
  if (outcome.keptHeight < height) {
    out->push_back({Reason::kPictureCut, {shown, std::to_string(outcome.keptHeight), std::to_string(height), "rows (the top ones)"}});
  }
}

}  // namespace

bool IsMgbName(const std::string& dosPath) { return std::strcmp(PlayedKindOf(dosPath.c_str())->name, "MGB") == 0; }

namespace {

std::string& AdviceProgram() {
  static std::string program = "flipshow";
  return program;
}

std::string& TemporaryFolder() {
  static std::string folder;
  return folder;
}

// A word for a POSIX shell: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./+,:@%") ==
                           std::string::npos) {
    return word;
  }
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

void SetAdviceProgram(const std::string& program) {
  if (!program.empty()) AdviceProgram() = program;
}

void SetAdviceTemporaryFolder(const std::string& folder) {
  TemporaryFolder() = folder;
  while (TemporaryFolder().size() > 1 && TemporaryFolder().back() == '/') TemporaryFolder().pop_back();
}

std::string ConvertAdvice(const std::string& hostPath, const std::string& shown) {
  // The new file is the old name with a player's ending, never the input itself nor a file
  // already there.
  const size_t slash = hostPath.rfind('/') + 1;
  const size_t dot = hostPath.rfind('.');
  const std::string stem = dot == std::string::npos || dot < slash ? hostPath : hostPath.substr(0, dot);
  const bool lower = dot != std::string::npos && dot >= slash && dot + 1 < hostPath.size() &&
                     hostPath[dot + 1] >= 'a' && hostPath[dot + 1] <= 'z';
  std::string out;
  for (int n = 0; out.empty(); ++n) {
    for (const char* ending : {".BMP", ".MGB"}) {
      std::string candidate = stem + (n == 0 ? "" : "-" + std::to_string(n)) + ending;
      if (lower) {
        for (size_t i = candidate.size() - 4; i < candidate.size(); ++i) candidate[i] = static_cast<char>(candidate[i] | 0x20);
      }
      FsInfo info;
      if (!SameNameIgnoringCase(candidate, hostPath) && !FsStat(candidate, &info)) {
        out = candidate;
        break;
      }
    }
  }
  // A show unpacked for the run lives in a folder that is gone when it ends: the command names
  // the files as they lie in the show itself.
  const std::string& temporary = TemporaryFolder();
  const bool unpacked = !temporary.empty() && hostPath.compare(0, temporary.size() + 1, temporary + "/") == 0;
  const auto inShow = [&](const std::string& path) { return unpacked ? path.substr(temporary.size() + 1) : path; };
  std::string advice = AdviceProgram() + " convert " + ShellWord(inShow(hostPath)) + " " + ShellWord(inShow(out)) +
                       (unpacked ? " in the show's folder, unpacked" : "");
  // The script names the picture by `shown`: the new name keeps its folder part.
  const size_t shownSlash = shown.find_last_of("\\:");
  const std::string shownFolder = shownSlash == std::string::npos ? "" : shown.substr(0, shownSlash + 1);
  const std::string newName = shownFolder + out.substr(slash);
  return advice + ", then write " + newName + " for " + shown + " on this line";
}

std::vector<Finding> DescribePicture(const std::string& shown, const std::string& dosPath,
                                     const std::string& hostPath, const PictureOutcome& outcome) {
  std::vector<Finding> out;
  Header header;
  if (!ReadHeader(dosPath, hostPath, &header)) return out;
  const std::string convert = ConvertAdvice(hostPath, shown);
  if (outcome.status == 0) {
    DescribeLoaded(shown, dosPath, header, outcome, convert, &out);
  } else if (!DescribeOtherKind(shown, dosPath, header, convert, &out)) {
    if (outcome.status < 0) {
      DescribeMgbFailure(shown, header, -(outcome.status + 1), convert, &out);
    } else if (IsMgbName(dosPath)) {
      // The player's status for an MGB that failed at byte 0 reads like a refused BMP.
      DescribeMgbFailure(shown, header, 0, convert, &out);
    } else {
      DescribeBmpFailure(shown, header, convert, &out);
    }
  }
  if (out.empty() && outcome.status != 0) out.push_back({Reason::kPictureRefused, {shown, convert}});
  return out;
}

PictureOutcome LoadForCheck(const std::string& dosPath) {
  if (bandRows == 0) AllocateFrameStore();
  PictureOutcome outcome;
  outcome.status = LoadPicture(dosPath.c_str());
  if (outcome.status == 0) GetPictureSize(&outcome.keptWidth, &outcome.keptHeight);
  return outcome;
}
