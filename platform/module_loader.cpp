#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

std::string ProgramPath() {
#if defined(__linux__)
  // The link read straight into a buffer that grows until the whole name fits.
  std::string self(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length < 0) return "";
    if (static_cast<size_t>(length) < self.size()) {
      self.resize(static_cast<size_t>(length));
      return self;
    }
    self.resize(self.size() * 2);
  }
#endif
  return "";
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::vector<std::string> ModuleCandidates(const std::string& programPath, const char* fileName) {
  if (programPath.empty()) return {};
  const fs::path folder = fs::path(programPath).parent_path();
  return {(folder / fileName).string(), (folder / FLIPSHOW_MODULES_FROM_BIN / fileName).lexically_normal().string()};
}

bool LoadLibraryFunctions(const char* soname, std::initializer_list<LibraryFunction> functions, std::string* error) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *error = std::string(soname) + " cannot be loaded: " + OneLine(dlerror());
    return false;
  }
  for (const LibraryFunction& function : functions) {
    *function.address = dlsym(library, function.name);
    if (*function.address == nullptr) {
      *error = std::string(soname) + " cannot be used: it has no " + function.name;
      return false;
    }
  }
  return true;
}

void* LoadModuleEntry(const char* fileName, const char* entry, const char* part, std::string* error) {
  const std::string failed = std::string(part) + " cannot be loaded: ";
  const std::vector<std::string> candidates = ModuleCandidates(ProgramPath(), fileName);
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    // Never unloaded: a module's libraries may leave threads and handlers behind.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      *error = failed + OneLine(dlerror());
      return nullptr;
    }
    void* found = dlsym(module, entry);
    if (found == nullptr) *error = failed + path + " has no " + entry;
    return found;
  }
  std::string where;
  for (const std::string& path : candidates) where += (where.empty() ? "" : " nor ") + path;
  *error = failed + "there is no " + (where.empty() ? std::string(fileName) : where);
  return nullptr;
}
