// The host shell's services, one function each, with the service number beside it.
// Every service returns 0 for failure. Each call is written to the call log, and a test can
// make any service fail on its nth call (platform/host/runtime.h).
#pragma once
#include <cstdint>

using HostHandle = uint16_t;
using WindowProcFn = int32_t (*)(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int32_t, int32_t);

// The class record handed to HostRegisterClass.
struct HostClassRecord {
  WindowProcFn windowProc;
  uint16_t instance;
  uint16_t reserved1;
  uint16_t reserved2;
  const char* className;
};

// The 18-byte message record filled by HostGetMessage.
struct HostMessage {
  uint16_t window;
  uint16_t message;
  uint16_t word;
  uint16_t longLow;
  uint16_t longHigh;
  uint16_t timeLow;
  uint16_t timeHigh;
  uint16_t pointX;
  uint16_t pointY;
};
static_assert(sizeof(HostMessage) == 18);

// The 32-byte paint record of HostBeginPaint and HostEndPaint; the host fills it.
struct HostPaintRecord {
  uint16_t dc;
  uint8_t rest[30];
};
static_assert(sizeof(HostPaintRecord) == 32);

struct HostRect {
  int16_t left, top, right, bottom;
};

enum HostServiceNumber : uint8_t {
  kHostDispatchMessage = 0x01,
  kHostGetMessage = 0x02,
  kHostPostMessage = 0x03,
  kHostPostQuit = 0x04,
  kHostCreateWindow = 0x06,
  kHostDefWindowProc = 0x08,
  kHostDestroyWindow = 0x09,
  kHostRegisterClass = 0x0a,
  kHostUnregisterClass = 0x0b,
  kHostShowWindow = 0x10,
  kHostKillTimer = 0x1e,
  kHostUpdateWindow = 0x1f,
  kHostSetTimer = 0x20,
  kHostBeginPaint = 0x27,
  kHostEndPaint = 0x28,
  kHostService2B = 0x2b,
  kHostService42 = 0x42,
  kHostService43 = 0x43,
  kHostService44 = 0x44,
  kHostGetDC = 0x45,
  kHostReleaseDC = 0x46,
  kHostService47 = 0x47,
  kHostService48 = 0x48,
  kHostService49 = 0x49,
  kHostService4A = 0x4a,
  kHostService4B = 0x4b,
  kHostService4D = 0x4d,
  kHostBlit = 0x58,
  kHostService5C = 0x5c,
  kHostTextOut = 0x60,
  kHostGetInstance = 0x61,
  kHostReleaseInstance = 0x62,
  kHostService67 = 0x67,
  kHostSwapSetting = 0x68,
  kHostService6C = 0x6c,
  kHostService80 = 0x80,
  kHostService81 = 0x81,
  kHostService82 = 0x82,
  kHostService84 = 0x84,
  kHostService85 = 0x85,
  kHostService8D = 0x8d,
  kHostService8E = 0x8e,
  kHostService90 = 0x90,
  kHostKeyState = 0x91,
  kHostService9C = 0x9c,
  kHostBeep = 0x9d,
  kHostBatteryState = 0xb1,
  kHostServiceB2 = 0xb2,
};

// The name of a service for the call log ("HostBeep"); "?" for a number not served.
const char* HostServiceName(uint8_t number);

// Messages and the loop.
int16_t HostDispatchMessage(HostMessage* msg);                                           // 0x01
int16_t HostGetMessage(HostMessage* msg, int16_t reserved);                              // 0x02
int16_t HostPostMessage(HostHandle window, uint16_t message, uint16_t word, int32_t lng);  // 0x03
int16_t HostPostQuit();                                                                  // 0x04
int32_t HostDefWindowProc(HostHandle window, uint16_t message, uint16_t word, int32_t lng);  // 0x08

// Windows and classes.
HostHandle HostCreateWindow(HostHandle instance, const char* className, int16_t, int16_t, int16_t,
                            int16_t);                                   // 0x06
int16_t HostDestroyWindow(HostHandle window);                          // 0x09
int16_t HostRegisterClass(const HostClassRecord* record);              // 0x0a
int16_t HostUnregisterClass(const char* className, HostHandle instance);  // 0x0b
int16_t HostShowWindow(HostHandle window, int16_t how);                // 0x10
int16_t HostUpdateWindow(HostHandle window);                           // 0x1f
int16_t HostService2B(HostHandle window);                              // 0x2b

