#include "frontend/run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/entry.h"
#include "frontend/headless_backend.h"
#include "frontend/png_writer.h"
#include "platform/dos/drives.h"
#include "platform/dos/heap.h"
#include "platform/host/runtime.h"
#include "platform/host/screen.h"

namespace {

void WriteLogLine(const HostCallRecord& call, void* context) {
  std::FILE* out = static_cast<std::FILE*>(context);
  const std::string line = HostFormatCall(call);
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
}

// The folder part of a DOS path, with its drive: "A:\BIN\X.EXE" gives "A:\BIN".
std::string DosFolderOf(const std::string& dosPath) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(dosPath[i]);
    if (IsCp932Lead(c) && i + 1 < dosPath.size()) {
      ++i;
    } else if (c == '\\' || c == ':') {
      cut = i;
    }
  }
  if (cut == std::string::npos) return "";
  return dosPath.substr(0, dosPath[cut] == ':' ? cut + 1 : cut);
}

}  // namespace

int RunPlayer(const Options& options) {
  std::string program;
  if (!Utf8ToCp932(options.program, &program)) {
    std::fprintf(stderr, "flipshow: --program: not a name the player can take: %s\n", options.program.c_str());
    return 2;
  }
  DosClearDrives();
  if (!options.root.empty()) DosMapRoot(options.root);
  for (const auto& [letter, folder] : options.drives) DosMapDrive(letter, folder);
  const std::string folder = DosFolderOf(program);
  if (!folder.empty()) DosSetCurrentDir(folder.c_str());

  if (options.heapLimit != 0) HeapSetBudget(options.heapLimit);

  if (!options.frames.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.frames, ec);
  }
  std::FILE* log = nullptr;
  if (!options.log.empty()) {
    log = std::fopen(options.log.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "flipshow: --log: cannot write %s\n", options.log.c_str());
      return 2;
    }
  }

  HeadlessBackend backend(options.keys, options.until, options.battery);
  if (!options.frames.empty()) backend.WriteFramesTo(options.frames);
  HostInstallBackend(&backend);
  HostReset();
  HostKeepCallLog(false);
  HostSetCallSink(log != nullptr ? WriteLogLine : nullptr, log);

  std::vector<char> programArg(program.begin(), program.end());
  programArg.push_back('\0');
  char* argv[] = {programArg.data(), nullptr};
  const int16_t exitValue = PlayerMain(1, argv);

  HostSetCallSink(nullptr, nullptr);
  HostInstallBackend(nullptr);
  int status = static_cast<uint8_t>(exitValue);
  if (log != nullptr) std::fclose(log);
  if (!options.dumpScreen.empty()) {
    std::ofstream out(options.dumpScreen, std::ios::binary);
    out.write(reinterpret_cast<const char*>(screenMemory), kScreenBytes);
    if (!out) {
      std::fprintf(stderr, "flipshow: --dump-screen: cannot write %s\n", options.dumpScreen.c_str());
      status = 2;
    }
  }
  if (!options.screenshot.empty() && !WriteScreenPng(options.screenshot, screenMemory)) {
    std::fprintf(stderr, "flipshow: --screenshot: cannot write %s\n", options.screenshot.c_str());
    status = 2;
  }
  if (backend.frameWriteFailed()) {
    std::fprintf(stderr, "flipshow: --frames: cannot write frames into %s\n", options.frames.c_str());
    status = 2;
  }
  return status;
}
