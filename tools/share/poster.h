// A show's poster: the screen at its first wait for Enter once one Enter has gone on from the
// wait before (the launch splash and the show's opening card passed), played headless on a
// virtual clock. A show that never waits twice gives the screen it shows when nothing more
// happens, or after kPosterLatestMs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kPosterLatestMs = 10 * 60 * 1000;

// The screen memory of the poster of the show (any form a play run takes: a folder, a script,
// an archive, pictures). False with a one-line reason when the show cannot be played.
bool RenderPoster(const std::string& show, std::vector<uint8_t>* screen, std::string* error);

// The poster's visible pixels as 8-bit grays, scaled (by the mean of the pixels each covers)
// to at most `size` pixels on the longer side and never above the screen's own size.
void ScaleGrays(const std::vector<uint8_t>& grays, int width, int height, int size, std::vector<uint8_t>* out,
                int* outWidth, int* outHeight);

// The PNG file of `height` rows of `width` 8-bit grays; false when it could not be made.
bool EncodeGrayPng(const std::vector<uint8_t>& grays, int width, int height, std::vector<uint8_t>* png);
