// Picture files given to play: a slideshow script that shows each picture centred on a cleared
// screen until Enter, or for a set time, made in a private folder with copies of the pictures
// (or, for pictures the player does not read right, what the converter makes of them).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The slideshow's script, in the folder MakeSlideshow fills.
constexpr const char* kSlideshowScript = "SLIDES.TXT";
// The most pictures one slideshow shows.
constexpr size_t kMostSlides = 99999;
// A picture's time is a pause line, in tenths of a second up to the pause command's 600.
constexpr uint32_t kDelayStep = 100;
constexpr uint32_t kMostDelay = 60000;

// True for a picture file: named .MGB, .BMP, .PNG, .JPG, .GIF, … (any case), or starting as a
// PNG, JPEG, GIF or BMP file does.
bool IsPictureFile(const std::string& path);

// True when the player reads the picture right as it is: any MGB file (by its name), or a BMP
// with the 40-byte header, uncompressed, bottom-up, of 1, 4, 8 or 24 bits a pixel, its rows
// right after its palette and all there. Otherwise false with what the picture is ("a PNG
// picture", "a top-down BMP", …).
bool PlayerReadsAsItIs(const std::string& path, std::string* what);

// Runs the converter with the arguments of `flipshow convert`: its exit status (0, 1: the
// picture could not be converted, 2: a bad command line), or -1 with a one-line reason when
// there is no converter.
using RunConverterFn = std::function<int(const std::vector<std::string>& args, std::string* error)>;

// A whole number of at most 18 digits (a sign allowed) from min to max, as the command line
// and the slideshow's values are read.
bool WholeNumber(const std::string& text, int64_t min, int64_t max, int64_t* value);

// --delay's value, a whole number of milliseconds from kDelayStep to kMostDelay in steps of
// kDelayStep; false with "--delay takes …, not TEXT".
bool ParseSlideshowDelay(const std::string& text, uint32_t* delay, std::string* error);
// --fit's value, WxH with W and H from 1 to 65535; false with "--fit takes WxH, …, not TEXT".
bool ParseSlideshowFit(const std::string& text, std::string* fit, std::string* error);

struct SlideshowSettings {
  uint32_t delay = 0;  // ms a picture stays, a multiple of 100 up to 60,000; 0: until Enter
  std::string fit;     // "WxH": pictures that are converted are made as large as fits in it
  RunConverterFn convert;  // for the pictures the player does not read as they are
};

// Writes the script and the pictures into `folder`: those the player reads as they are copied,
// the others made into MGB files by the converter (at their size, or fitted). False with a
// one-line reason naming the picture: one that cannot be copied or converted. `made` gets the
// file made of each picture, in order.
bool MakeSlideshow(const std::vector<std::string>& pictures, const SlideshowSettings& settings,
                   const std::string& folder, std::string* reason, std::vector<std::string>* made);
