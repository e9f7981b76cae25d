#include "show/demo_show.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The player's state file (D:\登録ｿﾌﾄ\FLIPSHOW.TMP): a copy of a show played before would
// start where that one was left.
constexpr const char* kStateFileName = "FLIPSHOW.TMP";

bool IsStateFile(const fs::path& path) {
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name == kStateFileName;
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Copies the show below `from` into the new folder `to`, every file and folder writable by the
// user (an installed show is often read-only), without the state file. False with the reason.
bool CopyShow(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  const auto writable = fs::perms::owner_read | fs::perms::owner_write;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / it->path().lexically_relative(from);
    if (it->is_directory(ec)) {
      fs::create_directory(target, ec);
      if (!ec) fs::permissions(target, writable | fs::perms::owner_exec, fs::perm_options::add, ec);
    } else if (!IsStateFile(it->path())) {
      fs::copy_file(it->path(), target, ec);
      if (!ec) fs::permissions(target, writable, fs::perm_options::add, ec);
    }
    if (ec) {
      *error = "cannot copy the demo show into " + to.parent_path().string() + ": " + target.string() + ": " +
               ec.message();
      return false;
    }
  }
  if (ec) *error = "cannot read the demo show in " + from.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

std::vector<std::string> DemoShowCandidates(const std::string& programPath) {
  if (programPath.empty()) return {};
  const fs::path folder = fs::path(programPath).parent_path();
  return {(folder / FLIPSHOW_DEMO_BESIDE_PROGRAM).lexically_normal().string(),
          (folder / FLIPSHOW_DEMO_FROM_BIN).lexically_normal().string()};
}

std::string DemoCopyFolder(std::string* error) {
  const char* data = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (data != nullptr && fs::path(data).is_absolute()) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".local" / "share";
  } else {
    *error = "--demo: no folder for the copy of the demo show: HOME and XDG_DATA_HOME are unset";
    return "";
  }
  return (base / "flipshow" / "demo").lexically_normal().string();
}

std::string PrepareDemoCopy(const std::string& programPath, std::string* error) {
  const std::string copy = DemoCopyFolder(error);
  if (copy.empty() || IsFolder(copy)) return copy;

  std::string bundled;
  const std::vector<std::string> candidates = DemoShowCandidates(programPath);
  for (const std::string& candidate : candidates) {
    if (IsFolder(candidate)) {
      bundled = candidate;
      break;
    }
  }
  if (bundled.empty()) {
    std::string where;
    for (const std::string& c : candidates) where += (where.empty() ? "" : " nor ") + c;
    *error = "--demo: the demo show is not installed: there is no " + (where.empty() ? "program folder" : where);
    return "";
  }
  // Made beside the copy's place and renamed into it whole, so an interrupted copy leaves no
  // half of a show to be played the next time.
  const fs::path parent = fs::path(copy).parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  std::string temp = (parent / ".demo-XXXXXX").string();
  if (ec || mkdtemp(temp.data()) == nullptr) {
    *error = "--demo: cannot make a folder in " + parent.string() + (ec ? ": " + ec.message() : "");
    return "";
  }
  const bool copied = CopyShow(bundled, temp, error);
  if (copied) fs::rename(temp, copy, ec);
  if (!copied || ec) fs::remove_all(temp, ec);
  if (!copied) return "";
  if (!IsFolder(copy)) {  // another run that made its copy at the same time has it in place
    *error = "--demo: cannot put the copy of the demo show in " + copy;
    return "";
  }
  return copy;
}
