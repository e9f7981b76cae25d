// A folder tree made for one test and removed after it: drive folders, files, and reading
// back what the player wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // Host path below the root ("A/BMP/X.BMP"); UTF-8.
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // Writes a file, making its folders. `relative` is a host path below the root, UTF-8.
  void Write(const std::string& relative, const std::string& bytes) const;
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  void MakeDir(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  // Maps this tree as the DOS drive root (drive X: is root/X).
  void MapAsRoot() const;

 private:
  std::string root_;
};

// The bytes of a host file (empty when it cannot be read).
std::vector<uint8_t> ReadHostFile(const std::string& hostPath);

// CP932 bytes of a UTF-8 text (for paths and texts the player sees as Shift_JIS).
std::string Sjis(const std::string& utf8);
