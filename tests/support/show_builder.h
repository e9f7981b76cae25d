// Pictures and scripts for tests of the playing show, and a player with its window open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An MGB picture whose pixel (x, y) has the gray level PatternLevel(x, y), so that screen
// bytes tell which picture position they show.
std::vector<uint8_t> PatternMgb(int width, int height, bool coded = false);
// The same picture as an 8-bit BMP (palette: the four grays).
std::vector<uint8_t> PatternBmp(int width, int height);
uint8_t PatternLevel(int x, int y);
// The byte of four pixels starting at picture pixel x (a multiple of 4) of row y.
uint8_t PatternByte(int x, int y);

// Registers the player's class, creates its window (the create message posts the first step)
// and allocates the frame store: what start-up does before the loop, without the loop.
void OpenPlayerWindow();
// Opens a script (DOS path) as the player's current script.
void OpenScript(const char* dosPath);
