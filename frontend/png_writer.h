// Writes screen memory as a gray PNG: the visible 640 x 240 pixels, gray levels 0..3 as
// 255, 170, 85 and 0.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/screen.h"

constexpr int kScreenWidth = kScreenVisibleWidth;
constexpr int kScreenHeight = kScreenLines;

// True when the file was written.
bool WriteScreenPng(const std::string& path, const uint8_t* screen);
// The visible pixels as 8-bit grays, 640 x 240, row after row.
void ScreenToGrays(const uint8_t* screen, uint8_t* grays);
