// The show's poster as the share verbs draw it (verbs/share/poster.h), played on the headless
// backend.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "verbs/share/poster.h"

// The screen memory of the poster of the show; a PosterRenderer.
bool RenderPoster(const std::string& show, std::vector<uint8_t>* screen, std::string* error);
