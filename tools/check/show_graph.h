// The shape of a show as the checker finds it: the list's keys, the scripts with their first
// pictures, and the hotspot jumps with their points, for the map of the show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ShowGraph {
  struct Script {
    std::string host;        // where the script is
    std::string dos;         // its DOS path, as the player names it
    std::string picture;     // the DOS path of the first picture it shows ("" for none)
    bool reached = true;     // false for a script that nothing leads to
  };
  struct Spot {
    int16_t x = 0, y = 0;
    std::string target;  // host path of the script it leads to ("" when not found)
  };
  struct Jump {
    std::string from;       // host path of the script with the -h
    std::string hotspots;   // host path of the hotspot file
    std::string picture;    // DOS path of the picture the -h follows ("" when none is known)
    int16_t width = 0, height = 0;
    std::vector<Spot> spots;
  };
  std::string list;                                      // host path of the list file ("" for none)
  std::vector<std::pair<std::string, std::string>> keys;  // key name and the host path of its script
  std::vector<Script> scripts;
  std::vector<Jump> jumps;
};
