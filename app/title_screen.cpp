/*
 * Answers a paint message in one of two ways. With a script open and nothing to report, the
 * current view of the picture is shown again. Otherwise the screen is cleared to white and gets
 * the title and version, followed by the credits, a status text or, during a pause, the credits
 * alone. The choice rests entirely on the shared player record, so other code changes what is seen
 * by setting fields there and posting a paint.
 */
#include "app/title_screen.h"

#include <cstdio>
#include <cstring>

#include "app/battery_indicator.h"
#include "app/player_state.h"
#include "app/window_proc.h"
#include "picture/view_blit.h"
#include "platform/host/screen.h"
#include "platform/host/services.h"

// ＦＬＩＰショー
const char kTitleText[] = "\x82\x65\x82\x6b\x82\x68\x82\x6f\x83\x56\x83\x87\x81\x5b";
// メモリ不足です。
const char kOutOfMemoryText[] = "\x83\x81\x83\x82\x83\x8a\x95\x73\x91\xab\x82\xc5\x82\xb7\x81\x42";
// ファイルの読み込みに失敗しました。
const char kReadFailedText[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42";
// ファイルが見つかりません。
const char kNotFoundText[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
const char* const kCreditLines[3] = {
    "FLIPSHOW - picture scripts for the 640 x 240 gray screen",
    "F1-F10 (Shift +10, Ctrl +20) choose a show, Enter goes on",
    "Cursor keys scroll, Alt hands over, Home leaves",
};

namespace {

constexpr int kStatusBufferSize = 100;

void DrawText(HostHandle dc, int16_t x, int16_t y, const char* text) {
  HostTextOut(dc, x, y, text, static_cast<int16_t>(std::strlen(text)));
}

void DrawCentred(HostHandle dc, int16_t y, const char* text) {
  const int16_t length = static_cast<int16_t>(std::strlen(text));
  // Counts 8 pixels for each byte, so a double-byte character takes 16. The 14-byte title starts 4
  // * 14 = 56 pixels left of the middle.
  HostTextOut(dc, static_cast<int16_t>(kScreenVisibleWidth / 2 - 4 * length), y, text, length);
}

// What the title screen says below the title when no splash is due.
void DrawStatus(HostHandle dc) {
  // Lack of memory hides all other reasons, since no script was even tried.
  if (player.loadStatus == 1) {
    DrawText(dc, 260, 110, kOutOfMemoryText);
    return;
  }
  if (player.hostPaused != 0) return;
  if (player.missingName[0] != '\0') {
    if (player.scriptFile != nullptr && std::strcmp(player.scriptPath, player.missingName) != 0) {
      DrawCentred(dc, 110, player.scriptPath);
    }
    DrawCentred(dc, 130, player.missingName);
  }
  // With neither a missing name nor a list path, the list's own expected name is shown:
  // FLIPSHOW.TXT, 13 bytes with its terminator.
  if (player.missingName[0] == '\0' && player.listPath[0] == '\0') {
    char listName[16];
    std::snprintf(listName, sizeof listName, "%s.TXT", player.appName);
    DrawCentred(dc, 130, listName);
  }
  char status[kStatusBufferSize];
  if (player.loadStatus == 2 && player.loadError != 0) {
    std::snprintf(status, sizeof status, "%s[%ld]", kReadFailedText, static_cast<long>(player.loadError));
  } else if (player.loadStatus == 2) {
    std::snprintf(status, sizeof status, "%s", kReadFailedText);
  } else {
    std::snprintf(status, sizeof status, "%s", kNotFoundText);
  }
  DrawCentred(dc, 150, status);
}

}  // namespace

void PaintTitleScreen(uint16_t window) {
  HostPaintRecord paint;
  const HostHandle dc = HostBeginPaint(window, &paint);
  // The paint is still begun and ended while a host action runs, but nothing is drawn over the
  // host's screen.
  if (player.busy != 0) {
    HostEndPaint(window, &paint);
    return;
  }
  const int16_t oldRasterMode = HostService48(dc, 0x111);
  HostService48(dc, oldRasterMode);

  if (player.loadStatus == 0 && player.scriptFile != nullptr && player.showTitle == 0 && player.hostPaused == 0 &&
      player.missingName[0] == '\0') {
    ShowView(player.viewX, player.viewY, player.wrapMode);
    HostEndPaint(window, &paint);
    // Comes after HostEndPaint because the indicator gets and releases a device context of its
    // own.
    if (player.showBattery != 0) DrawBatteryIndicator();
    return;
  }

  // The whole screen in white, then black text on it, drawn transparent.
  const int16_t oldBrush = HostService4B(dc, kHostBackgroundBrush, 0);
  const int16_t oldTextGray = HostService4D(dc, kHostWhite);
  const int16_t oldBackgroundGray = HostService49(dc, kHostWhite);
  HostService42(dc, &player.screenRect);
  // The brush is needed only for the fill and goes back at once; the text settings are restored
  // after the last text.
  HostService4B(dc, oldBrush, 0);
  HostService4D(dc, kHostBlack);
  const int16_t oldBackgroundMode = HostService4A(dc, kHostTransparent);

  // One digit on each side of the point: 25 becomes "2.5". The number must lie in 0 to 99, or the
  // first character is no digit.
  const char version[4] = {static_cast<char>('0' + player.versionNumber / 10), '.',
                           static_cast<char>('0' + player.versionNumber % 10), '\0'};
  DrawCentred(dc, 60, kTitleText);
  DrawCentred(dc, 80, version);
  if (player.showTitle != 0 || player.hostPaused != 0) {
    DrawCentred(dc, 130, kCreditLines[0]);
    DrawCentred(dc, 150, kCreditLines[1]);
    DrawCentred(dc, 175, kCreditLines[2]);
  }
  if (player.showTitle != 0) {
    // A short wait with the splash up, then a repaint without it.
    for (player.showTitle = 10000; player.showTitle > 0; player.showTitle = static_cast<int16_t>(player.showTitle - 2)) {
    }
    // showTitle has counted down to 0 here, so the next paint shows the picture or the status
    // instead of the splash.
    PostPaint(window);
  } else {
    DrawStatus(dc);
  }
  HostService4A(dc, oldBackgroundMode);
  HostService4D(dc, oldTextGray);
  HostService49(dc, oldBackgroundGray);
  HostEndPaint(window, &paint);
  DrawBatteryIndicator();
}
