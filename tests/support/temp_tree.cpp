/*
 * Owns a uniquely named temporary folder for the life of the object and reads and writes files by
 * paths relative to it. MapAsRoot ties it to the player: from then on DOS drives are the folders
 * directly below the root. The two free functions at the end serve tests that need raw file bytes
 * or CP932 text.
 */
#include "tests/support/temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/dos/drives.h"

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "flipshow-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so `pattern` holds the real name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void TempTree::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = fs::path(root_) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempTree::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  Write(relative, std::string(bytes.begin(), bytes.end()));
}

void TempTree::MakeDir(const std::string& relative) const { fs::create_directories(fs::path(root_) / relative); }

bool TempTree::Exists(const std::string& relative) const { return fs::exists(fs::path(root_) / relative); }

std::string TempTree::Read(const std::string& relative) const {
  std::ifstream in(fs::path(root_) / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void TempTree::MapAsRoot() const {
  // Earlier mappings are cleared first, so none of them outlives the switch to this tree.
  DosClearDrives();
  DosMapRoot(root_);
}

std::vector<uint8_t> ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  // Stream buffer iterators take every byte, whitespace included.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Sjis(const std::string& utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, &out)) throw std::runtime_error("not representable in CP932: " + utf8);
  return out;
}
