// The demo screen, checked at known places. The demo is app code; it is compiled in here so the check
// needs no command-line wiring.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Demo.cpp"  // NOLINT: see above
#include "engine/render/ImageCodec.h"

using engine::Color32;

namespace engine {
void PrintTo(const Color32& c, std::ostream* os) {
  *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace engine

TEST(Demo, ScreenshotShowsEveryPieceWhereItBelongs) {
  const auto path =
      std::filesystem::temp_directory_path() / ("facedrop-demo-" + std::to_string(getpid()) + ".png");
  ASSERT_EQ(facedrop_app::RunDemo(path.string()), 0);
  engine::PixelBuffer p;
  std::string error;
  ASSERT_TRUE(engine::DecodeImageFile(path, p, &error)) << error;
  std::filesystem::remove(path);
  ASSERT_EQ(p.width, 540);
  ASSERT_EQ(p.height, 960);
  // Image coordinates from the top left, as in an image viewer.
  auto at = [&](int x, int yFromTop) { return p.GetPixel(x, 959 - yFromTop); };
  struct Case {
    const char* what;
    int x, y;
    Color32 expected;
  };
  const Case cases[] = {
      {"background", 20, 930, {32, 44, 72, 255}},
      {"red circle alone", 180, 250, {230, 60, 60, 255}},
      {"red circle (order 1) over the later green square (order 0)", 260, 300, {230, 60, 60, 255}},
      {"blue star (order 2) over the green square", 340, 250, {80, 120, 240, 255}},
      {"green square alone", 330, 350, {70, 190, 90, 255}},
      {"white circle at half alpha", 115, 330, {143, 149, 163, 255}},
      {"bar filled", 100, 530, {90, 210, 120, 255}},
      {"bar filled, last column (70 + 0.37 × 400 - 1)", 217, 530, {90, 210, 120, 255}},
      {"bar empty, first column", 218, 530, {70, 76, 96, 255}},
      {"toggle check mark", 190, 600, {40, 160, 70, 255}},
      {"slider fill", 200, 670, {70, 140, 230, 255}},
      {"slider handle at 0.6", 305, 670, {255, 255, 255, 255}},
      {"slider track past the value", 400, 670, {200, 200, 200, 255}},
      {"captured face in the raw image", 145, 805, {250, 205, 160, 255}},
      {"captured face's eye", 111, 785, {40, 40, 40, 255}},
      {"capture background", 60, 720, {120, 190, 230, 255}},
      {"button", 330, 790, {255, 200, 70, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.what << " at " << c.x << "," << c.y;

  // Text in two sizes: the title's light strokes span more rows than the subtitle's.
  auto inkRows = [&](int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 60; x < 480; ++x)
        if (at(x, y).r > 150) {
          ++rows;
          break;
        }
    return rows;
  };
  const int title = inkRows(30, 110), subtitle = inkRows(115, 150);
  EXPECT_GT(title, 40);
  EXPECT_GT(subtitle, 0);
  EXPECT_LT(subtitle, title / 2);
  // The face exists only on the "Face" layer: the main view shows no skin colour outside the capture.
  int skin = 0;
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 540; ++x)
      if (at(x, y) == Color32{250, 205, 160, 255}) ++skin;
  EXPECT_EQ(skin, 0);
}
