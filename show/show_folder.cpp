#include "show/show_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "show/show_kind.h"
#include "platform/dos/drives.h"

namespace {

namespace fs = std::filesystem;

// How much of a script is read for its -h lines, and of a hotspot file for its entries.
constexpr size_t kScriptReadLimit = 1 << 20;
// The longest name a hotspot entry holds.
constexpr size_t kHotspotNameLimit = 79;

std::string AsciiLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The CP932 form of a host name: a UTF-8 name converted, or a name of raw CP932 bytes as it is.
bool Cp932Name(const std::string& host, std::string* cp932) {
  if (Utf8ToCp932(host, cp932)) return true;
  std::string utf8;
  if (!Cp932ToUtf8(host, &utf8)) return false;
  *cp932 = host;
  return true;
}

// The DOS form of a name a script gives (CP932), when it names a file at the top of the
// script's own folder; "" otherwise.
std::string TopLevelForm(const std::string& name) {
  if (name.find(':') != std::string::npos) return "";
  const std::vector<std::string> parts = DosSplitComponents(name.c_str());
  std::string form;
  if (parts.size() != 1 || parts[0] != name || !DosShortForm(name, &form)) return "";
  return form;
}

// The start of a DOS text file: up to kScriptReadLimit bytes, ending at a Ctrl-Z.
std::string ReadText(const fs::path& path) {
  std::string text;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return text;
  text.resize(kScriptReadLimit);
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  if (const size_t end = text.find('\x1a'); end != std::string::npos) text.resize(end);
  return text;
}

// The hotspot file names of a script's -h lines (the rest of the line after "-h" and blanks).
void AddHotspotFiles(const std::string& script, std::set<std::string>* forms) {
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() < 2 || line[0] != '-' || (line[1] != 'h' && line[1] != 'H')) continue;
    size_t name = 2;
    while (name < line.size() && line[name] == ' ') ++name;
    const std::string form = TopLevelForm(line.substr(name));
    if (!form.empty()) forms->insert(form);
  }
}

// The script names of a hotspot file's entries, "X,Y NAME" one after another, up to the first
// that does not match.
void AddHotspotScripts(const std::string& text, std::set<std::string>* forms) {
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  };
  auto number = [&] {
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at > digits;
  };
  for (;;) {
    skipSpace();
    if (!number() || at >= text.size() || text[at] != ',') return;
    ++at;
    skipSpace();
    if (!number()) return;
    skipSpace();
    const size_t name = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) && at - name < kHotspotNameLimit) ++at;
    if (at == name) return;
    const std::string form = TopLevelForm(text.substr(name, at - name));
    if (!form.empty()) forms->insert(form);
  }
}

struct Candidate {
  std::string host;   // the host name
  std::string cp932;  // the name as the player sees it
  std::string form;   // its DOS form, "" when it has none
};

}  // namespace

bool IsDriveTree(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])) && entry.is_directory(ec)) return true;
  }
  return false;
}

std::string FolderListFile(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (AsciiLower(name) == "flipshow.txt" && entry.is_regular_file(ec)) return name;
  }
  return "";
}

FolderScripts ListFolderScripts(const std::string& folder) {
  std::vector<Candidate> candidates;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string host = entry.path().filename().string();
    if (!NameEndsWith(host, ".txt") || !entry.is_regular_file(ec)) continue;
    Candidate c{host, "", ""};
    if (Cp932Name(host, &c.cp932) && !DosShortForm(c.cp932, &c.form)) c.form.clear();
    candidates.push_back(c);
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    const std::string la = AsciiLower(a.host), lb = AsciiLower(b.host);
    return la != lb ? la < lb : a.host < b.host;
  });

  // Hotspot files, and the scripts they name, are parts of the scripts that jump to them.
  std::set<std::string> hotspotFiles, parts;
  for (const Candidate& c : candidates) AddHotspotFiles(ReadText(fs::path(folder) / c.host), &hotspotFiles);
  for (const Candidate& c : candidates) {
    if (!c.form.empty() && hotspotFiles.count(c.form) != 0) {
      parts.insert(c.form);
      AddHotspotScripts(ReadText(fs::path(folder) / c.host), &parts);
    }
  }

  FolderScripts out;
  std::map<std::string, std::string> taken;  // DOS form -> host name
  std::vector<std::string> beyond;
  for (const Candidate& c : candidates) {
    if (c.form.empty()) {
      out.warnings.push_back(c.host + " has no DOS name (a blank or a second dot in it, or a character DOS has not): "
                             "left out of the list");
      continue;
    }
    if (parts.count(c.form) != 0) continue;
    // The player finds the script by its DOS name as the DOS layer finds any name.
    const std::string found = DosFindName(folder, c.form);
    if (found.empty()) {
      out.warnings.push_back(c.host + " is " + c.form + " to DOS, as another name there is, so the player finds neither: " +
                             c.host + " left out of the list");
      continue;
    }
    if (found != c.host || taken.count(c.form) != 0) {
      out.warnings.push_back(c.host + " and " + (found != c.host ? found : taken[c.form]) + " are both " + c.form +
                             " to DOS: " + c.host + " left out of the list");
      continue;
    }
    taken[c.form] = c.host;
    if (out.names.size() < kListScripts) {
      out.names.push_back(c.form);
    } else {
      beyond.push_back(c.host);
    }
  }
  if (!beyond.empty()) {
    out.warnings.push_back(std::to_string(kListScripts + beyond.size()) + " scripts, and a list names " +
                           std::to_string(kListScripts) + ": " + beyond.front() + (beyond.size() > 1 ? " and the " +
                           std::to_string(beyond.size() - 1) + " after it" : std::string()) + " left out");
  }
  return out;
}
