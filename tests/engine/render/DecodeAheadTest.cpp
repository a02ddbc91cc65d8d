#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/render/DecodeAhead.h"
#include "engine/render/ImageCodec.h"

using namespace engine;

namespace {

// A picture whose every pixel differs, so a wrong shrink or a mixed-up texture shows.
PixelBuffer Pattern(int w, int h) {
  PixelBuffer p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.SetPixel(x, y, {uint8_t(x * 7), uint8_t(y * 5), uint8_t(x ^ y), uint8_t(128 + (x + y) % 128)});
  return p;
}

std::shared_ptr<const std::string> Png(const PixelBuffer& p) {
  const auto path =
      std::filesystem::temp_directory_path() /
      ("facedrop-decode-ahead-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       std::to_string(p.width) + "x" + std::to_string(p.height) + ".png");
  EXPECT_TRUE(SavePng(p, path));
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// Take once the background has picked the decode up (a queued one is not waited for).
std::optional<PixelBuffer> TakeWhenStarted(DecodeAhead& ahead, const Texture2D& t, int w, int h) {
  for (int i = 0; i < 5000 && ahead.StateOf(t, w, h) == DecodeAhead::State::Queued; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ahead.Take(t, w, h);
}

}  // namespace

// The pixels made in the background are the ones a decode on the main thread gives, at full size and
// shrunk, for textures read from bytes, from a reader and from a file.
TEST(DecodeAhead, GivesThePixelsOfADecodeOnTheMainThread) {
  PrepareImageDecodingOnThreads();
  DecodeAhead ahead(2);
  const PixelBuffer source = Pattern(96, 64);
  const auto bytes = Png(source);
  const auto file = std::filesystem::temp_directory_path() / "facedrop-decode-ahead-file.png";
  ASSERT_TRUE(SavePng(source, file));
  const std::vector<std::shared_ptr<Texture2D>> textures = {
      Texture2D::FromEncoded(bytes, 96, 64, "bytes"),
      Texture2D::FromReader([bytes] { return bytes; }, 96, 64, "reader"),
      Texture2D::FromFile(file, 96, 64, "file")};
  for (const auto& t : textures) {
    for (auto [w, h] : {std::pair{96, 64}, std::pair{48, 32}, std::pair{12, 8}}) {
      ASSERT_TRUE(ahead.Request(*t, w, h)) << t->name();
      EXPECT_FALSE(ahead.Request(*t, w, h)) << "asked twice";
      std::optional<PixelBuffer> got = TakeWhenStarted(ahead, *t, w, h);
      ASSERT_TRUE(got) << t->name() << " " << w;
      const PixelBuffer want = Downscale(t->GetPixels(), w, h);
      EXPECT_EQ(got->width, w);
      EXPECT_EQ(got->argb, want.argb) << t->name() << " " << w;
      EXPECT_EQ(ahead.StateOf(*t, w, h), DecodeAhead::State::None) << "taken pixels are not held";
    }
  }
  EXPECT_EQ(ahead.bytesHeld(), 0);
  std::filesystem::remove(file);
}

// What it cannot or need not decode: nothing is queued, or Take says so and the caller decodes as before.
TEST(DecodeAhead, RefusesWhatItCannotDecodeAndForgetsWhatIsGone) {
  PrepareImageDecodingOnThreads();
  DecodeAhead ahead(1, 64 * 64 * 4);
  auto memory = Texture2D::Create(64, 64, {1, 2, 3, 4});
  EXPECT_FALSE(ahead.Request(*memory, 64, 64)) << "held in memory: nothing to decode";

  auto garbage = Texture2D::FromEncoded(std::make_shared<const std::string>("not a picture"), 8, 8, "bad");
  ASSERT_TRUE(ahead.Request(*garbage, 8, 8));
  EXPECT_FALSE(TakeWhenStarted(ahead, *garbage, 8, 8)) << "a failed decode gives nothing";

  const auto bytes = Png(Pattern(64, 64));
  auto resized = Texture2D::FromEncoded(bytes, 32, 32, "size changed since it was read");
  ASSERT_TRUE(ahead.Request(*resized, 32, 32));
  EXPECT_FALSE(TakeWhenStarted(ahead, *resized, 32, 32));

  auto t = Texture2D::FromEncoded(bytes, 64, 64, "fits the cap once");
  EXPECT_FALSE(ahead.Request(*t, 128, 128)) << "larger than the texture";
  ASSERT_TRUE(ahead.Request(*t, 64, 64));
  auto other = Texture2D::FromEncoded(bytes, 64, 64, "over the cap");
  EXPECT_FALSE(ahead.Request(*other, 64, 64));
  EXPECT_FALSE(ahead.Take(*t, 32, 32)) << "asked at another size";
  EXPECT_EQ(ahead.bytesHeld(), 0) << "asking at another size drops the first";

  ASSERT_TRUE(ahead.Request(*t, 64, 64));
  ahead.Forget(*t);
  EXPECT_EQ(ahead.bytesHeld(), 0);
  ASSERT_TRUE(ahead.Request(*other, 64, 64));
  other.reset();
  ahead.Sweep();
  EXPECT_EQ(ahead.bytesHeld(), 0) << "pixels of a texture gone are dropped";
}