// The timer: a timer message (platform/host/messages.h) with word = id each interval.
int16_t HostKillTimer(HostHandle window, int16_t id);                        // 0x1e
int16_t HostSetTimer(HostHandle window, int16_t id, uint16_t milliseconds);  // 0x20

// Painting and drawing contexts.
HostHandle HostBeginPaint(HostHandle window, HostPaintRecord* paint);  // 0x27
int16_t HostEndPaint(HostHandle window, HostPaintRecord* paint);       // 0x28
HostHandle HostGetDC(HostHandle window);                               // 0x45
int16_t HostReleaseDC(HostHandle window, HostHandle dc);               // 0x46

// Drawing on a dc. The setting services return the value they replace.
int16_t HostService42(HostHandle dc, const HostRect* rect);                    // 0x42
int16_t HostService48(HostHandle dc, int16_t value);                           // 0x48
int16_t HostService49(HostHandle dc, int16_t value);                           // 0x49
int16_t HostService4A(HostHandle dc, int16_t value);                           // 0x4a
int16_t HostService4B(HostHandle dc, int16_t value, int32_t extra);            // 0x4b
int16_t HostService4D(HostHandle dc, int16_t value);                           // 0x4d
int16_t HostTextOut(HostHandle dc, int16_t x, int16_t y, const char* text, int16_t length);  // 0x60

// Values of the drawing settings (platform/host/drawing_services.cpp says what each does).
// Gray values (0x4D text, 0x49 background) hold a brightness from 0 black to 7 white in the
// high byte.
constexpr int16_t kHostWhite = 0x700;
constexpr int16_t kHostBlack = 0x100;
// Background modes (0x4A): opaque fills the rest of each text cell; any other value leaves it.
constexpr int16_t kHostTransparent = 1;
constexpr int16_t kHostOpaque = 2;
// Brushes (0x4B): fills in the background gray or the text gray; any other value is hollow.
constexpr int16_t kHostBackgroundBrush = 1;
constexpr int16_t kHostTextBrush = 2;

// Bitmaps from the shell's resource library, and the power state.
// The raster operation of HostBlit that combines source OR destination; any other copies.
constexpr uint32_t kHostSourceOrDestination = 0x00EE0086;
HostHandle HostService43(HostHandle window, int16_t kind);  // 0x43: make a bitmap object
int16_t HostService44(HostHandle bitmap);                   // 0x44: free it
int16_t HostService47(HostHandle bitmap, const uint8_t* bits);  // 0x47: fill it
int16_t HostBlit(HostHandle dc, int16_t x, int16_t y, int16_t width, int16_t height, HostHandle bitmap,
                 int16_t sourceX, int16_t sourceY, uint32_t rasterOp);  // 0x58
uint8_t* HostService5C(const char* library, const char* name, uint8_t* buffer);  // 0x5c: load bits
int16_t HostService6C(const char* library, const char* name, uint32_t* size, int16_t* width,
                      int16_t* height, int16_t* kind);  // 0x6c: describe a resource
int16_t HostBatteryState();                                                      // 0xb1

// The instance, the setting and the host's own objects.
HostHandle HostGetInstance();                                    // 0x61
int16_t HostReleaseInstance(HostHandle instance);                // 0x62
int16_t HostService67(HostHandle window, int16_t, int16_t, int16_t);  // 0x67
int16_t HostSwapSetting(int16_t value);                          // 0x68
HostHandle HostService80(HostHandle instance, HostHandle window);  // 0x80
int16_t HostService81(HostHandle handle);                        // 0x81
int16_t HostService82(HostHandle handle, uint8_t* block14);      // 0x82
int16_t HostService84();                                         // 0x84
int16_t HostService85();                                         // 0x85
int16_t HostService8D();                                         // 0x8d
int16_t HostService8E(HostMessage* msg);                         // 0x8e
int16_t HostService90(HostMessage* msg);                         // 0x90
int16_t HostKeyState(uint16_t virtualKey);                       // 0x91
int16_t HostService9C(HostHandle window, int16_t value);         // 0x9c
int16_t HostBeep(int16_t frequency, int16_t duration);           // 0x9d
int16_t HostServiceB2(int16_t value);                            // 0xb2
