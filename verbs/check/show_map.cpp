#include "verbs/check/show_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdio>
#include <map>
#include <set>

#include "media/png_writer.h"
#include "picture/frame_store.h"
#include "verbs/check/picture_probe.h"
#include "verbs/check/show_checker.h"

namespace {

constexpr int kThumbWidth = 200;
constexpr int kThumbHeight = 75;  // the screen's 640 x 240 shape
constexpr int kBoxWidth = 224;
constexpr int kBoxHeight = 150;
constexpr int kGapX = 70;
constexpr int kGapY = 60;
constexpr int kMargin = 30;
constexpr uint8_t kGrays[4] = {255, 170, 85, 0};

// A small gray picture, kept as 8-bit grays.
struct Thumb {
  int width = 0, height = 0;
  int pictureWidth = 0, pictureHeight = 0;  // what it is a copy of
  std::vector<uint8_t> grays;
};

// The picture at a DOS path, loaded by the player's loader and scaled down to fit the thumbnail.
bool MakeThumb(const std::string& dosPath, Thumb* thumb) {
  if (dosPath.empty() || LoadForCheck(dosPath).status != 0) return false;
  const int w = pictureWidth, h = pictureHeight;
  if (w <= 0 || h <= 0) return false;
  const double scale = std::min({1.0, static_cast<double>(kThumbWidth) / w, static_cast<double>(kThumbHeight) / h});
  thumb->width = std::max(1, static_cast<int>(w * scale));
  thumb->height = std::max(1, static_cast<int>(h * scale));
  thumb->pictureWidth = w;
  thumb->pictureHeight = h;
  thumb->grays.resize(static_cast<size_t>(thumb->width) * thumb->height);
  const int16_t groups = GroupCount(w);
  for (int y = 0; y < thumb->height; ++y) {
    const uint8_t* row = PictureRow(static_cast<int16_t>(std::min(h - 1, static_cast<int>(y / scale))), groups);
    for (int x = 0; x < thumb->width; ++x) {
      const int px = std::min(w - 1, static_cast<int>(x / scale));
      thumb->grays[static_cast<size_t>(y) * thumb->width + x] = kGrays[(row[px / 4] >> (2 * (px % 4))) & 3];
    }
  }
  return true;
}

// The thumbnail as a PNG file, by the PNG library with its defaults.
bool EncodePng(const Thumb& thumb, std::vector<uint8_t>* out) {
  return EncodeGrayPng(thumb.grays.data(), thumb.width, thumb.height, 1, false, nullptr, out);
}

std::string Xml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') out += c;
    }
  }
  return out;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// One box of the map: the list, a script or a hotspot file.
struct Node {
  enum Kind { kList, kScript, kHotspots } kind;
  std::string host;
  std::string title;
  std::string picture;  // DOS path of the picture drawn in it
  const ShowGraph::Jump* jump = nullptr;
  bool reached = true;
  double x = 0, y = 0;
};

struct Counts {
  int errors = 0, warnings = 0, notes = 0;
  std::vector<std::string> lines;
};

}  // namespace

bool IsMapName(const std::string& path) {
  std::string lower;
  for (char c : path) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const auto ends = [&](const char* e) {
    const size_t n = std::strlen(e);
    return lower.size() > n && lower.compare(lower.size() - n, n, e) == 0;
  };
  return ends(".svg") || ends(".html") || ends(".htm");
}

