// The host's message order and its clock, as the headless backend runs them.
#include <gtest/gtest.h>

#include <memory>

#include "app/window_proc.h"
#include "backends/headless/headless_backend.h"
#include "platform/host/messages.h"
#include "platform/host/runtime.h"
#include "platform/host/services.h"

namespace {

struct Seen {
  uint16_t message;
  uint16_t word;
  uint32_t time;
};
std::vector<Seen> seen;
HostHandle handleAtCreate = 0;
int16_t postAtCreate = 0;
bool repost = false;  // keep one step message circulating, as the player does

int32_t RecordingProc(uint16_t window, uint16_t message, uint16_t word, int32_t lng, int32_t, int32_t) {
  seen.push_back({message, word, HostBackend()->Now()});
  if (message == kCreateMessage) {
    handleAtCreate = window;
    postAtCreate = HostPostMessage(window, kStepMessage, 7, 0);
  }
  if (message == kDestroyMessage) HostPostQuit();
  if (message == kStepMessage && repost) HostPostMessage(window, kStepMessage, 0, 0);
  (void)lng;
  return 0;
}

class HostQueueTest : public ::testing::Test {
 protected:
  void Start(const std::string& keys, uint32_t closeAt) {
    std::vector<ScriptedEvent> events;
    uint32_t last = 0;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(keys, &events, &last, &error)) << error;
    backend = std::make_unique<HeadlessBackend>(events, closeAt, 4);
    HostInstallBackend(backend.get());
    HostReset();
    seen.clear();
    repost = false;
    HostClassRecord record{RecordingProc, 1, 0, 0, "TEST"};
    ASSERT_NE(HostRegisterClass(&record), 0);
    window = HostCreateWindow(1, "TEST", 0, 0, 0, 0);
    ASSERT_NE(window, 0);
  }
  void TearDown() override {
    HostInstallBackend(nullptr);
    HostReset();
  }
  // Takes and dispatches one message; false when the loop ends.
  bool Step(HostMessage* msg) {
    if (HostGetMessage(msg, 0) == 0) return false;
    HostDispatchMessage(msg);
    return true;
  }

  std::unique_ptr<HeadlessBackend> backend;
  HostHandle window = 0;
};

TEST_F(HostQueueTest, CreateDeliversItsMessageWithAHandleReadyToPostTo) {
  Start("", 1000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, kCreateMessage);
  EXPECT_EQ(handleAtCreate, window);
  EXPECT_EQ(postAtCreate, 1);
  EXPECT_EQ(HostPostedMessageCount(), 1);
  EXPECT_EQ(HostUpdateWindow(window), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, kPaintMessage);  // the paint is sent before the update returns
}

