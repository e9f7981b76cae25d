#include "verbs/share/pack.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "verbs/command_line.h"
#include "verbs/share/share_verbs.h"
#include "verbs/share/zip_writer.h"

namespace {

namespace fs = std::filesystem;

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool PackedBytes(const ShowFiles& show, std::vector<uint8_t>* zip, std::string* error) {
  std::vector<PackEntry> entries;
  for (const ShowFile& file : show.files()) {
    PackEntry entry{file.name, {}};
    if (!file.host.empty() && !ReadWhole(file.host, &entry.data)) {
      *error = "cannot read " + file.host;
      return false;
    }
    entries.push_back(std::move(entry));
  }
  return EncodeZip(entries, zip, error);
}

std::string RefuseOutput(const std::string& show, const std::string& out, bool force, const char* what) {
  std::error_code ec;
  const fs::path shown = fs::weakly_canonical(show, ec);
  const fs::path target = fs::weakly_canonical(out, ec);
  if (target == shown) return std::string(what) + " is the show itself: " + out;
  if (fs::is_directory(shown, ec)) {
    const fs::path relative = target.lexically_relative(shown);
    if (!relative.empty() && *relative.begin() != "..") {
      return std::string(what) + " lies inside the show's folder, where it would become part of the show: " + out;
    }
  }
  if (!force && fs::exists(fs::symlink_status(out, ec))) {
    if (!fs::is_directory(out, ec) || !fs::is_empty(out, ec)) {
      return std::string(what) + " is already there (--force replaces it): " + out;
    }
  }
  return "";
}

int ReadShowForPacking(const char* verb, const std::string& show, ShowFiles* files) {
  std::string error;
  if (!files->Read(show, &error)) {
    std::fprintf(stderr, "flipshow %s: %s\n", verb, error.c_str());
    return files->status();
  }
  if (files->report().Count(Severity::kError) > 0) {
    files->report().WriteText(stderr);
    std::fprintf(stderr, "flipshow %s: %s has errors (flipshow check names them): nothing written\n", verb,
                 show.c_str());
    return 1;
  }
  return 0;
}

namespace {

struct PackCommand {
  std::vector<std::string> named;  // SHOW and OUT
  bool force = false;
  bool list = false;
};

const OptionSpec<PackCommand> kPackOptions[] = {
    {{"SHOW", nullptr, nullptr, "", "the show (a copy of a device's drives, a folder of scripts, a script, an archive), "
      "then the file to write (OUT.fsz)", kEveryRun},
     [](PackCommand* c, const std::string& v, std::string*) {
       c->named.push_back(v);
       return true;
     }},
    {{"--force", nullptr, nullptr, "", "replace OUT when it is already there", kEveryRun},
     [](PackCommand* c, const std::string&, std::string*) { return c->force = true; }},
    {{"--list", nullptr, nullptr, "", "write nothing: print each file that would go in, and why", kEveryRun},
     [](PackCommand* c, const std::string&, std::string*) { return c->list = true; }},
};

bool ShowAndOut(PackCommand* c, std::string* error) {
  if (c->named.size() == 2 || (c->list && c->named.size() == 1)) return true;
  *error = "give the show and the file to write";
  return false;
}

const VerbText& PackText() {
  static const VerbText text = {
      "flipshow pack",
      "usage: flipshow pack SHOW OUT.fsz [--force] [--list]\n"
      "Checks the show and writes one zip of exactly the files it uses: the list file, the scripts the\n"
      "list and the hotspot files reach, their pictures and hotspot files, the battery icon's library,\n"
      "and the state file's folder, empty. Two packs of the same show are the same bytes.\n",
      "\nExit status 0 packed, 1 the show has errors or OUT cannot be written (nothing is left of it),\n"
      "2 a bad command line (OUT already there, OUT inside the show).\n"};
  return text;
}

}  // namespace

std::string PackUsage() { return VerbUsage(PackText(), PackOptionInfos()); }

std::vector<const OptionInfo*> PackOptionInfos() { return VerbOptionInfos<PackCommand>(kPackOptions); }

int PackMain(const std::vector<std::string>& args) {
  PackCommand command;
  const int answered = ReadCommandLine<PackCommand>(args, kPackOptions, PackText(), &command, stdout, stderr, ShowAndOut);
  if (answered != kRunTheVerb) return answered;
  const std::string& show = command.named[0];
  if (!command.list) {
    if (const std::string why = RefuseOutput(show, command.named[1], command.force, "OUT"); !why.empty()) {
      std::fprintf(stderr, "flipshow pack: %s\n", why.c_str());
      return 2;
    }
  }
  ShowFiles files;
  if (const int status = ReadShowForPacking("pack", show, &files); status != 0) return status;
  if (command.list) {
    for (const ShowFile& file : files.files()) std::printf("%s\t%s\n", file.name.c_str(), file.why.c_str());
    return 0;
  }
  std::vector<uint8_t> zip;
  std::string error;
  if (!PackedBytes(files, &zip, &error) || !WriteFileWhole(command.named[1], zip, &error)) {
    std::fprintf(stderr, "flipshow pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
