// Drawing on a drawing context. Each setting service holds its value per context and returns
// the value it replaces.
#include "platform/host/host_state.h"

namespace {

HostDc* FindDc(HostHandle dc) {
  auto it = host.dcs.find(dc);
  return it == host.dcs.end() ? nullptr : &it->second;
}

int16_t Swap(int16_t* slot, int16_t value) {
  const int16_t previous = *slot;
  *slot = value;
  return previous;
}

}  // namespace

int16_t HostService42(HostHandle dc, const HostRect* rect) {
  if (HostCallFails(kHostService42, {dc, rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
                                     rect ? rect->bottom : 0})) {
    return 0;
  }
  return FindDc(dc) != nullptr && rect != nullptr ? 1 : 0;
}

int16_t HostService48(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService48, {dc, value})) return 0;
  HostDc* d = FindDc(dc);
  return d != nullptr ? Swap(&d->setting48, value) : 0;
}

int16_t HostService49(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService49, {dc, value})) return 0;
  HostDc* d = FindDc(dc);
  return d != nullptr ? Swap(&d->setting49, value) : 0;
}

int16_t HostService4A(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService4A, {dc, value})) return 0;
  HostDc* d = FindDc(dc);
  return d != nullptr ? Swap(&d->setting4A, value) : 0;
}

int16_t HostService4B(HostHandle dc, int16_t value, int32_t extra) {
  if (HostCallFails(kHostService4B, {dc, value, extra})) return 0;
  HostDc* d = FindDc(dc);
  return d != nullptr ? Swap(&d->setting4B, value) : 0;
}

int16_t HostService4D(HostHandle dc, int16_t value) {
  if (HostCallFails(kHostService4D, {dc, value})) return 0;
  HostDc* d = FindDc(dc);
  return d != nullptr ? Swap(&d->setting4D, value) : 0;
}

int16_t HostTextOut(HostHandle dc, int16_t x, int16_t y, const char* text, int16_t length) {
  if (HostCallFails(kHostTextOut, {dc, x, y, length}, {text})) return 0;
  return FindDc(dc) != nullptr && text != nullptr ? 1 : 0;
}
