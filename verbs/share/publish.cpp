// flipshow publish SHOW DIR: a folder of static files that plays the show in a browser: the web
// player's site, the packed show and a page that plays it at once, with the show's title, a
// share link and a poster for link previews; or, with --single-file, one page holding it all.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "verbs/command_line.h"
#include "platform/module_loader.h"
#include "media/png_writer.h"
#include "platform/temp_folder.h"
#include "verbs/share/pack.h"
#include "verbs/share/poster.h"
#include "verbs/share/share_verbs.h"
#include "verbs/share/zip_writer.h"

namespace {

namespace fs = std::filesystem;

// The web player's files, as its site holds them.
const char* const kSiteFiles[] = {"index.html", "player.js", "zip.js", "style.css", "favicon.svg", "flipshow.js",
                                  "flipshow.wasm"};
constexpr const char* kShowName = "show.fsz";
constexpr const char* kPosterName = "poster.png";

struct PublishOptions {
  std::vector<std::string> named;  // SHOW and DIR
  std::string show;
  std::string dir;
  std::string title;
  std::string url;   // where DIR is served from, for absolute links
  std::string site;  // the web player's site
  bool force = false;
  bool singleFile = false;
};

bool ReadText(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Where the web player's site is: --site, else beside the program as installed
// (share/flipshow/web) or in its build folder (web/site).
std::string FindSite(const std::string& given, std::string* error) {
  std::vector<fs::path> candidates;
  if (!given.empty()) {
    candidates.push_back(given);
  } else {
    const fs::path program = fs::path(ProgramPath()).parent_path();
    candidates = {program / "../share/flipshow/web", program / "web/site"};
  }
  for (const fs::path& folder : candidates) {
    std::error_code ec;
    bool complete = true;
    for (const char* name : kSiteFiles) complete = complete && fs::is_regular_file(folder / name, ec);
    if (complete) return fs::weakly_canonical(folder, ec).string();
  }
  *error = given.empty() ? "the web player's files are not found beside the program (build them with "
                           "./build.sh web, or give --site DIR)"
                         : "--site: not the web player's files (index.html, flipshow.wasm, …): " + given;
  return "";
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void ReplaceOnce(std::string* text, const std::string& what, const std::string& with) {
  const size_t at = text->find(what);
  if (at != std::string::npos) text->replace(at, what.size(), with);
}

// Script text as it may stand inside a <script> element.
std::string InScript(std::string text) {
  for (size_t at = text.find("</script"); at != std::string::npos; at = text.find("</script", at + 2)) {
    text.replace(at, 2, "<\\/");
  }
  return text;
}

// The page: the site's index.html with the show's title, the show to play, its share link and
// its poster. With `inline` every file's contents go into the page itself.
bool MakePage(const PublishOptions& options, const std::map<std::string, std::vector<uint8_t>>& files,
              std::string* page, std::string* error) {
  const auto text = [&](const char* name) {
    const std::vector<uint8_t>& bytes = files.at(name);
    return std::string(bytes.begin(), bytes.end());
  };
  *page = text("index.html");
  const std::string title = HtmlEscape(options.title);
  const std::string base = options.url.empty() || options.url.back() == '/' ? options.url : options.url + "/";
  const std::string showLink = base + kShowName;
  const std::string poster = options.singleFile ? "data:image/png;base64," + Base64(files.at(kPosterName))
                                                : base + kPosterName;
  std::string head = "<title>" + title + " – FLIPSHOW</title>\n";
  head += "<meta name=\"description\" content=\"" + title + ": a picture show played by FLIPSHOW in the browser\">\n";
  head += "<meta property=\"og:title\" content=\"" + title + "\">\n";
  head += "<meta property=\"og:type\" content=\"website\">\n";
  if (!base.empty()) head += "<meta property=\"og:url\" content=\"" + HtmlEscape(base) + "\">\n";
  head += "<meta property=\"og:image\" content=\"" + HtmlEscape(poster) + "\">\n";
  head += "<meta property=\"og:image:width\" content=\"640\">\n<meta property=\"og:image:height\" content=\"240\">\n";
  head += "<meta property=\"og:image:alt\" content=\"The first screen of " + title + "\">\n";
  if (!options.singleFile) head += "<meta name=\"flipshow-show\" content=\"" + std::string(kShowName) + "\">\n";
  if (page->find("<title>FLIPSHOW</title>\n") == std::string::npos) {
    *error = "the site's index.html has no <title>FLIPSHOW</title> line to put the show's title in";
    return false;
  }
  ReplaceOnce(page, "<title>FLIPSHOW</title>\n", head);
  ReplaceOnce(page, "<span id=\"show-name\" aria-live=\"polite\"></span>",
              "<span id=\"show-name\" aria-live=\"polite\">" + title + "</span>");
  if (!options.singleFile) {
    ReplaceOnce(page, "<details id=\"help\">",
                "<p class=\"hint\">The link to this show: <a id=\"show-link\" href=\"?show=" + HtmlEscape(showLink) +
                    "\">?show=" + HtmlEscape(showLink) + "</a></p>\n\n  <details id=\"help\">");
    return true;
  }
  // One file: the style, the player's code and the show in the page.
  ReplaceOnce(page, "<link rel=\"icon\" href=\"favicon.svg\" type=\"image/svg+xml\">",
              "<link rel=\"icon\" href=\"data:image/svg+xml;base64," + Base64(files.at("favicon.svg")) + "\">");
  ReplaceOnce(page, "<link rel=\"stylesheet\" href=\"style.css\">", "<style>\n" + text("style.css") + "</style>");
  std::string zip = text("zip.js");
  for (size_t at = zip.find("export "); at != std::string::npos; at = zip.find("export ", at)) zip.erase(at, 7);
  std::string player = text("player.js");
  const size_t import = player.find("import {");
  if (import != std::string::npos) player.erase(import, player.find('\n', import) + 1 - import);
  const std::string data = "<script type=\"application/octet-stream\" id=\"flipshow-wasm\">" +
                           Base64(files.at("flipshow.wasm")) + "</script>\n" +
                           "<script type=\"application/octet-stream\" id=\"flipshow-show\" data-name=\"" + title +
                           "\">" + Base64(files.at(kShowName)) + "</script>\n";
  ReplaceOnce(page, "<script src=\"flipshow.js\"></script>\n<script type=\"module\" src=\"player.js\"></script>",
              data + "<script>\n" + InScript(text("flipshow.js")) + "\n</script>\n<script type=\"module\">\n" +
                  InScript(zip + "\n" + player) + "\n</script>");
  return true;
}

template <std::string PublishOptions::*field>
bool TakeText(PublishOptions* o, const std::string& v, std::string*) {
  o->*field = v;
  return true;
}

const OptionSpec<PublishOptions> kPublishOptions[] = {
    {{"SHOW", nullptr, nullptr, "", "the show (as flipshow pack takes it), then the folder to write (DIR)", kEveryRun},
     [](PublishOptions* o, const std::string& v, std::string*) {
       o->named.push_back(v);
       return true;
     }},
    {{"--single-file", nullptr, nullptr, "", "write DIR/index.html alone, with the player, the show and the poster "
      "in it", kEveryRun},
     [](PublishOptions* o, const std::string&, std::string*) { return o->singleFile = true; }},
    {{"--title", nullptr, "TEXT", "", "the page's title (default: the show's file or folder name)", kEveryRun},
     TakeText<&PublishOptions::title>},
    {{"--url", nullptr, "URL", "", "where DIR will be served from, for absolute links and the preview image",
      kEveryRun},
     TakeText<&PublishOptions::url>},
    {{"--site", nullptr, "DIR", "", "the web player's files (default: beside the program, installed or built)",
      kEveryRun},
     TakeText<&PublishOptions::site>},
    {{"--force", nullptr, nullptr, "", "replace DIR when it is already there and not empty", kEveryRun},
     [](PublishOptions* o, const std::string&, std::string*) { return o->force = true; }},
};

bool ShowAndDir(PublishOptions* options, std::string* error) {
  if (options->named.size() != 2) {
    *error = "give the show and the folder to write";
    return false;
  }
  options->show = options->named[0];
  options->dir = options->named[1];
  if (options->title.empty()) {
    fs::path name = fs::path(options->show).lexically_normal();
    if (name.filename().empty()) name = name.parent_path();
    options->title = fs::is_directory(name) ? name.filename().string() : name.stem().string();
  }
  return true;
}

const VerbText& PublishText() {
  static const VerbText text = {
      "flipshow publish",
      "usage: flipshow publish SHOW DIR [--single-file] [--title TEXT] [--url URL] [--site DIR] [--force]\n"
      "Writes a folder of static files that plays the show in a browser: the web player, the show\n"
      "packed as flipshow pack packs it (show.fsz), its poster (poster.png: the screen at the first\n"
      "wait for Enter after one Enter) and an index.html that plays it at once, with the show's title,\n"
      "a share link (?show=) and the poster for link previews.\n",
      "\nExit status 0 written, 1 the show has errors or DIR cannot be written (nothing is left of it),\n"
      "2 a bad command line (DIR already there and not empty, DIR inside the show).\n"};
  return text;
}

// Writes `files` into a new folder beside `dir` and puts it in place of `dir`: nothing is
// left of a folder half written.
bool WriteFolder(const std::string& dir, const std::map<std::string, std::vector<uint8_t>>& files,
                 std::string* error) {
  const fs::path target = fs::absolute(dir).lexically_normal();
  const fs::path staging = target.parent_path() / ("." + target.filename().string() + ".part");
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (!fs::create_directories(staging, ec)) {
    *error = "cannot make " + staging.string() + ": " + ec.message();
    return false;
  }
  for (const auto& [name, bytes] : files) {
    if (!WriteFileWhole((staging / name).string(), bytes, error)) {
      fs::remove_all(staging, ec);
      return false;
    }
  }
  fs::remove_all(target, ec);
  fs::rename(staging, target, ec);
  if (ec) {
    *error = "cannot put " + dir + " in place: " + ec.message();
    fs::remove_all(staging, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string PublishUsage() { return VerbUsage(PublishText(), PublishOptionInfos()); }

std::vector<const OptionInfo*> PublishOptionInfos() { return VerbOptionInfos<PublishOptions>(kPublishOptions); }

int PublishMain(const std::vector<std::string>& args, PosterRenderer renderPoster) {
  PublishOptions options;
  const int answered =
      ReadCommandLine<PublishOptions>(args, kPublishOptions, PublishText(), &options, stdout, stderr, ShowAndDir);
  if (answered != kRunTheVerb) return answered;
  std::string error;
  if (const std::string why = RefuseOutput(options.show, options.dir, options.force, "DIR"); !why.empty()) {
    std::fprintf(stderr, "flipshow publish: %s\n", why.c_str());
    return 2;
  }
  ShowFiles show;
  if (const int status = ReadShowForPacking("publish", options.show, &show); status != 0) return status;
  const std::string site = FindSite(options.site, &error);
  if (site.empty()) {
    std::fprintf(stderr, "flipshow publish: %s\n", error.c_str());
    return options.site.empty() ? 1 : 2;
  }
  std::map<std::string, std::vector<uint8_t>> files;
  if (!PackedBytes(show, &files[kShowName], &error)) {
    std::fprintf(stderr, "flipshow publish: %s\n", error.c_str());
    return 1;
  }
  // The poster, from the packed show as the page plays it.
  TempFolder temp;
  std::vector<uint8_t> screen;
  if (!temp.Make(&error) || !WriteFileWhole((temp.path() / kShowName).string(), files[kShowName], &error) ||
      !renderPoster((temp.path() / kShowName).string(), &screen, &error)) {
    std::fprintf(stderr, "flipshow publish: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> grays(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  ScreenToGrays(screen.data(), grays.data());
  if (!EncodeGrayPng(grays, kScreenWidth, kScreenHeight, &files[kPosterName])) {
    std::fprintf(stderr, "flipshow publish: cannot make the poster\n");
    return 1;
  }
  for (const char* name : kSiteFiles) {
    std::string text;
    if (!ReadText(fs::path(site) / name, &text)) {
      std::fprintf(stderr, "flipshow publish: cannot read %s/%s\n", site.c_str(), name);
      return 1;
    }
    files[name].assign(text.begin(), text.end());
  }
  std::string page;
  if (!MakePage(options, files, &page, &error)) {
    std::fprintf(stderr, "flipshow publish: %s\n", error.c_str());
    return 1;
  }
  if (options.singleFile) files.clear();
  files["index.html"].assign(page.begin(), page.end());
  if (!WriteFolder(options.dir, files, &error)) {
    std::fprintf(stderr, "flipshow publish: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
