#include "script/dash_commands.h"

#include "app/player_state.h"
#include "picture/view_blit.h"
#include "platform/dos/stream.h"
#include "platform/host/services.h"
#include "script/hotspot_jump.h"
#include "script/player_rules.h"
#include "script/text_routines.h"

namespace {

// "-k": wait for Enter, with a wrap mode for scrolling meanwhile.
int16_t WaitForEnter(char* line, int16_t) {
  player.waitingForKey = 1;
  const char c = line[2 + SkipBlanks(line + 2)];
  player.wrapMode = c == '-' ? int16_t{1} : c == '|' ? int16_t{2} : c == '+' ? int16_t{3} : int16_t{0};
  return 0;
}

// "-c": fill the screen with one gray level.
int16_t Fill(char* line, int16_t) {
  int16_t level = kFillLevelDefault;
  int16_t number = 0;
  if (DosScanInt(line + 2, &number) == 1) level = number >= 0 && number <= 3 ? number : kFillLevelDefault;
  FillScreen(level);
  return 0;
}

// "-b": beep each frequency,duration pair; 1400,2 when none can be read.
int16_t Beep(char* line, int16_t) {
  bool played = false;
  int16_t pos = 2;
  while (line[pos] != '\0') {
    pos = static_cast<int16_t>(pos + SkipBlanks(line + pos));
    int16_t frequency = 0, duration = 0;
    if (DosScanPair(line + pos, &frequency, &duration) != 2) break;
    HostBeep(frequency, duration);
    played = true;
    pos = static_cast<int16_t>(pos + TokenLength(line + pos));
  }
  if (!played) AlertBeep();
  return 0;
}

// "-x" and "-y": automatic scrolling; the command letter is the first scroll setting.
int16_t AutoScroll(char* line, int16_t length) {
  StopAutoScroll();
  int16_t pos = 1;
  while (pos < length) {
    pos = static_cast<int16_t>(pos + SkipBlanks(line + pos));
    if (pos >= length) break;
    const char c = static_cast<char>(line[pos] | 0x20);
    if (c == 'x' || c == 'y') {
      const bool x = c == 'x';
      if (line[pos + 1] == ':') player.wrapMode = static_cast<int16_t>(player.wrapMode | (x ? 1 : 2));
      int16_t step = 0, count = 0;
      if (pos + 2 <= length && DosScanPair(line + pos + 2, &step, &count) == 2) {
        (x ? player.autoStepX : player.autoStepY) = step;
        (x ? player.autoCountX : player.autoCountY) = count;
      }
    } else {
      int16_t tenths = 0;
      if (DosScanInt(line + pos, &tenths) == 1) {
        if (tenths > kTenthsCap) tenths = kTenthsCap;
        player.autoInterval = static_cast<uint16_t>(tenths * kMillisecondsPerTenth);
      }
    }
    pos = static_cast<int16_t>(pos + TokenLength(line + pos));
  }
  if ((player.autoCountX > 0 || player.autoCountY > 0) && player.autoInterval != 0) {
    player.stepTimer = 1;
    if (HostSetTimer(player.mainWindow, 1, player.autoInterval) != 0) return 0;
    player.stepTimer = 0;
  }
  StopAutoScroll();
  CopyText(player.missingName, line, kPathSize);
  return -2;
}

// "-p": set the host setting and hand it to the host at once.
// "-a": show or hide the battery indicator.
int16_t ToggleBattery(char*, int16_t) {
  player.showBattery = static_cast<int16_t>(player.showBattery ^ 1);
  return 0;
}

int16_t SetHostSetting(char* line, int16_t) {
  int16_t value = 0;
  if (DosScanInt(line + 2, &value) == 1) {
    player.hostSetting = value;
    HostSwapSetting(value);
  }
  return 0;
}

int16_t HotspotJump(char* line, int16_t length) { return RunHotspotJump(line, length); }

// '-' and anything else: a pause of that many tenths of a second (10 when none is read).
int16_t Pause(char* line, int16_t) {
  int16_t tenths = kDefaultPauseTenths;
  if (DosScanInt(line + 1, &tenths) == 1) {
    if (tenths > kTenthsCap) tenths = kTenthsCap;
  } else {
    tenths = kDefaultPauseTenths;
  }
  player.stepTimer = 1;
  if (HostSetTimer(player.mainWindow, 1, static_cast<uint16_t>(tenths * kMillisecondsPerTenth)) == 0) {
    player.stepTimer = 0;
  }
  return 0;
}

}  // namespace

// The commands in the order their letters are tested; the pause takes every other letter.
const DashCommand kDashCommands[] = {
    {'k', WaitForEnter, DashCheck::kWrapMode, "wait for Enter"},
    {'c', Fill, DashCheck::kGrayLevel, "fill the screen with a gray level"},
    {'b', Beep, DashCheck::kBeepPairs, "beep"},
    {'a', ToggleBattery, DashCheck::kNoArgument, "show or hide the battery indicator"},
    {'x', AutoScroll, DashCheck::kAutoScroll, "scroll automatically"},
    {'y', AutoScroll, DashCheck::kAutoScroll, "scroll automatically"},
    {'p', SetHostSetting, DashCheck::kNumber, "set the host setting"},
    {'h', HotspotJump, DashCheck::kHotspotFile, "jump through a hotspot file"},
    {'\0', Pause, DashCheck::kPause, "pause"},
};
const int kDashCommandCount = static_cast<int>(sizeof kDashCommands / sizeof kDashCommands[0]);

const DashCommand& DashCommandFor(char second) {
  const char letter = second == '\0' ? '\0' : static_cast<char>(second | 0x20);
  const DashCommand* command = kDashCommands;
  while (command->letter != '\0' && command->letter != letter) ++command;
  return *command;
}

int16_t RunDashCommand(char* line, int16_t length) { return DashCommandFor(line[1]).run(line, length); }