TEST_F(HostQueueTest, AFailedCreationDeliversNothing) {
  Start("", 1000);
  HostDestroyWindow(window);
  seen.clear();
  HostFailCall(kHostCreateWindow, 1);
  EXPECT_EQ(HostCreateWindow(1, "TEST", 0, 0, 0, 0), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_NE(HostCreateWindow(1, "test", 0, 0, 0, 0), 0);  // class names match in either case
}

TEST_F(HostQueueTest, CloseThenKeysThenTimerThenPosted) {
  // At 10 ms the close, a key and the timer all fall due while a posted message circulates.
  Start("wait:10,Enter", 10);
  repost = true;
  HostSetTimer(window, 1, 10);
  HostMessage msg;
  std::vector<Seen> taken;
  while (taken.size() < 13 && Step(&msg)) taken.push_back({msg.message, msg.word, backend->Now()});
  ASSERT_EQ(taken.size(), 13u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(taken[i].message, kStepMessage);
    EXPECT_EQ(taken[i].time, static_cast<uint32_t>(i + 1));  // 1 ms each
  }
  EXPECT_EQ(taken[9].message, kCloseMessage);
  EXPECT_EQ(taken[10].message, kKeyDownMessage);
  EXPECT_EQ(taken[11].message, kTimerMessage);
  EXPECT_EQ(taken[12].message, kStepMessage);
  EXPECT_EQ(taken[12].time, 11u);
}

TEST_F(HostQueueTest, KeysAndTimersAreNotHeldUpByPostedMessages) {
  Start("wait:3,Enter", 100);
  for (int i = 0; i < 200; ++i) HostPostMessage(window, kStepMessage, static_cast<uint16_t>(i), 0);
  HostSetTimer(window, 1, 2);
  HostMessage msg;
  std::vector<Seen> taken;
  for (int i = 0; i < 6 && Step(&msg); ++i) taken.push_back({msg.message, msg.word, backend->Now()});
  // posted (1 ms), the timer at 2 before the second posted, the key at 3 before it again.
  EXPECT_EQ(taken[0].message, kStepMessage);
  EXPECT_EQ(taken[0].time, 1u);
  EXPECT_EQ(taken[1].message, kTimerMessage);
  EXPECT_EQ(taken[1].time, 2u);
  EXPECT_EQ(taken[2].message, kKeyDownMessage);
  EXPECT_EQ(taken[2].word, kKeyEnter);
  EXPECT_EQ(taken[2].time, 3u);
  EXPECT_EQ(taken[3].message, kTimerMessage);  // due again at 4
  EXPECT_EQ(taken[3].time, 4u);
  EXPECT_EQ(taken[4].message, kStepMessage);
  EXPECT_EQ(taken[4].time, 5u);
}

TEST_F(HostQueueTest, TimersFallDueOnTheirGridOnePendingAtATime) {
  Start("", 100000);
  HostMessage msg;
  ASSERT_TRUE(Step(&msg));  // the create's posted message, at 1 ms
  HostSetTimer(window, 1, 40);  // set at 1: due at 41, 81, 121 ...
  std::vector<uint32_t> times;
  for (int i = 0; i < 3 && Step(&msg); ++i) times.push_back(backend->Now());
  EXPECT_EQ(times, (std::vector<uint32_t>{41, 81, 121}));  // the idle clock jumps to each
  // Missed ticks collapse into one pending message.
  HostSetTimer(window, 2, 10);
  for (int i = 0; i < 50; ++i) HostPostMessage(window, kStepMessage, 0, 0);
  int timerMessages = 0;
  while (backend->Now() < 175 && Step(&msg)) timerMessages += msg.message == kTimerMessage && msg.word == 2;
  EXPECT_GE(timerMessages, 4);
  EXPECT_LE(timerMessages, 6);
  // Killing a timer drops its pending message; 0 ms runs at 1 ms.
  HostKillTimer(window, 1);
  HostKillTimer(window, 2);
  EXPECT_FALSE(HostTimerRunning(1));
  const uint32_t t = backend->Now();
  HostSetTimer(window, 3, 0);
  while (Step(&msg) && msg.message != kTimerMessage) {
  }
  EXPECT_EQ(backend->Now(), t + 1);
}

TEST_F(HostQueueTest, DestroyDiscardsTheQueueAndQuitEndsTheLoopWithWordZero) {
  Start("", 1000);
  HostPostMessage(window, kStepMessage, 0, 0);
  HostSetTimer(window, 1, 5);
  seen.clear();
  EXPECT_EQ(HostDestroyWindow(window), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, kDestroyMessage);  // delivered before the destroy returned; it posted the quit
  EXPECT_EQ(HostPostedMessageCount(), 0);
  HostMessage msg;
  msg.word = 99;
  EXPECT_EQ(HostGetMessage(&msg, 0), 0);
  EXPECT_EQ(msg.word, 0);
  EXPECT_EQ(HostPostMessage(window, kStepMessage, 0, 0), 0);  // the handle is gone
}

TEST_F(HostQueueTest, ScriptedKeysAreSpacedAndCarryTheirModifiers) {
  std::vector<ScriptedEvent> events;
  uint32_t last = 0;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("Enter,Shift+Ctrl+F10,wait:100,Down*2,ctrl+f1", &events, &last, &error));
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].time, 1u);
  EXPECT_EQ(events[1].time, 2u);
  EXPECT_EQ(events[1].input.key, kKeyF10);
  EXPECT_TRUE(events[1].input.shift && events[1].input.ctrl);
  EXPECT_EQ(events[2].time, 102u);  // the key after a wait comes when the wait ends
  EXPECT_EQ(events[3].time, 103u);
  EXPECT_EQ(events[4].input.key, kKeyF1);
  EXPECT_TRUE(events[4].input.ctrl && !events[4].input.shift);
  EXPECT_EQ(last, 104u);
  for (const char* bad : {"Enter,,Down", "Jump", "wait:x", "Down*0", "F11", "Shift+"}) {
    EXPECT_FALSE(ParseKeyScript(bad, &events, &last, &error)) << bad;
  }

  Start("Shift+Left,Right", 1000);
  HostMessage msg;
  ASSERT_EQ(HostGetMessage(&msg, 0), 1);  // at 1 ms the key goes before the posted message
  EXPECT_EQ(msg.message, kKeyDownMessage);
  EXPECT_EQ(msg.word, kKeyLeft);
  EXPECT_EQ(HostKeyState(kKeyShift), 1);  // held for that one key only
  EXPECT_EQ(HostKeyState(kKeyCtrl), 0);
  ASSERT_EQ(HostGetMessage(&msg, 0), 1);
  EXPECT_EQ(msg.word, kKeyRight);
  EXPECT_EQ(HostKeyState(kKeyShift), 0);
}

