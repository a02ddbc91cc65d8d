#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/utils/FPSCounter.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultControls.h"
#include "engine/ui/Text.h"

// The text-label meter (the frame-rate meter of the diagnostics is Zeltor::Api::FPSCounter).
TEST(UtilsFPSCounter, RefreshesTheLabelAndFreezesWhileOff) {
  engine::testing::TestWorld w;
  engine::Canvas* canvas = engine::DefaultControls::CreateCanvas();
  engine::Text* label = engine::DefaultControls::CreateText(canvas->transform(), "FPS", "", 30,
                                                            engine::Color::white(), {300, 60});
  auto* counter = canvas->gameObject()->AddComponent<Brevant::Utils::FPSCounter>(label);
  w.Step();
  EXPECT_EQ(label->text(), "FPS: 0");  // 0 until the first refresh
  ASSERT_TRUE(w.RunUntil([&] { return counter->lastFramerate() > 0; }, 1.f));
  const float rate = counter->lastFramerate();
  EXPECT_NEAR(rate, 60.f, 2.5f);  // frames over the game time they took, about every half second
  EXPECT_EQ(label->text(), fmt::format("FPS: {}", rate));

  counter->ToggleFPS(false);
  EXPECT_EQ(label->text(), "");
  w.Advance(2.f);
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(counter->lastFramerate(), rate);
  counter->ToggleFPS(true);
  EXPECT_EQ(label->text(), "");
  w.Step();
  EXPECT_EQ(label->text(), fmt::format("FPS: {}", rate));  // the last computed rate
}
