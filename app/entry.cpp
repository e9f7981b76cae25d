/*
 * Runs the player from launch to exit value. Start-up takes over the host's setting, settles the
 * launch files, registers the window class, opens the script and creates the window. From then on
 * the window procedure does the work, driven by the messages dispatched here, until the loop ends
 * and shutdown gives things back.
 */
#include "app/entry.h"

#include "app/player_state.h"
#include "app/window_proc.h"
#include "picture/frame_store.h"
#include "platform/host/services.h"
#include "script/launch_files.h"

namespace {

HostClassRecord classRecord;
HostMessage messageRecord;

}  // namespace

int16_t PlayerMain(int argc, char** argv) {
  const char* programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";

  // Keeps the host's own setting, which each way out of this function puts back.
  player.savedHostSetting = HostSwapSetting(player.hostSetting);
  ResolveLaunchFiles(programPath);
  player.instance = HostGetInstance();

  classRecord.windowProc = WindowProc;
  classRecord.instance = player.instance;
  classRecord.reserved1 = 0;
  classRecord.reserved2 = 0;
  classRecord.className = player.appName;
  if (HostRegisterClass(&classRecord) == 0) {
    HostReleaseInstance(player.instance);
    HostSwapSetting(player.savedHostSetting);
    return 255;
  }

  // loadStatus stays 1 unless the frame store is obtained. No script is opened without it, but the
  // window still comes up and shows the reason.
  player.loadStatus = 1;
  player.scriptFile = nullptr;
  if (AllocateFrameStore() == 0) {
    player.loadStatus = 0;
    if (player.scriptPath[0] != '\0' && !OpenChosenScript()) FailureBeeps();
  }

  player.mainWindow = HostCreateWindow(player.instance, player.appName, 0, 0, 0, 0);
  if (player.mainWindow == 0) {
    CloseScript();
    HostUnregisterClass(player.appName, player.instance);
    HostReleaseInstance(player.instance);
    HostSwapSetting(player.savedHostSetting);
    return 255;
  }
  HostShowWindow(player.mainWindow, 5);
  HostUpdateWindow(player.mainWindow);
  HostService2B(player.mainWindow);
  player.hostObject80 = HostService80(player.instance, player.mainWindow);
  HostService82(player.hostObject80, player.hostBlock82);
  HostService84();
  ReclaimFromHost();

  // A message is dispatched only when both services return 0 for it.
  while (HostGetMessage(&messageRecord, 0) != 0) {
    if (HostService90(&messageRecord) == 0 && HostService8E(&messageRecord) == 0) {
      HostDispatchMessage(&messageRecord);
    }
  }

  HostUnregisterClass(player.appName, player.instance);
  HostReleaseInstance(player.instance);
  FreeFrameStore();
  CloseScript();
  SaveState();
  HandBackToHost();
  return static_cast<int16_t>(messageRecord.word);
}
