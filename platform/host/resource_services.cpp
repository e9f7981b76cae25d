// The shell's resource library as services: describing and loading BITMAP resources of a
// library named by its DOS path, bitmap objects made from their bits, and copying a bitmap
// onto screen memory.
//
// A caller sizes its load buffer by what HostService6C reported, so the host remembers that
// size for each library and name and never loads more than it into the buffer: a resource
// that has grown since (the file changed) is refused.
#include <algorithm>
#include <cctype>

#include "platform/dos/drives.h"
#include "platform/host/host_state.h"
#include "platform/host/screen.h"

namespace {

constexpr size_t kMaxBitmapObjects = 64;

// The key of a resource: its library's host path and its name in capitals (names match in
// either case).
std::string ResourceKey(const std::string& hostPath, const char* name) {
  std::string key = hostPath + '\n';
  for (const char* c = name; *c != '\0'; ++c) key += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return key;
}

bool ResolveLibrary(const char* library, std::string* hostPath) {
  return library != nullptr && DosResolvePath(library, DosPathUse::kExisting, hostPath);
}

bool KnownDepth(int16_t kind) { return kind == 1 || kind == 4 || kind == 8 || kind == 24; }

// The bits per pixel a DIB header of at least 16 bytes gives.
int16_t DibDepth(const uint8_t* dib) { return static_cast<int16_t>(dib[14] | (dib[15] << 8)); }

}  // namespace

// Reports the size in bytes, the width and height in pixels and the kind (bits per pixel) of
// BITMAP `name` in the library at DOS path `library`. Nonzero when found.
int16_t HostService6C(const char* library, const char* name, uint32_t* size, int16_t* width, int16_t* height,
                      int16_t* kind) {
  if (HostCallFails(kHostService6C, {}, {library, name})) return 0;
  std::string hostPath;
  BitmapResourceInfo info;
  if (name == nullptr || !ResolveLibrary(library, &hostPath) || !FindBitmapResource(hostPath, name, &info)) return 0;
  host.describedSizes[ResourceKey(hostPath, name)] = info.size;
  if (size != nullptr) *size = info.size;
  if (width != nullptr) *width = static_cast<int16_t>(info.width);
  if (height != nullptr) *height = static_cast<int16_t>(info.height);
  if (kind != nullptr) *kind = static_cast<int16_t>(info.bitsPerPixel);
  return 1;
}

// Copies BITMAP `name` into buffer, which holds the size HostService6C last reported for it.
// Returns buffer, or null when the resource is missing, was never described, or has grown.
uint8_t* HostService5C(const char* library, const char* name, uint8_t* buffer) {
  if (HostCallFails(kHostService5C, {buffer != nullptr}, {library, name})) return nullptr;
  std::string hostPath;
  if (buffer == nullptr || name == nullptr || !ResolveLibrary(library, &hostPath)) return nullptr;
  auto described = host.describedSizes.find(ResourceKey(hostPath, name));
  BitmapResourceInfo info;
  if (described == host.describedSizes.end() || !FindBitmapResource(hostPath, name, &info) ||
      info.size > described->second) {
    return nullptr;
  }
  if (!LoadBitmapResource(hostPath, name, buffer, info.size)) return nullptr;
  host.loadedBits = buffer;
  host.loadedBitsSize = info.size;
  return buffer;
}

// Makes an empty bitmap object for pictures of `kind` bits per pixel.
HostHandle HostService43(HostHandle window, int16_t kind) {
  if (HostCallFails(kHostService43, {window, kind})) return 0;
  if (window == 0 || window != host.window || !KnownDepth(kind) || host.bitmaps.size() >= kMaxBitmapObjects) {
    return 0;
  }
  const HostHandle handle = HostFreeHandle(host.bitmaps, kFirstBitmapHandle);
  host.bitmaps[handle].kind = kind;
  return handle;
}

int16_t HostService44(HostHandle bitmap) {
  if (HostCallFails(kHostService44, {bitmap})) return 0;
  return host.bitmaps.erase(bitmap) != 0 ? 1 : 0;
}

// Fills the bitmap object from DIB bits that HostService5C loaded last, of the object's kind.
int16_t HostService47(HostHandle bitmap, const uint8_t* bits) {
  if (HostCallFails(kHostService47, {bitmap, bits != nullptr})) return 0;
  HostBitmap* b = HostFind(host.bitmaps, bitmap);
  if (b == nullptr || bits == nullptr || bits != host.loadedBits || host.loadedBitsSize < 16 ||
      DibDepth(bits) != b->kind) {
    return 0;
  }
  GrayBitmap picture;
  if (!DecodeDibToGray(bits, host.loadedBitsSize, &picture)) return 0;
  b->picture = std::move(picture);
  b->filled = true;
  return 1;
}

// Copies width x height pixels of the bitmap from (sourceX, sourceY) to (x, y) on the screen,
// both clipped. Raster operation kHostSourceOrDestination combines source OR destination (gray levels, so
// black stays black and white leaves the screen as it was); any other copies the source.
int16_t HostBlit(HostHandle dc, int16_t x, int16_t y, int16_t width, int16_t height, HostHandle bitmap,
                 int16_t sourceX, int16_t sourceY, uint32_t rasterOp) {
  if (HostCallFails(kHostBlit, {dc, x, y, width, height, bitmap, sourceX, sourceY, rasterOp})) return 0;
  const HostBitmap* b = HostFind(host.bitmaps, bitmap);
  if (host.dcs.count(dc) == 0 || b == nullptr || !b->filled) return 0;
  const GrayBitmap& p = b->picture;
  // Offsets into the copy that stay inside both the source picture and the screen.
  const int firstCol = std::max({0, -sourceX, -x});
  const int endCol = std::min({static_cast<int>(width), p.width - sourceX, kScreenVisibleWidth - x});
  const int firstRow = std::max({0, -sourceY, -y});
  const int endRow = std::min({static_cast<int>(height), p.height - sourceY, kScreenLines - y});
  const bool combine = rasterOp == kHostSourceOrDestination;
  for (int row = firstRow; row < endRow; ++row) {
    for (int col = firstCol; col < endCol; ++col) {
      uint8_t level = p.At(sourceX + col, sourceY + row);
      if (combine) level = static_cast<uint8_t>(level | HostGetPixel(x + col, y + row));
      HostPutPixel(x + col, y + row, level);
    }
  }
  return 1;
}
