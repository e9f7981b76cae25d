// The player's one global record. Every part of the player reads and writes these fields
// directly; each starts with the value given here and is never reset as a whole.
#pragma once
#include <cstdint>

#include "platform/dos/stream.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"

constexpr int kListPathSize = 40;
constexpr int kPathSize = 82;

struct PlayerState {
  int16_t hostSetting = 2;             // handed to the host while the player has control
  char appName[9] = "FLIPSHOW";        // window class name, stem of the list and state files
  HostRect screenRect = {0, 0, kScreenVisibleWidth - 1, kScreenLines - 1};
  DosFile* scriptFile = nullptr;       // the script being played
  int16_t waitingForKey = 0;           // stepping stops until Enter
  int16_t wrapMode = 0;                // 1: wrap horizontally, 2: wrap vertically
  int16_t stepTimer = 0;               // 1 while the step timer runs
  int16_t busy = 0;                    // a host action of Home or Escape is running
  int16_t showBattery = 0;
  int16_t viewX = 0;
  int16_t viewY = 0;
  int16_t viewWidth = 0;               // size of the scroll area
  int16_t viewHeight = 0;
  int16_t minY = 0;                    // scroll area bounds
  int16_t minX = 0;
  int16_t maxY = 0;
  int16_t maxX = 0;
  int16_t autoStepX = 0;               // pixels per automatic scroll step
  int16_t autoStepY = 0;
  int16_t autoCountX = 0;              // automatic scroll steps still to do
  int16_t autoCountY = 0;
  uint16_t autoInterval = 0;           // ms between automatic steps
  int16_t listIndex = 0;               // list line naming the current script
  int16_t scriptDirLen = 0;            // index of the last '\' or ':' in scriptPath
  int16_t showTitle = 0;               // the title splash is still to be shown
  int16_t hostPaused = 0;              // control handed back to the host (Alt)
  int16_t loadStatus = 0;              // 0 fine, 1 out of memory, 2 a picture failed to read
  int32_t loadError = 0;               // code shown after a read failure
  uint8_t hostBlock82[14] = {};
  char listPath[kListPathSize] = "";
  char scriptPath[kPathSize] = "";
  char missingName[kPathSize] = "";
  int16_t versionNumber = 0;
  HostHandle mainWindow = 0;
  HostHandle hostObject80 = 0;
  int16_t savedHostSetting = 0;
  HostHandle instance = 0;
};

extern PlayerState player;

// The host gets its own setting back.
void HandBackToHost();
// The player takes the setting over again.
void ReclaimFromHost();
// Ends automatic scrolling: both steps, both counts and the interval are 0.
void StopAutoScroll();
// The player's beep, 1400 Hz for 2 units: once when a host service fails or "-b" names no
// beep, twice (FailureBeeps) when a script or a picture cannot be opened.
void AlertBeep();
void FailureBeeps();
