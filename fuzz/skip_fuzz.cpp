// Skipping quiet stretches changes nothing a run writes: a show and a key list made from the
// input are played by the real run twice, with the host skipping its quiet stretches and with
// --no-idle-skip, and the GIF, the frames, the final screen, the state file, both logs and the
// exit status must be the same byte for byte.
//
// Input: the choices that make the case (tests/support/skip_differential.h), one byte each
// for a choice among at most 256 things, two for more; a choice past the end of the input is
// 0, so a short input is a small show with few keys; waits as kSkipFuzzLimits allows.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/support/skip_differential.h"
#include "tests/support/temp_tree.h"

namespace {

std::string IconLibrary() {
#ifdef FLIPSHOW_UNISHELL_DLL
  const std::vector<uint8_t> bytes = ReadHostFile(FLIPSHOW_UNISHELL_DLL);
  return std::string(bytes.begin(), bytes.end());
#else
  return "";
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string icons = IconLibrary();
  ByteChoices choices(data, size);
  const SkipCase c = MakeSkipCase(choices, icons, kSkipFuzzLimits);
  const std::string differences = CompareSkipping(c);
  FUZZ_CHECK(differences.empty(), "skipping changed what the run wrote (keys " + c.keys + "):\n" + differences);
  return 0;
}
