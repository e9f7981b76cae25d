// Pictures written by GraphicsMagick's own encoders, for making inputs of the formats the
// converter reads (the tests' and the benchmarks' GIF, JPEG and PNG files).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// `pixels` are 8-bit samples in the order `map` names ("RGB", "RGBA"), top row first;
// `format` is the encoder's name ("GIF", "JPEG", "PNG"). An empty result when it fails.
std::vector<uint8_t> MagickEncode(const uint8_t* pixels, int width, int height, const char* map, const char* format,
                                  int quality);
