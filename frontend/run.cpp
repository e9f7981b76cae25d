#include "frontend/run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/entry.h"
#include "frontend/headless_backend.h"
#include "frontend/png_writer.h"
#include "frontend/sdl_backend.h"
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

// The drives of a single script played from a host folder: the script's folder is drive S:,
// and drive D: is a private temporary folder whose DATA\FLIPSHOW\FLIPSHOW.TXT names the
// script. D: has no folder for the state file, so nothing is written anywhere.
class SingleScriptDrives {
 public:
  ~SingleScriptDrives() {
    std::error_code ec;
    if (!temp_.empty()) std::filesystem::remove_all(temp_, ec);
  }

  bool Map(const std::string& scriptFile, std::string* error) {
    const std::filesystem::path script = std::filesystem::absolute(scriptFile);
    std::string name;
    if (!Utf8ToCp932(script.filename().string(), &name)) {
      *error = "the script's name has no DOS form: " + script.filename().string();
      return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "flipshow-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      *error = "cannot make a temporary folder in " + std::filesystem::temp_directory_path().string();
      return false;
    }
    temp_ = pattern;
    std::error_code ec;
    std::filesystem::create_directories(temp_ / "DATA" / "FLIPSHOW", ec);
    std::ofstream list(temp_ / "DATA" / "FLIPSHOW" / "FLIPSHOW.TXT", std::ios::binary);
    list << kScriptDrive << ":\\" << name << "\r\n";
    list.close();
    if (ec || !list) {
      *error = "cannot write the list file in " + temp_.string();
      return false;
    }
    DosMapDrive(kScriptDrive, script.parent_path().string());
    DosMapDrive('D', temp_.string());
    return true;
  }

  static constexpr char kScriptDrive = 'S';

 private:
  std::filesystem::path temp_;
};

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
  SingleScriptDrives single;
  std::string why;
  if (!options.scriptFile.empty() && !single.Map(options.scriptFile, &why)) {
    std::fprintf(stderr, "flipshow: %s\n", why.c_str());
    return 2;
  }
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

  std::unique_ptr<HeadlessBackend> headless;
  std::unique_ptr<SdlBackend> desktop;
  if (options.headless) {
    headless = std::make_unique<HeadlessBackend>(options.keys, options.until, options.battery);
    if (!options.frames.empty()) headless->WriteFramesTo(options.frames);
    HostInstallBackend(headless.get());
  } else {
    DesktopSettings settings;
    settings.scale = options.scale;
    settings.fullscreen = options.fullscreen;
    settings.palette = options.grayPalette ? Palette::kGray : Palette::kLcd;
    settings.mute = options.mute;
    settings.battery = options.batteryGiven ? options.battery : -1;
    desktop = std::make_unique<SdlBackend>();
    if (!desktop->Open(settings, &why)) {
      std::fprintf(stderr, "flipshow: %s; try --headless\n", why.c_str());
      if (log != nullptr) std::fclose(log);
      return 2;
    }
    HostInstallBackend(desktop.get());
  }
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
  if (headless != nullptr && headless->frameWriteFailed()) {
    std::fprintf(stderr, "flipshow: --frames: cannot write frames into %s\n", options.frames.c_str());
    status = 2;
  }
  return status;
}
