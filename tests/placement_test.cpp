#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "screen/placement.h"

namespace {

struct PlacementCase {
  const char* name;
  std::uint32_t pictureWidth, pictureHeight, clientWidth, clientHeight;
  Scaling scaling;
  PixelRect source, target;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

bool sameRect(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

std::string show(const PixelRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height);
}

class Placements : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placements, ShowTheRightPartAtTheRightPlace) {
  const PlacementCase& c = GetParam();
  const PicturePlacement placed =
      placeInClientArea(c.pictureWidth, c.pictureHeight, c.clientWidth, c.clientHeight, c.scaling);
  EXPECT_TRUE(sameRect(placed.source, c.source)) << show(placed.source);
  EXPECT_TRUE(sameRect(placed.target, c.target)) << show(placed.target);
}

// The target and the bars around it cover every pixel of the client area
// exactly once, and the source lies inside the picture.
TEST_P(Placements, TargetAndBarsTileTheClientArea) {
  const PlacementCase& c = GetParam();
  const PicturePlacement placed =
      placeInClientArea(c.pictureWidth, c.pictureHeight, c.clientWidth, c.clientHeight, c.scaling);
  PixelRect rects[5];
  const std::size_t bars = barsAround(placed.target, c.clientWidth, c.clientHeight, rects);
  ASSERT_LE(bars, 4u);
  rects[bars] = placed.target;
  std::vector<std::uint8_t> covered(std::size_t{c.clientWidth} * c.clientHeight, 0);
  for (std::size_t i = 0; i <= bars; ++i) {
    const PixelRect& r = rects[i];
    ASSERT_GE(r.left, 0);
    ASSERT_GE(r.top, 0);
    ASSERT_LE(r.left + static_cast<std::int64_t>(r.width), c.clientWidth);
    ASSERT_LE(r.top + static_cast<std::int64_t>(r.height), c.clientHeight);
    for (std::uint32_t y = 0; y < r.height; ++y) {
      for (std::uint32_t x = 0; x < r.width; ++x) {
        ++covered[std::size_t(r.top + y) * c.clientWidth + std::size_t(r.left) + x];
      }
    }
  }
  for (std::size_t i = 0; i < covered.size(); ++i) {
    ASSERT_EQ(covered[i], 1) << "client pixel " << i % c.clientWidth << "," << i / c.clientWidth;
  }
  EXPECT_GE(placed.source.left, 0);
  EXPECT_GE(placed.source.top, 0);
  EXPECT_LE(placed.source.left + static_cast<std::int64_t>(placed.source.width), c.pictureWidth);
  EXPECT_LE(placed.source.top + static_cast<std::int64_t>(placed.source.height), c.pictureHeight);
}

constexpr PixelRect none{0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    AllScalings, Placements,
    ::testing::Values(
        PlacementCase{"aspect_twice", 640, 480, 1280, 960, Scaling::aspect,
                      {0, 0, 640, 480}, {0, 0, 1280, 960}},
        // 700 * 640 / 480 = 933.3: bars of 33 and 34 columns.
        PlacementCase{"aspect_wider_client", 640, 480, 1000, 700, Scaling::aspect,
                      {0, 0, 640, 480}, {33, 0, 933, 700}},
        PlacementCase{"aspect_taller_client", 640, 480, 800, 800, Scaling::aspect,
                      {0, 0, 640, 480}, {0, 100, 800, 600}},
        // 601 * 320 / 200 = 961.6 rounds up to 962; the odd margin pixel right.
        PlacementCase{"aspect_rounded_side", 320, 200, 1001, 601, Scaling::aspect,
                      {0, 0, 320, 200}, {19, 0, 962, 601}},
        PlacementCase{"aspect_smaller_client", 640, 480, 320, 300, Scaling::aspect,
                      {0, 0, 640, 480}, {0, 30, 320, 240}},
        PlacementCase{"aspect_one_row", 640, 480, 2000, 1, Scaling::aspect,
                      {0, 0, 640, 480}, {999, 0, 1, 1}},
        PlacementCase{"aspect_sliver_shows_nothing", 1000, 10, 1, 1000, Scaling::aspect, none,
                      none},
        PlacementCase{"integer_twice", 640, 480, 1280, 960, Scaling::integer,
                      {0, 0, 640, 480}, {0, 0, 1280, 960}},
        PlacementCase{"integer_once_in_non_whole_ratio", 640, 480, 1000, 700, Scaling::integer,
                      {0, 0, 640, 480}, {180, 110, 640, 480}},
        PlacementCase{"integer_smaller_ratio_binds", 640, 480, 1920, 1080, Scaling::integer,
                      {0, 0, 640, 480}, {320, 60, 1280, 960}},
        PlacementCase{"integer_thrice_odd_margins", 100, 50, 305, 157, Scaling::integer,
                      {0, 0, 100, 50}, {2, 3, 300, 150}},
        PlacementCase{"integer_centre_of_larger_picture", 640, 480, 500, 300, Scaling::integer,
                      {70, 90, 500, 300}, {0, 0, 500, 300}},
        PlacementCase{"integer_centre_cut_odd", 640, 480, 501, 301, Scaling::integer,
                      {69, 89, 501, 301}, {0, 0, 501, 301}},
        PlacementCase{"integer_cut_in_height_only", 640, 480, 800, 400, Scaling::integer,
                      {0, 40, 640, 400}, {80, 0, 640, 400}},
        PlacementCase{"integer_cut_in_width_only", 640, 480, 600, 1000, Scaling::integer,
                      {20, 0, 600, 480}, {0, 260, 600, 480}},
        PlacementCase{"stretch_non_whole", 640, 480, 1000, 700, Scaling::stretch,
                      {0, 0, 640, 480}, {0, 0, 1000, 700}},
        PlacementCase{"stretch_smaller", 640, 480, 3, 2, Scaling::stretch, {0, 0, 640, 480},
                      {0, 0, 3, 2}},
        PlacementCase{"empty_client_area", 640, 480, 0, 700, Scaling::stretch, none, none}),
    [](const ::testing::TestParamInfo<PlacementCase>& tested) { return std::string(tested.param.name); });

// The largest picture in the largest client areas: no product overflows.
TEST(Placement, LargestSidesDoNotOverflow) {
  const PicturePlacement placed = placeInClientArea(16384, 1, 65535, 65535, Scaling::aspect);
  EXPECT_TRUE(sameRect(placed.target, PixelRect{0, 32765, 65535, 4})) << show(placed.target);
  const PicturePlacement tall = placeInClientArea(1, 16384, 65535, 65535, Scaling::integer);
  EXPECT_TRUE(sameRect(tall.target, PixelRect{32766, 8191, 3, 49152}))
      << show(tall.target);
}

}  // namespace
