#include "tools/check/show_fix.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const char kBom[] = "\xEF\xBB\xBF";

bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *bytes = out.str();
  return true;
}

// Writes the bytes through a new file beside the old one, then puts it in the old one's place.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string fresh = path + ".fixing";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(fresh, ec);
      *error = "cannot write " + fresh;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(fresh, path, ec);
  if (ec) {
    fs::remove(fresh, ec);
    *error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::string FixedText(const std::string& bytes, bool list, const std::string& path, std::vector<FixChange>* changes) {
  std::string text = bytes;
  if (text.compare(0, 3, kBom) == 0) {
    text.erase(0, 3);
    changes->push_back({path, 1, "the UTF-8 byte-order mark removed"});
  }
  // The player reads up to the first Ctrl-Z; what follows stays as it is.
  const size_t stop = std::min(text.find('\x1A'), text.size());
  std::string out;
  out.reserve(text.size() + 64);
  int32_t line = 1;
  size_t crs = 0;
  int32_t firstCr = 0;
  for (size_t i = 0; i < stop; ++i) {
    const char c = text[i];
    out += c;
    if (c == '\n') ++line;
    if (c == '\r' && i + 1 < stop && text[i + 1] != '\n' && text[i + 1] != '\r') {
      out += '\n';
      if (crs++ == 0) firstCr = line;
      ++line;
    }
  }
  out.append(text, stop, std::string::npos);
  if (crs > 0) {
    changes->push_back({path, firstCr, std::to_string(crs) + (crs == 1 ? " line end" : " line ends") +
                                           " of CR alone made CR LF"});
  }
  if (list) {
    // Line by line, '/' in a path becomes '\'.
    std::string fixed;
    size_t start = 0;
    int32_t at = 1;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      end = end == std::string::npos ? out.size() : end + 1;
      std::string piece = out.substr(start, end - start);
      if (piece.find('/') != std::string::npos) {
        for (char& c : piece) c = c == '/' ? '\\' : c;
        changes->push_back({path, at, "'/' made '\\' in the path"});
      }
      fixed += piece;
      start = end;
      ++at;
    }
    out = fixed;
  }
  return out;
}

bool FixShow(const std::string& folder, const std::string& copy, const std::set<std::string>& texts,
             const std::string& list, std::vector<FixChange>* changes, std::string* error) {
  std::error_code ec;
  const std::string from = fs::weakly_canonical(folder, ec).string();
  std::string to = from;
  if (!copy.empty()) {
    if (fs::exists(copy, ec)) {
      *error = copy + " is there already: remove it, or fix the show in place with --in-place";
      return false;
    }
    fs::copy(from, copy, fs::copy_options::recursive, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(copy, ignored);
      *error = "cannot copy " + from + " to " + copy + ": " + ec.message();
      return false;
    }
    to = fs::weakly_canonical(copy, ec).string();
  }
  for (const std::string& text : texts) {
    const std::string canonical = fs::weakly_canonical(text, ec).string();
    if (canonical.compare(0, from.size() + 1, from + "/") != 0) continue;  // outside the show's folder
    const std::string target = to + canonical.substr(from.size());
    std::string bytes;
    if (!ReadWhole(target, &bytes)) {
      *error = "cannot read " + target;
      return false;
    }
    const std::string fixed = FixedText(bytes, text == list, target, changes);
    if (fixed != bytes && !WriteWhole(target, fixed, error)) return false;
  }
  return true;
}
