#include <gtest/gtest.h>

#include "FixturePlug.h"
#include "framework/graphics/BitmapCache.h"
#include "framework/graphics/EmbeddedResources.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PngDecoder.h"

TEST(EditorResources, BuiltInBitmapsDecodeWithTheirSizes) {
  struct Case {
    int id;
    const char* name;
    int frames, width, height;
  };
  const Case cases[] = {{101, "resources/img/Background.png", 1, 645, 200},
                        {102, "resources/img/KNB02uni43.png", 43, 43, 1849},
                        {103, "resources/img/KNB02bi43.png", 43, 43, 1849},
                        {104, "resources/img/Switch.png", 2, 53, 64}};
  FixturePlug plug;
  IGraphics g(plug, 645, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FramedBitmap b = g.LoadFramedBitmap(c.id, c.name, c.frames);
    ASSERT_NE(b.image, nullptr);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.frames, c.frames);
    EXPECT_FALSE(b.framesHorizontal);
  }
  EXPECT_TRUE(g.LoadErrors().empty());
  // The background is RGB: it must come out opaque.
  const Image* bg = LoadResourceImage(101, "a.png");
  for (int y = 0; y < bg->Height(); y += 37)
    for (int x = 0; x < bg->Width(); x += 41) EXPECT_EQ(bg->Row(y)[x * 4 + 3], 255);
}

TEST(EditorResources, DecodedOncePerProcessAndSharedById) {
  FixturePlug a, b;
  IGraphics ga(a, 645, 200), gb(b, 645, 200);
  const FramedBitmap first = ga.LoadFramedBitmap(102, "one.png", 43);
  const FramedBitmap second = gb.LoadFramedBitmap(102, "other-name.PNG", 43);
  EXPECT_EQ(first.image, second.image);
  EXPECT_NE(first.image, ga.LoadFramedBitmap(103, "x.png", 43).image);
}

TEST(EditorResources, ExtensionIsCheckedInAnyLetterCase) {
  const struct {
    const char* name;
    bool loads;
  } cases[] = {{"Switch.png", true}, {"Switch.PNG", true},
               {"Switch.pNg", true}, {"dir.png/Switch.bmp", false},
               {"Switch", false},    {"Switch.png.", false},
               {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(LoadResourceImage(104, c.name, &error) != nullptr, c.loads);
    EXPECT_EQ(error.empty(), c.loads);
  }
  EXPECT_EQ(LoadResourceImage(104, nullptr), nullptr);
}

TEST(EditorResources, MissingOrBrokenBitmapsAreReportedAndDrawNothing) {
  FixturePlug plug;
  IGraphics g(plug, 645, 200);
  const FramedBitmap missing = g.LoadFramedBitmap(555, "missing.png", 3);
  const FramedBitmap truncated = g.LoadFramedBitmap(190, "Truncated.png", 1);
  const FramedBitmap notPng = g.LoadFramedBitmap(191, "NotPng.png", 1);
  EXPECT_EQ(missing.image, nullptr);
  EXPECT_EQ(truncated.image, nullptr);
  EXPECT_EQ(notPng.image, nullptr);
  ASSERT_EQ(g.LoadErrors().size(), 3u);
  EXPECT_NE(g.LoadErrors()[0].find("555"), std::string::npos);
  EXPECT_NE(g.LoadErrors()[1].find("190"), std::string::npos);
  // A broken resource is not cached as if it were fine.
  EXPECT_EQ(LoadResourceImage(190, "Truncated.png"), nullptr);

  g.SetBackground(555, "missing.png");
  const IGraphics::ScopedView view(g);
  g.DrawAll();  // draws nothing, crashes nothing
  EXPECT_FALSE(g.DrawBitmapFrame(missing, Rect{0, 0, 10, 10}, 1, Blend{}));
  EXPECT_EQ(g.GetCanvas().Pixel(5, 5), 0u);
}

TEST(EditorResources, ResourceTypeIsMatchedWithoutLetterCase) {
  EXPECT_NE(FindEmbeddedResource(101, "png"), nullptr);
  EXPECT_NE(FindEmbeddedResource(101, "PNG"), nullptr);
  EXPECT_EQ(FindEmbeddedResource(101, "BMP"), nullptr);
  EXPECT_EQ(FindEmbeddedResource(101, nullptr), nullptr);
}

TEST(EditorResources, DecoderRefusesGarbage) {
  const unsigned char garbage[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a,
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  std::string error;
  EXPECT_EQ(DecodePng(garbage, sizeof garbage, &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(DecodePng(nullptr, 0, &error), nullptr);
}