std::string ShowMapSvg(const ShowGraph& graph, const Report& report, const MapNames& names) {
  const auto named = [&](const std::string& text) { return names ? names(text) : text; };
  std::vector<Node> nodes;
  std::map<std::string, size_t> byHost;
  const auto add = [&](Node node) {
    if (byHost.count(node.host) > 0) return;
    byHost[node.host] = nodes.size();
    nodes.push_back(std::move(node));
  };
  if (!graph.list.empty()) add({Node::kList, graph.list, BaseName(named(graph.list)), "", nullptr, true});
  for (const ShowGraph::Script& s : graph.scripts) {
    add({Node::kScript, s.host, s.dos.empty() ? BaseName(s.host) : ShownName(s.dos), s.picture, nullptr, s.reached});
  }
  for (const ShowGraph::Jump& j : graph.jumps) add({Node::kHotspots, j.hotspots, BaseName(j.hotspots), j.picture, &j, true});

  std::map<std::string, Counts> findings;
  for (const Problem& p : report.problems()) {
    Counts& c = findings[p.path];
    const Severity severity = ReasonOf(p.reason).severity;
    (severity == Severity::kError ? c.errors : severity == Severity::kWarning ? c.warnings : c.notes)++;
    c.lines.push_back((p.line > 0 ? std::to_string(p.line) + ": " : "") + named(p.message));
  }

  // A grid, row by row in the order the show was read.
  const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(nodes.size())))));
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].x = kMargin + static_cast<double>(i % columns) * (kBoxWidth + kGapX);
    nodes[i].y = kMargin + static_cast<double>(i / columns) * (kBoxHeight + kGapY);
  }
  const int rows = static_cast<int>((nodes.size() + columns - 1) / columns);
  const int width = 2 * kMargin + columns * kBoxWidth + (columns - 1) * kGapX;
  const int height = 2 * kMargin + std::max(1, rows) * kBoxHeight + std::max(0, rows - 1) * kGapY + 20;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                    "\" font-family=\"sans-serif\" font-size=\"11\">\n"
                    "<title>The show's map</title>\n"
                    "<defs><marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
                    "markerHeight=\"7\" orient=\"auto-start-reverse\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#345\"/>"
                    "</marker></defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#f4f4f0\"/>\n";

  // Arrows first, under the boxes, from the edge of one box toward the edge of the other; their
  // labels last, over everything.
  std::string labels;
  const auto arrow = [&](const Node& a, const Node& b, const std::string& cls, const std::string& label) {
    const double ax = a.x + kBoxWidth / 2.0, ay = a.y + kBoxHeight / 2.0;
    const double bx = b.x + kBoxWidth / 2.0, by = b.y + kBoxHeight / 2.0;
    const auto edge = [](double cx, double cy, double dx, double dy) {
      const double sx = dx == 0 ? 1e9 : (kBoxWidth / 2.0) / std::abs(dx);
      const double sy = dy == 0 ? 1e9 : (kBoxHeight / 2.0) / std::abs(dy);
      const double s = std::min(sx, sy);
      return std::pair<double, double>{cx + dx * s, cy + dy * s};
    };
    if (&a == &b) {
      svg += "<path class=\"" + cls + "\" d=\"M" + Num(a.x + kBoxWidth - 30) + "," + Num(a.y) + " c 20,-30 50,-10 30,20\" "
             "fill=\"none\" stroke=\"#345\" marker-end=\"url(#head)\"/>\n";
      return;
    }
    // A curve bent to one side, so arrows along a row or a column pass beside the boxes between.
    const double len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    const double nx = -(by - ay) / len, ny = (bx - ax) / len;
    const double bend = std::min(90.0, 0.22 * len);
    const double mx = (ax + bx) / 2 + nx * bend, my = (ay + by) / 2 + ny * bend;
    const auto [x1, y1] = edge(ax, ay, mx - ax, my - ay);
    const auto [x2, y2] = edge(bx, by, mx - bx, my - by);
    svg += "<path class=\"" + cls + "\" d=\"M" + Num(x1) + "," + Num(y1) + " Q" + Num(mx) + "," + Num(my) + " " +
           Num(x2) + "," + Num(y2) + "\" fill=\"none\" stroke=\"" + (cls == "key" ? "#345" : "#a35") +
           "\" stroke-width=\"1.5\"" + (cls == "jump" ? " stroke-dasharray=\"5,3\"" : "") +
           " marker-end=\"url(#head)\"/>\n";
    if (!label.empty()) {
      // Near the arrow's head, where it is clear which box it names.
      const double t = 0.8;
      const double lx = (1 - t) * (1 - t) * x1 + 2 * t * (1 - t) * mx + t * t * x2;
      const double ly = (1 - t) * (1 - t) * y1 + 2 * t * (1 - t) * my + t * t * y2;
      labels += "<text class=\"arrow-label\" x=\"" + Num(lx + 4) + "\" y=\"" + Num(ly - 4) +
             "\" fill=\"#123\" font-weight=\"bold\" paint-order=\"stroke\" stroke=\"#f4f4f0\" stroke-width=\"3\">" +
             Xml(label) + "</text>\n";
    }
  };
  if (!graph.list.empty()) {
    std::map<std::string, std::string> keys;  // keys of one script together
    for (const auto& [key, host] : graph.keys) keys[host] += (keys[host].empty() ? "" : " ") + key;
    for (const auto& [host, label] : keys) {
      if (byHost.count(host) > 0) arrow(nodes[byHost[graph.list]], nodes[byHost[host]], "key", label);
    }
  }
  for (const ShowGraph::Jump& j : graph.jumps) {
    if (byHost.count(j.from) > 0) arrow(nodes[byHost[j.from]], nodes[byHost[j.hotspots]], "jump", "-h");
    std::set<std::string> targets;
    for (const ShowGraph::Spot& s : j.spots) {
      if (!s.target.empty() && byHost.count(s.target) > 0 && targets.insert(s.target).second) {
        arrow(nodes[byHost[j.hotspots]], nodes[byHost[s.target]], "jump", "");
      }
    }
  }

  for (const Node& node : nodes) {
    const Counts& c = findings[node.host];
    const char* kind = node.kind == Node::kList ? "list" : node.kind == Node::kScript ? "script" : "hotspots";
    const std::string stroke = c.errors > 0 ? "#c22" : c.warnings > 0 ? "#d80" : node.reached ? "#345" : "#999";
    svg += "<g class=\"" + std::string(kind) + "\" data-path=\"" + Xml(named(node.host)) + "\">\n";
    std::string tip = named(node.host);
    for (const std::string& line : c.lines) tip += "\n" + line;
    svg += "<title>" + Xml(tip) + "</title>\n";
    svg += "<rect x=\"" + Num(node.x) + "\" y=\"" + Num(node.y) + "\" width=\"" + std::to_string(kBoxWidth) +
           "\" height=\"" + std::to_string(kBoxHeight) + "\" rx=\"6\" fill=\"" +
           (node.kind == Node::kList ? "#e6eef6" : node.kind == Node::kHotspots ? "#f6efe6" : "#fff") +
           "\" stroke=\"" + stroke + "\" stroke-width=\"" + (c.errors + c.warnings > 0 ? "2.5" : "1.2") + "\"" +
           (node.reached ? "" : " stroke-dasharray=\"6,4\"") + "/>\n";
    svg += "<text x=\"" + Num(node.x + 8) + "\" y=\"" + Num(node.y + 16) + "\" font-weight=\"bold\">" +
           Xml(node.title.size() > 34 ? "…" + node.title.substr(node.title.size() - 33) : node.title) + "</text>\n";
    const double tx = node.x + (kBoxWidth - kThumbWidth) / 2.0, ty = node.y + 24;
    Thumb thumb;
    if (!node.picture.empty() && MakeThumb(node.picture, &thumb)) {
      std::vector<uint8_t> png;
      if (EncodePng(thumb, &png)) {
        svg += "<image class=\"thumbnail\" x=\"" + Num(tx) + "\" y=\"" + Num(ty) + "\" width=\"" +
               std::to_string(thumb.width) + "\" height=\"" + std::to_string(thumb.height) +
               "\" href=\"data:image/png;base64," + Base64(png) + "\"/>\n";
      }
      if (node.jump != nullptr) {
        const double sx = static_cast<double>(thumb.width) / thumb.pictureWidth;
        const double sy = static_cast<double>(thumb.height) / thumb.pictureHeight;
        for (const ShowGraph::Spot& s : node.jump->spots) {
          svg += "<circle class=\"spot\" cx=\"" + Num(tx + s.x * sx) + "\" cy=\"" + Num(ty + s.y * sy) +
                 "\" r=\"3\" fill=\"" + (s.target.empty() ? "#c22" : "#e60") + "\" stroke=\"#fff\" stroke-width=\"0.8\"/>\n";
        }
      }
    } else if (node.kind == Node::kList) {
      svg += "<text x=\"" + Num(node.x + 8) + "\" y=\"" + Num(node.y + 40) + "\" fill=\"#456\">F-keys choose its lines</text>\n";
    }
    if (!node.reached) {
      svg += "<text x=\"" + Num(node.x + 8) + "\" y=\"" + Num(node.y + 112) + "\" fill=\"#777\">nothing leads here</text>\n";
    }
    if (c.errors + c.warnings + c.notes > 0) {
      std::string badge;
      if (c.errors > 0) badge += std::to_string(c.errors) + (c.errors == 1 ? " error" : " errors");
      if (c.warnings > 0) badge += (badge.empty() ? "" : ", ") + std::to_string(c.warnings) + (c.warnings == 1 ? " warning" : " warnings");
      if (c.notes > 0) badge += (badge.empty() ? "" : ", ") + std::to_string(c.notes) + (c.notes == 1 ? " note" : " notes");
      svg += "<g class=\"finding\"><circle cx=\"" + Num(node.x + kBoxWidth - 12) + "\" cy=\"" + Num(node.y + 12) +
             "\" r=\"8\" fill=\"" + stroke + "\"/><text x=\"" + Num(node.x + kBoxWidth - 12) + "\" y=\"" +
             Num(node.y + 16) + "\" text-anchor=\"middle\" fill=\"#fff\" font-weight=\"bold\">!</text>\n";
      svg += "<text x=\"" + Num(node.x + 8) + "\" y=\"" + Num(node.y + 126) + "\" fill=\"" + stroke + "\">" + Xml(badge) + "</text>\n";
      const std::string first = c.lines.front();
      svg += "<text x=\"" + Num(node.x + 8) + "\" y=\"" + Num(node.y + 140) + "\" fill=\"#333\" font-size=\"9\">" +
             Xml(first.size() > 46 ? first.substr(0, 45) + "…" : first) + "</text></g>\n";
    }
    svg += "</g>\n";
  }
  svg += labels + "</svg>\n";
  return svg;
}

std::string ShowMapHtml(const ShowGraph& graph, const Report& report, const MapNames& named) {
  std::string svg = ShowMapSvg(graph, report, named);
  svg.erase(0, svg.find("<svg"));
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>The show's map</title>"
         "<style>body{margin:0;background:#f4f4f0}</style></head>\n<body>\n" + svg + "</body></html>\n";
}

bool WriteShowMap(const std::string& path, const ShowGraph& graph, const Report& report, std::string* error,
                  const MapNames& named) {
  std::string lower;
  for (char c : path) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const bool html = lower.size() > 4 && (lower.compare(lower.size() - 5, 5, ".html") == 0 ||
                                         lower.compare(lower.size() - 4, 4, ".htm") == 0);
  const std::string text = html ? ShowMapHtml(graph, report, named) : ShowMapSvg(graph, report, named);
  const std::string fresh = path + ".writing";
  std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out || std::rename(fresh.c_str(), path.c_str()) != 0) {
    std::remove(fresh.c_str());
    *error = "cannot write the map " + path;
    return false;
  }
  return true;
}
