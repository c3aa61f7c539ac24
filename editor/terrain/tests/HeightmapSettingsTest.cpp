// The heights page's options through the settings archive: written,
// read back equal, and stored values past a control's range clamped.
#include "editor/terrain/HeightmapSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "editor/shell/EditorSettingsArchive.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/tests/ToolSession.h"

namespace {

// Puts the height and vertex colour options through the editor's settings and checks what comes
// out. Options live in shared objects that HeightOptions() and VertexColorOptions() return by
// reference, while settings sit in a separate table reached by EditorSetting(20, 60, tag). Writing
// the archive carries options into the table and on into bytes; reading it and then calling
// LoadHeightOptionsFromSettings brings them back. That load is also where stored values are
// brought into range. Both stores outlive a test, so the fixture puts them back to defaults
// afterwards.
class HeightmapSettingsTest : public ToolSessionTest {
 protected:
  void TearDown() override {
    EditorSettingsDefaults();
    ResetHeightOptions();
    ResetVertexColorOptions();
    ToolSessionTest::TearDown();
  }
  // Compares field by field so that a failure names the option. Floats are compared exactly, since
  // storing them must not round. A field added to SHeightOptions goes unchecked until it gets a
  // line here.
  static void ExpectSameHeights(const SHeightOptions& a, const SHeightOptions& b) {
    EXPECT_EQ(a.raiseStep, b.raiseStep);
    EXPECT_EQ(a.raiseInverse, b.raiseInverse);
    EXPECT_EQ(a.onceOnly, b.onceOnly);
    EXPECT_EQ(a.raiseHeight, b.raiseHeight);
    EXPECT_EQ(a.levelStep, b.levelStep);
    EXPECT_EQ(a.autoSetHeight, b.autoSetHeight);
    EXPECT_EQ(a.levelHeight, b.levelHeight);
    EXPECT_EQ(a.smoothStep, b.smoothStep);
    EXPECT_EQ(a.smoothLevel, b.smoothLevel);
    EXPECT_EQ(a.cameraStep, b.cameraStep);
    EXPECT_EQ(a.cameraLevel, b.cameraLevel);
    EXPECT_EQ(a.enableDepth, b.enableDepth);
  }
  // Settings hold a float as its bit pattern in the integer number: 15.0f is stored as 0x41700000,
  // not as 15. Copying the bytes also lets a NaN through, which a numeric conversion could not
  // carry.
  static void StoreFloat(std::uint32_t tag, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    EditorSetting(20, 60, tag)->number = bits;
  }
};

TEST_F(HeightmapSettingsTest, TheOptionsGoThroughTheArchiveAndComeBackEqual) {
  // h and c refer to the live options, so they show whatever the later resets and the load put
  // there. Values differ from known defaults, such as cameraLevel 77 against 50, so a setting lost
  // on the way shows up as its default.
  SHeightOptions& h = HeightOptions();
  h.raiseStep = 0;
  h.raiseInverse = 0;
  h.onceOnly = 1;
  h.raiseHeight = -2.5f;
  h.levelStep = 0;
  h.autoSetHeight = 1;
  h.levelHeight = 7.25f;
  h.smoothStep = 0;
  h.smoothLevel = 3;
  h.cameraStep = 0;
  h.enableDepth = 0;
  h.cameraLevel = 77;
  SVertexColorOptions& c = VertexColorOptions();
  c.colorOn = 0;
  c.color = 0x00123456;
  c.brightnessOn = 0;
  // Ranged values here stay inside their limits (brightness 1 to 2, opacity up to 100, smoothLevel
  // up to 4); otherwise the load would clamp them and the comparison would fail.
  c.brightness = 1.25f;
  c.mix = 0;
  c.opacityOn = 0;
  c.opacity = 64;
  c.opacityMode = kOpacitySubtract;
  c.paintStep = 0;
  c.pickMode = kPickBoth;
  c.smoothStep = 0;
  c.smoothLevel = 4;
  // Copies by value, because the live options behind h and c are wiped before the comparison.
  const SHeightOptions heights = h;
  const SVertexColorOptions colours = c;
  // No call here moves the options into the settings first, so the two checks on EditorSetting
  // below require the write itself to do it.
  const std::vector<unsigned char> archive = EditorWriteSettingsArchive();
  ASSERT_FALSE(archive.empty());
  EXPECT_EQ(EditorSetting(20, 60, height_settings::kColor)->number, 0x00123456u);
  EXPECT_EQ(EditorSetting(20, 60, height_settings::kCameraLevel)->number, 77u);
  // Both the options and the settings are wiped, which leaves the archive bytes as the one source
  // of the values compared below.
  ResetHeightOptions();
  ResetVertexColorOptions();
  EditorSettingsDefaults();
  ASSERT_TRUE(EditorReadSettingsArchive(archive.data(), archive.size()));
  LoadHeightOptionsFromSettings();
  ExpectSameHeights(h, heights);
  EXPECT_EQ(c.colorOn, colours.colorOn);
  EXPECT_EQ(c.color, colours.color);
  EXPECT_EQ(c.brightnessOn, colours.brightnessOn);
  EXPECT_EQ(c.brightness, colours.brightness);
  EXPECT_EQ(c.mix, colours.mix);
  EXPECT_EQ(c.opacityOn, colours.opacityOn);
  EXPECT_EQ(c.opacity, colours.opacity);
  EXPECT_EQ(c.opacityMode, colours.opacityMode);
  EXPECT_EQ(c.paintStep, colours.paintStep);
  EXPECT_EQ(c.pickMode, colours.pickMode);
  EXPECT_EQ(c.smoothStep, colours.smoothStep);
  EXPECT_EQ(c.smoothLevel, colours.smoothLevel);
}

TEST_F(HeightmapSettingsTest, TheDefaultSettingsGiveTheDefaultOptions) {
  EditorSettingsDefaults();
  // Two options are moved off their defaults so that the load has something to overwrite.
  HeightOptions().raiseHeight = 9.0f;
  VertexColorOptions().opacity = 99;
  LoadHeightOptionsFromSettings();
  // The reference is a freshly initialised struct, which ties two sets of defaults together:
  // change one in the struct and the stored setting's default has to change too.
  const SHeightOptions hd{};
  ExpectSameHeights(HeightOptions(), hd);
  const SVertexColorOptions cd{};
  EXPECT_EQ(VertexColorOptions().opacity, cd.opacity);
  EXPECT_EQ(VertexColorOptions().opacityMode, cd.opacityMode);
  EXPECT_EQ(VertexColorOptions().color, cd.color);
  EXPECT_EQ(VertexColorOptions().brightness, cd.brightness);
}

TEST_F(HeightmapSettingsTest, StoredValuesPastTheRangesComeBackAtTheirEnds) {
  using namespace height_settings;
  struct SRow {
    std::uint32_t tag, stored;
    int expected;
  };
  // Rows pair the last value in range with the first one past it: smooth level 5 stays 5 and 6
  // becomes 5. The camera level also has a low end, where 0 becomes 1.
  const SRow levels[] = {{kSmoothLevel, 5, 5},       {kSmoothLevel, 6, 5},       {kCameraLevel, 100, 100},
                         {kCameraLevel, 101, 100},   {kCameraLevel, 0, 1},       {kOpacity, 100, 100},
                         {kOpacity, 101, 100},       {kOpacityMode, 3, 3},       {kOpacityMode, 4, 3},
                         {kPickMode, 2, 2},          {kPickMode, 3, 2},          {kColorSmoothLevel, 4, 4},
                         {kColorSmoothLevel, 5, 4}};
  for (const SRow& row : levels) {
    // Defaults come back before each row, so a value stored by an earlier row cannot affect this
    // one.
    EditorSettingsDefaults();
    EditorSetting(20, 60, row.tag)->number = row.stored;
    LoadHeightOptionsFromSettings();
    // -1 matches no expected value.
    int got = -1;
    switch (row.tag) {
      case kSmoothLevel: got = HeightOptions().smoothLevel; break;
      case kCameraLevel: got = HeightOptions().cameraLevel; break;
      case kOpacity: got = VertexColorOptions().opacity; break;
      case kOpacityMode: got = VertexColorOptions().opacityMode; break;
      case kPickMode: got = VertexColorOptions().pickMode; break;
      // This branch serves kColorSmoothLevel. Another tag added to the table needs its own case,
      // or the wrong option is read.
      default: got = VertexColorOptions().smoothLevel; break;
    }
    EXPECT_EQ(got, row.expected) << row.tag << " " << row.stored;
  }
  // Floats: heights within -15..15, brightness within 1..2, not a number
  // gives the default.
  EditorSettingsDefaults();
  // 15.0 is the end itself and must stay, while -15.5 and 2.5 lie past theirs and come back as -15
  // and 2.
  StoreFloat(kRaiseHeight, 15.0f);
  StoreFloat(kLevelHeight, -15.5f);
  StoreFloat(kBrightness, 2.5f);
  LoadHeightOptionsFromSettings();
  EXPECT_EQ(HeightOptions().raiseHeight, 15.0f);
  EXPECT_EQ(HeightOptions().levelHeight, -15.0f);
  EXPECT_EQ(VertexColorOptions().brightness, 2.0f);
  // A NaN fails ordered comparisons, so clamping by comparison alone could let it through; the
  // load has to give 0.6 instead. Brightness 0.5 tests the low end, which is 1.
  StoreFloat(kRaiseHeight, std::numeric_limits<float>::quiet_NaN());
  StoreFloat(kBrightness, 0.5f);
  LoadHeightOptionsFromSettings();
  EXPECT_EQ(HeightOptions().raiseHeight, 0.6f);
  EXPECT_EQ(VertexColorOptions().brightness, 1.0f);
  // A colour keeps its three bytes.
  EditorSetting(20, 60, kColor)->number = 0xFF102030u;
  LoadHeightOptionsFromSettings();
  // The top byte 0xFF is dropped and 0x102030 stays as stored.
  EXPECT_EQ(VertexColorOptions().color, 0x00102030u);
}

}  // namespace
