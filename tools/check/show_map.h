// flipshow check --map: the show drawn as one SVG picture (or an HTML page holding it): every
// script a box with a thumbnail of its first picture, arrows for the list's F-keys and for each
// -h jump, the hotspot points on a small copy of the picture they belong to, and the findings
// of each file marked on its box.
#pragma once
#include <string>

#include "tools/check/report.h"
#include "tools/check/show_graph.h"

// The map as SVG text. Thumbnails are made with the player's loader from the DOS paths in the
// graph, so the show's drives must be mapped.
std::string ShowMapSvg(const ShowGraph& graph, const Report& report);
// An HTML page showing the same SVG.
std::string ShowMapHtml(const ShowGraph& graph, const Report& report);
// Writes the map to `path`, SVG or HTML by its ending (".svg", ".html" or ".htm"). False with a
// one-line reason.
bool WriteShowMap(const std::string& path, const ShowGraph& graph, const Report& report, std::string* error);
// True when `path` names a map the checker can write.
bool IsMapName(const std::string& path);
