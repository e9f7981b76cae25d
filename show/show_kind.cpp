#include "show/show_kind.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "show/archive.h"
#include "show/slideshow.h"

ShowKind ShowKindOf(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return ShowKind::kFolder;
  if (NameEndsWith(path, ".txt")) return ShowKind::kScript;
  if (IsPictureFile(path)) return ShowKind::kPicture;
  if (IsArchive(path)) return ShowKind::kArchive;
  return ShowKind::kScript;
}

bool NameEndsWith(const std::string& path, const char* ending) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t n = std::strlen(ending);
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[name.size() - n + i]);
    if (std::tolower(c) != std::tolower(static_cast<unsigned char>(ending[i]))) return false;
  }
  return true;
}

const char* ShowKindName(ShowKind kind) {
  switch (kind) {
    case ShowKind::kScript:
      return "a script";
    case ShowKind::kFolder:
      return "a folder";
    case ShowKind::kArchive:
      return "an archive";
    case ShowKind::kPicture:
      return "a picture";
  }
  return "";
}