TEST_F(HostQueueTest, AnyServiceFailsOnItsNthCall) {
  Start("", 1000);
  HostFailCall(kHostPostMessage, 2);
  EXPECT_EQ(HostPostMessage(window, kStepMessage, 0, 0), 1);
  EXPECT_EQ(HostPostMessage(window, kStepMessage, 0, 0), 0);
  EXPECT_EQ(HostPostMessage(window, kStepMessage, 0, 0), 1);
  HostFailCall(kHostSetTimer, 1);
  EXPECT_EQ(HostSetTimer(window, 1, 100), 0);
  EXPECT_FALSE(HostTimerRunning(1));
  const HostCallRecord& last = HostCallLog().back();
  EXPECT_EQ(last.number, kHostSetTimer);
  EXPECT_EQ(last.args, (std::vector<int64_t>{window, 1, 100}));
  EXPECT_EQ(HostFormatCall(last), "0 0x20 HostSetTimer 257 1 100");
}

TEST_F(HostQueueTest, BeepsQueueWithoutTakingTimeAndDropPastTenSeconds) {
  Start("", 1000);
  EXPECT_EQ(HostBeep(1400, 2), 1);
  EXPECT_EQ(HostBeep(440, 500), 1);  // 25 s asked for, 5 s played
  EXPECT_EQ(HostBeep(880, 60), 1);   // 3 s: would end at 8.1 s
  EXPECT_EQ(HostBeep(880, 60), 1);   // would end past 10 s: dropped
  EXPECT_EQ(HostBeep(880, 30), 1);   // 1.5 s more fits
  EXPECT_EQ(backend->Now(), 0u);
  const auto& beeps = HostBeeps();
  ASSERT_EQ(beeps.size(), 4u);
  EXPECT_EQ(beeps[0].lengthMs, 100u);
  EXPECT_EQ(beeps[1].lengthMs, 5000u);
  EXPECT_EQ(beeps[1].startMs, 100u);
  EXPECT_EQ(beeps[2].startMs, 5100u);
  EXPECT_EQ(beeps[3].startMs, 8100u);
  EXPECT_EQ(beeps[3].lengthMs, 1500u);
}

TEST_F(HostQueueTest, BeepQueueTakesExactlyTenSecondsAndNotOneUnitMore) {
  // Durations in 50 ms units; a beep is kept when the queue then ends at most 10 s from now.
  struct Case {
    uint32_t waitMs;  // how long passes before the last beep
    int16_t lastUnits;
    bool kept;
  } cases[] = {
      {0, 1, true},  {0, 2, false},   // 9.95 s queued: one unit makes exactly 10 s
      {50, 2, true}, {50, 3, false},  // 50 ms later one unit more has been played
  };
  for (const Case& c : cases) {
    Start("", 100000);
    ASSERT_EQ(HostBeep(440, 100), 1);
    ASSERT_EQ(HostBeep(440, 99), 1);  // queued until 9950
    if (c.waitMs != 0) backend->WaitForInput(c.waitMs);
    ASSERT_EQ(backend->Now(), c.waitMs);
    EXPECT_EQ(HostBeep(880, c.lastUnits), 1);  // kept or dropped, the service succeeds
    ASSERT_EQ(HostBeeps().size(), c.kept ? 3u : 2u) << c.waitMs << " ms, " << c.lastUnits << " units";
    if (c.kept) {
      EXPECT_EQ(HostBeeps()[2].startMs, 9950u);
      EXPECT_EQ(HostBeeps()[2].startMs + HostBeeps()[2].lengthMs - c.waitMs, 10000u);
    }
  }
}

TEST_F(HostQueueTest, SettingSwapsAndDrawingSettingsReturnWhatTheyReplace) {
  Start("", 1000);
  EXPECT_EQ(HostSwapSetting(2), kHostInitialSetting);
  EXPECT_EQ(HostSwapSetting(5), 2);
  EXPECT_EQ(HostCurrentSetting(), 5);
  HostPaintRecord paint;
  const HostHandle dc = HostBeginPaint(window, &paint);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(paint.dc, dc);
  EXPECT_EQ(HostService4D(dc, kHostWhite), 0);
  EXPECT_EQ(HostService4D(dc, kHostBlack), kHostWhite);
  EXPECT_EQ(HostEndPaint(window, &paint), 1);
  EXPECT_EQ(HostService4D(dc, 1), 0);  // the context is gone
}

}  // namespace
