// A short show played in-process from a fuzzed script and fuzzed keys, on the headless
// backend's virtual clock, with pictures, a hotspot file, a second script and the icon
// library beside it.
//
// Input: a set-up byte, then three parts: the script (A:\SHOW\S.TXT, line 1 of the list
// file), the keys, the hotspot file (A:\SHOW\H.TXT).
//   set-up bits 0-2    the power state the host reports (mod 5: battery levels 0-3, mains)
//   set-up bit 3       a first run: no state file, so the title splash shows
//   key byte           bits 0-3 the key, bit 4 Shift, bit 5 Ctrl, bits 6-7 the time before
//                      it: 1 ms, 50 ms, 500 ms, or the next byte times 10 ms
// The window closes 200 ms after the last key, and never later than 3 s of virtual time: a
// show that waits takes a message every millisecond, so virtual time is what a run costs.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos/stream.h"
#include "tests/support/show_builder.h"

namespace {

const char* const kKeyNames[] = {"Enter", "Left",   "Right",  "Up",   "Down",  "PageUp", "PageDown", "F1",
                                 "F2",    "F3",     "Alt",    "Escape", "Home", "Enter", "Right",    "Down"};
constexpr size_t kMostKeys = 200;
constexpr uint32_t kCloseAfterLastKey = 200;  // ms
constexpr uint32_t kLastClose = 3000;
const char kStateFile[] = "D/登録ｿﾌﾄ/FLIPSHOW.TMP";

// The key list of the headless backend for the key bytes; *last is the time of the last key.
std::string KeyList(const std::string& bytes, uint32_t* last) {
  std::string list;
  uint32_t time = 0;
  size_t keys = 0;
  for (size_t i = 0; i < bytes.size() && keys < kMostKeys; ++i, ++keys) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    uint32_t wait = 0;
    switch (b >> 6) {
      case 1: wait = 50; break;
      case 2: wait = 500; break;
      case 3: wait = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[++i]) * 10u : 0; break;
      default: break;
    }
    if (!list.empty()) list += ',';
    if (wait != 0) list += "wait:" + std::to_string(wait) + ",";
    if ((b & 0x10) != 0) list += "Shift+";
    if ((b & 0x20) != 0) list += "Ctrl+";
    list += kKeyNames[b & 15];
    time += wait != 0 ? wait : 1;
  }
  *last = time;
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PlayerWorld& world = FreshWorld();
  TempTree& tree = world.tree();
  tree.Write("D/DATA/FLIPSHOW/FLIPSHOW.TXT", "A:\\SHOW\\S.TXT\r\nA:\\SHOW\\T.TXT\r\nA:\\SHOW\\GONE.TXT\r\n");
  tree.MakeDir("D/登録ｿﾌﾄ");
  tree.Write("A/SHOW/T.TXT", "TALL.MGB xc y:900\r\n-x:8,20 y:-4,10 1\r\n-k+\r\nP.BMP x:-8 y:1\r\n-3\r\n-h H.TXT\r\n");
  tree.Write("A/SHOW/A.TXT", "P.MGB x:8 y:4\r\n");
  tree.Write("A/SHOW/B.TXT", "-c 2\r\n");
  tree.Write("A/SHOW/P.MGB", PatternMgb(1000, 600, true));
  tree.Write("A/SHOW/P.BMP", PatternBmp(700, 300));
  tree.Write("A/SHOW/TALL.MGB", PatternMgb(640, 1100, true));
#ifdef FLIPSHOW_UNISHELL_DLL
  tree.Write("I/UNISHELL.DLL", ReadHostFile(FLIPSHOW_UNISHELL_DLL));
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t setUp = input.Byte();
  const std::vector<std::string> parts = input.Parts(3);
  uint32_t lastKey = 0;
  const std::string keys = KeyList(parts[1], &lastKey);

  PlayerWorld& world = FreshWorld();
  TempTree& tree = world.tree();
  tree.Write("A/SHOW/S.TXT", parts[0]);
  tree.Write("A/SHOW/H.TXT", parts[2]);
  if ((setUp & 8) != 0) {
    std::remove(tree.Path(kStateFile).c_str());
  } else {
    tree.Write(kStateFile, "10\r\n0\r\n");
  }
  const uint32_t closeAt = std::min(lastKey + kCloseAfterLastKey, kLastClose);
  world.UseKeys(keys, closeAt, static_cast<int16_t>((setUp & 7) % 5));
  HostKeepCallLog(false);  // nothing here reads it, and a long show makes it long

  FUZZ_CHECK(world.Run() == 0, "the show ends normally");
  FUZZ_CHECK(world.backend().Now() <= closeAt, "the show ends when its window is closed");
  FUZZ_CHECK(DosOpenStreamCount() == 0, "every file is closed at the end");
  return 0;
}
