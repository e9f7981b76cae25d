// The readers of the player's own text files: the state file and the list file as start-up
// and the function keys read them, the state file written back and read again, and the
// hotspot file of a "-h" command with the nested step it runs.
//
// Input: a set-up byte, the list line to read (16 bits), the view origin (x, y, 16 bits
// each), then three parts: the state file, the list file, the hotspot file (A:\H\SPOTS.TXT).
//   set-up bits 0-1    the program: A:\FLIPSH10.EXE, C:\BIN\FLIPSH7.EXE, A:\FLIPSHOW.EXE,
//                      A:\MACOS.EXE
//   set-up bit 2       the list file lies in the inbox folder (otherwise in D:\DATA\FLIPSHOW)
//   set-up bit 3       on drive A instead of D
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/player_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/stream.h"
#include "script/hotspot_jump.h"
#include "script/launch_files.h"
#include "script/text_routines.h"
#include "tests/support/show_builder.h"

namespace {

const char* const kPrograms[] = {"A:\\FLIPSH10.EXE", "C:\\BIN\\FLIPSH7.EXE", "A:\\FLIPSHOW.EXE", "A:\\MACOS.EXE"};
const char kStateFile[] = "D/登録ｿﾌﾄ/FLIPSHOW.TMP";
const char kHotspotCommand[] = "-h SPOTS.TXT";

// A text field of the player holds its terminator.
bool Terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void CheckFields(const char* when) {
  FUZZ_CHECK(Terminated(player.scriptPath, kPathSize) && Terminated(player.missingName, kPathSize) &&
                 Terminated(player.listPath, kListPathSize),
             std::string("text fields terminated ") + when);
  FUZZ_CHECK(DosOpenStreamCount() == 0, std::string("every file closed ") + when);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TempTree& tree = FreshWorld().tree();
  tree.Write("A/H/A.TXT", "-c 3\r\n");
  tree.Write("A/H/P.TXT", "P.MGB x:8 y:4\r\n");
  tree.Write("A/H/N.TXT", "-h SPOTS.TXT\r\n");  // a jump that jumps again
  tree.Write("A/H/K.TXT", "-k+\r\n");
  tree.Write("A/H/P.MGB", PatternMgb(800, 400, true));
  tree.Write("A/BMP/MACBMP.TXT", "-c 1\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t setUp = input.Byte();
  const int16_t listLine = input.Int16();
  const int16_t viewX = input.Int16();
  const int16_t viewY = input.Int16();
  const std::vector<std::string> parts = input.Parts(3);

  TempTree& tree = FreshWorld().tree();
  const std::string listFolder = std::string((setUp & 8) != 0 ? "A" : "D") + ((setUp & 4) != 0 ? "/DATA/受信BOX" : "/DATA/FLIPSHOW");
  for (const char* folder : {"A/DATA", "D/DATA"}) std::filesystem::remove_all(tree.Path(folder));
  tree.Write(kStateFile, parts[0]);
  tree.Write(listFolder + "/FLIPSHOW.TXT", parts[1]);
  tree.Write("A/H/SPOTS.TXT", parts[2]);

  // Start-up, then a function key's list line.
  const char* program = kPrograms[setUp & 3];
  ResolveLaunchFiles(program);
  CheckFields("after start-up");
  const int16_t chosen = player.listIndex;
  const bool listed = player.listPath[0] != '\0';
  const bool found = player.scriptPath[0] != '\0';
  ReadListEntry(listLine);
  CheckFields("after reading a list line");

  // The state written at exit is what the next start-up reads: the same script, no splash.
  player.listIndex = chosen;
  SaveState();
  CheckFields("after saving the state");
  if (listed) {
    ResolveLaunchFiles(program);
    FUZZ_CHECK(player.listIndex == chosen, "the remembered list line comes back");
    FUZZ_CHECK(player.showTitle == 0, "a saved state means no splash");
    FUZZ_CHECK((player.scriptPath[0] != '\0') == found, "the same script is found again");
  }

  // "-h" in a script of A:\H, with the view where the user scrolled it.
  OpenPlayerWindow();
  CopyText(player.scriptPath, "A:\\H\\S.TXT", kPathSize);
  player.scriptDirLen = 4;
  player.viewX = viewX;
  player.viewY = viewY;
  const int16_t result = RunHotspotJump(kHotspotCommand, static_cast<int16_t>(std::strlen(kHotspotCommand)));
  FUZZ_CHECK(result == 0 || result == -2, "hotspot result " + std::to_string(result));
  CheckFields("after a hotspot jump");
  return 0;
}
