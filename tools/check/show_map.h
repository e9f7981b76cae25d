// flipshow check --map: the show drawn as one SVG picture (or an HTML page holding it): every
// script a box with a thumbnail of its first picture, arrows for the list's F-keys and for each
// -h jump, the hotspot points on a small copy of the picture they belong to, and the findings
// of each file marked on its box.
#pragma once
#include <functional>
#include <string>

#include "tools/check/report.h"
#include "tools/check/show_graph.h"

// The map as SVG text. Thumbnails are made with the player's loader from the DOS paths in the
// graph, so the show's drives must be mapped.
// `named` turns a host path, or a message with host paths in it, into what the user knows it
// by (the files of an unpacked archive by the archive); none leaves them as they are.
using MapNames = std::function<std::string(const std::string&)>;
std::string ShowMapSvg(const ShowGraph& graph, const Report& report, const MapNames& named = {});
// An HTML page showing the same SVG.
std::string ShowMapHtml(const ShowGraph& graph, const Report& report, const MapNames& named = {});
// Writes the map to `path`, SVG or HTML by its ending (".svg", ".html" or ".htm"). False with a
// one-line reason.
bool WriteShowMap(const std::string& path, const ShowGraph& graph, const Report& report, std::string* error,
                  const MapNames& named = {});
// True when `path` names a map the checker can write.
bool IsMapName(const std::string& path);
