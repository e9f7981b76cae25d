// Which hotspots a -h can ever choose: the player takes the point nearest to the view's centre
// (the earlier of two as near), so a point is chosen somewhere exactly when its cell, the part
// of the picture nearer to it than to every other point, has an area.
#pragma once
#include <cstddef>
#include <vector>

struct SpotPoint {
  double x, y;
};

// For each point, whether some point of the w x h picture lies nearer to it than to every other
// point (an earlier point at the same place always wins). Grows with the points, not their
// square: a point of its own on the picture is chosen, one at an earlier point's place is not,
// and a point outside has its cell cut only by the points near it.
std::vector<bool> EverChosenSpots(const std::vector<SpotPoint>& spots, double w, double h);

// The same for one point, its cell cut by every other point: the plain way, to compare with.
bool EverChosenPlain(const std::vector<SpotPoint>& spots, size_t i, double w, double h);
