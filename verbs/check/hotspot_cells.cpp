#include "verbs/check/hotspot_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace {

using Polygon = std::vector<SpotPoint>;

// Keeps the part of the convex polygon nearer to p than to q (the points c with a . c <= b).
void Cut(Polygon* cell, const SpotPoint& p, const SpotPoint& q) {
  const double ax = q.x - p.x, ay = q.y - p.y;
  const double b = (q.x * q.x + q.y * q.y - p.x * p.x - p.y * p.y) / 2;
  Polygon kept;
  kept.reserve(cell->size() + 1);
  for (size_t k = 0; k < cell->size(); ++k) {
    const SpotPoint s = (*cell)[k], e = (*cell)[(k + 1) % cell->size()];
    const double ds = ax * s.x + ay * s.y - b, de = ax * e.x + ay * e.y - b;
    if (ds <= 0) kept.push_back(s);
    if ((ds < 0 && de > 0) || (ds > 0 && de < 0)) {
      const double t = ds / (ds - de);
      kept.push_back({s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)});
    }
  }
  *cell = std::move(kept);
}

bool HasArea(const Polygon& cell) {
  if (cell.size() < 3) return false;
  double area = 0;
  for (size_t k = 0; k < cell.size(); ++k) {
    const SpotPoint s = cell[k], e = cell[(k + 1) % cell.size()];
    area += s.x * e.y - e.x * s.y;
  }
  return std::abs(area) / 2 > 1e-6;
}

// The points in square cells over the picture, each point in the cell of its nearest place on
// the picture: as that place moves no farther than the point, a point within distance d of a
// place lies within d / cell + 1 rings of the place's cell.
class SpotGrid {
 public:
  SpotGrid(const std::vector<SpotPoint>& spots, double w, double h) : w_(w), h_(h) {
    cell_ = std::max(1.0, std::sqrt(w * h / static_cast<double>(std::max<size_t>(1, spots.size()))));
    columns_ = static_cast<int>(w / cell_) + 1;
    rows_ = static_cast<int>(h / cell_) + 1;
    cells_.resize(static_cast<size_t>(columns_) * rows_);
    for (size_t i = 0; i < spots.size(); ++i) cells_[Index(Column(spots[i].x), Row(spots[i].y))].push_back(i);
  }
  double cell() const { return cell_; }
  int rings() const { return std::max(columns_, rows_); }
  // Calls visit(j) for the points of ring r around the cell of (x, y).
  template <class Visit>
  void Ring(double x, double y, int r, Visit visit) const {
    const int cx = Column(x), cy = Row(y);
    for (int dy = -r; dy <= r; ++dy) {
      const int gy = cy + dy;
      if (gy < 0 || gy >= rows_) continue;
      const int step = std::abs(dy) == r ? 1 : 2 * r;  // the ring's edge only
      for (int dx = -r; dx <= r; dx += std::max(1, step)) {
        const int gx = cx + dx;
        if (gx < 0 || gx >= columns_) continue;
        for (size_t j : cells_[Index(gx, gy)]) visit(j);
      }
    }
  }

 private:
  int Column(double x) const { return std::clamp(static_cast<int>(std::clamp(x, 0.0, w_) / cell_), 0, columns_ - 1); }
  int Row(double y) const { return std::clamp(static_cast<int>(std::clamp(y, 0.0, h_) / cell_), 0, rows_ - 1); }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * columns_ + x; }
  double w_, h_;
  double cell_ = 1;
  int columns_ = 1, rows_ = 1;
  std::vector<std::vector<size_t>> cells_;
};

// Point i's cell, cut ring by ring by the points nearest first, until no farther point can cut
// what is left: one at distance d cuts only where the cell reaches beyond d / 2.
bool ChosenNear(const std::vector<SpotPoint>& spots, size_t i, double w, double h, const SpotGrid& grid) {
  const SpotPoint p = spots[i];
  Polygon cell = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  const double px = std::clamp(p.x, 0.0, w), py = std::clamp(p.y, 0.0, h);
  bool lost = false;
  for (int r = 0; r <= grid.rings() && !lost; ++r) {
    grid.Ring(px, py, r, [&](size_t j) {
      if (lost || j == i) return;
      const SpotPoint q = spots[j];
      if (q.x == p.x && q.y == p.y) {
        if (j < i) lost = true;
        return;
      }
      Cut(&cell, p, q);
      if (cell.size() < 3) lost = true;
    });
    if (lost) break;
    double reach = 0;
    for (const SpotPoint& v : cell) reach = std::max(reach, std::sqrt((v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y)));
    // Points not yet seen lie at least (r) cells from the nearest place of p on the picture,
    // and so at least that far from p.
    if (r * grid.cell() > 2 * reach) break;
  }
  return !lost && HasArea(cell);
}

}  // namespace

bool EverChosenPlain(const std::vector<SpotPoint>& spots, size_t i, double w, double h) {
  Polygon cell = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  const SpotPoint p = spots[i];
  for (size_t j = 0; j < spots.size() && cell.size() >= 3; ++j) {
    if (j == i) continue;
    const SpotPoint q = spots[j];
    if (q.x == p.x && q.y == p.y) {
      if (j < i) return false;
      continue;
    }
    Cut(&cell, p, q);
  }
  return HasArea(cell);
}

std::vector<bool> EverChosenSpots(const std::vector<SpotPoint>& spots, double w, double h) {
  std::vector<bool> chosen(spots.size(), false);
  std::unordered_set<uint64_t> places;
  const SpotGrid grid(spots, w, h);
  for (size_t i = 0; i < spots.size(); ++i) {
    const SpotPoint p = spots[i];
    const uint64_t place = static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(p.x))) << 32 |
                           static_cast<uint32_t>(static_cast<int32_t>(p.y));
    if (!places.insert(place).second) continue;  // an earlier point at the same place wins
    // Distinct points lie at least a pixel apart, so one on the picture, its edges included,
    // is nearest to the view's centre near it.
    chosen[i] = (p.x >= 0 && p.y >= 0 && p.x <= w && p.y <= h) || ChosenNear(spots, i, w, h, grid);
  }
  return chosen;
}
