// The custom vertex colours: the tool's integer arithmetic case by case,
// the selection forms with their undo, and the border the tool leaves
// alone.
#include "editor/terrain/VertexColour.h"

#include <cstring>
#include <vector>

#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/map/Map.h"

namespace {

// Builds a record from a colour with red in bits 16 to 23 and blue in the low byte, the reverse of
// the COLORREF in the settings. Brightness is a percentage, so 150 stands for a setting of 1.5,
// and opacity runs from 0 to 100. The empty braces zero whatever the three assignments leave
// unset.
SMapVertexColor Rec(DWORD rgb, BYTE brightness, BYTE opacity) {
  SMapVertexColor c{};
  c.dwColor = rgb;
  c.ucIntensity = brightness;
  c.ucBlend = opacity;
  return c;
}

TEST(VertexColourMaths, EachFormAndModeGivesTheIntegerResult) {
  struct SRow {
    const char* name;
    SMapVertexColor old;
    COLORREF color;
    float brightness;
    // w is the brush weight, 0 to 255. By the rows below, mode 0 overwrites the opacity, 1 adds, 2
    // subtracts and 3 keeps the larger value.
    int mix, opacity, mode, w;
    bool clear;
    DWORD rgb;
    int b, o;
  };
  // Worked through "mix up": red moves from 0 by 255 x 128 / 255 = 128 (0x80), and brightness from
  // 100 by 50 x 128 / 255 = 25. The opacity term is 30 x 128 / 255 = 15, less than the 50 already
  // there, so mode 3 keeps 50. "mix down" moves brightness by -100 x 128 / 255 = -50.19, which
  // becomes -50 and gives 150.
  const SRow rows[] = {
      // Mixing moves each channel by its difference times w / 255,
      // truncated toward zero (either sign).
      {"mix up", Rec(0x000000, 100, 50), 0x0000FF, 1.5f, 1, 30, 3, 128, false, 0x800000, 125, 50},
      {"mix down", Rec(0xFF00FF, 200, 50), 0x000000, 1.0f, 1, 30, 3, 128, false, 0x7F007F, 150, 50},
      {"mix weak", Rec(0x000000, 100, 50), 0xFFFFFF, 1.5f, 1, 30, 3, 2, false, 0x020202, 100, 50},
      // A vertex of opacity 0 takes the whole colour under a weak brush.
      {"mix clear vertex", Rec(0x000000, 100, 0), 0xFF8040, 1.5f, 1, 0, 0, 2, false, 0x4080FF, 150, 0},
      {"overwrite", Rec(0x123456, 100, 50), 0x0000FF, 1.99f, 0, 30, 3, 2, false, 0xFF0000, 199, 50},
      // Opacity: p = opacity x w / 255.
      {"opacity overwrite", Rec(0, 100, 80), 0, 1.0f, 0, 30, 0, 128, false, 0, 100, 15},
      {"add stops at 100", Rec(0, 100, 90), 0, 1.0f, 0, 30, 1, 255, false, 0, 100, 100},
      {"add", Rec(0, 100, 10), 0, 1.0f, 0, 30, 1, 255, false, 0, 100, 40},
      {"subtract stops at 0", Rec(0, 100, 10), 0, 1.0f, 0, 30, 2, 255, false, 0, 100, 0},
      {"larger keeps more", Rec(0, 100, 40), 0, 1.0f, 0, 30, 3, 255, false, 0, 100, 40},
      {"larger takes more", Rec(0, 100, 20), 0, 1.0f, 0, 30, 3, 255, false, 0, 100, 30},
      // Clearing scales by (255 - w) / 255, rounding down.
      {"clear full", Rec(0xFFFFFF, 200, 100), 0, 1.5f, 1, 30, 3, 255, true, 0x000000, 0, 0},
      {"clear half", Rec(0xFFFFFF, 200, 100), 0, 1.5f, 1, 30, 3, 128, true, 0x7F7F7F, 99, 49},
  };
  for (const SRow& row : rows) {
    SVertexColorOptions o;
    o.color = row.color;
    o.brightness = row.brightness;
    o.mix = static_cast<BYTE>(row.mix);
    o.opacity = row.opacity;
    o.opacityMode = row.mode;
    // The old record goes in and a new one comes out, so each row stands alone and the table order
    // does not matter.
    const SMapVertexColor out = PaintVertexColor(row.old, o, row.w, row.clear);
    EXPECT_EQ(out.dwColor, row.rgb) << row.name;
    EXPECT_EQ(out.ucIntensity, row.b) << row.name;
    EXPECT_EQ(out.ucBlend, row.o) << row.name;
  }
}

// Only colour and opacity have an off switch. Brightness is still written with both of them off:
// the default setting of 1.5 turns 100 into 150.
TEST(VertexColourMaths, TheOffSettingsLeaveTheirPartAlone) {
  SVertexColorOptions o;
  o.mix = 0;
  o.colorOn = 0;
  o.opacityOn = 0;
  const SMapVertexColor out = PaintVertexColor(Rec(0x102030, 100, 7), o, 255, false);
  EXPECT_EQ(out.dwColor, 0x102030u);
  EXPECT_EQ(out.ucIntensity, 150);
  EXPECT_EQ(out.ucBlend, 7);
}

// Gives each test the session's map, the view's vertex selection and default settings. The
// settings are shared through VertexColorOptions(), so they are reset both before and after a test
// to keep one test's choices out of the next.
class VertexColourTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function. Without this check the
    // code below would go on to use a view that may not have been set up.
    if (HasFatalFailure()) return;
    ResetVertexColorOptions();
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->m_pVertexColors, nullptr);
    selection = ViewVertexSelection(view);
    ASSERT_NE(selection, nullptr);
  }
  void TearDown() override {
    // The selection and the brush weights belong to the view, so they are emptied before the base
    // class takes the session down.
    selection->Clear(true);
    ClearBrushWeights(view, true);
    ResetVertexColorOptions();
    ToolSessionTest::TearDown();
  }
  // Returns the live record in the map's table, not a copy. A row holds m_iWidth + 1 vertices, one
  // more than the tiles across, so x runs from 0 to m_iWidth and y from 0 to m_iHeight. Nothing
  // checks the range. Writing through it bypasses undo and leaves the computed colours as they
  // were.
  SMapVertexColor& At(LONG x, LONG y) { return map->m_pVertexColors[x + y * (map->m_iWidth + 1)]; }
  CMap* map = nullptr;
  BrushWeightMap* selection = nullptr;
};

TEST_F(VertexColourTest, ASelectionPaintIsOneEntryUndoneAndRedoneToTheExactRecords) {
  At(10, 10) = Rec(0x000000, 100, 0);
  At(11, 10) = Rec(0x000000, 100, 0);
  selection->Set(10, 10, 255);
  // Weight 1 is the edge case: the vertex counts as selected, but painting leaves it unchanged.
  selection->Set(11, 10, 1);
  VertexColorOptions().color = 0x0000FF;  // red
  const std::uint32_t actions = document->actionCount;
  ASSERT_TRUE(VertexColorTool().ModifySelection(view));
  EXPECT_EQ(document->actionCount, actions + 1);
  // 12 bytes plus 12 for each selected vertex, here 36. The vertex of weight 1 is stored too,
  // although its colour does not change.
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, 12 + 12 * 2);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Vertex color selection editing");
  // The red COLORREF 0x0000FF lands in the record's high channel. Brightness 150 and opacity 30
  // come from the default settings at full weight.
  EXPECT_EQ(At(10, 10).dwColor, 0xFF0000u);
  EXPECT_EQ(At(10, 10).ucIntensity, 150);
  EXPECT_EQ(At(10, 10).ucBlend, 30);
  // At weight 2 a vertex of opacity 0 would already have taken the whole colour, so black here
  // shows that weight 1 is treated apart and not merely as a weak brush.
  EXPECT_EQ(At(11, 10).dwColor, 0u);
  const SMapVertexColor painted = At(10, 10);
  document->Undo();
  EXPECT_EQ(At(10, 10).dwColor, 0u);
  EXPECT_EQ(At(10, 10).ucIntensity, 100);
  EXPECT_EQ(At(10, 10).ucBlend, 0);
  document->Redo();
  // Six bytes cover the colour (4), brightness (1) and opacity (1). The last two bytes of the
  // record are left out of this comparison.
  EXPECT_EQ(std::memcmp(&At(10, 10), &painted, 6), 0);
  // Works on the selection set at the top, which painting, undo and redo have left in place. At
  // weight 255 the scale is (255 - 255) / 255 = 0, so colour and opacity both drop to 0.
  ASSERT_TRUE(VertexColorTool().ClearSelectionColors(view));
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Vertex color selection clearing");
  EXPECT_EQ(At(10, 10).dwColor, 0u);
  EXPECT_EQ(At(10, 10).ucBlend, 0);
}

TEST_F(VertexColourTest, TheThreeOuterRowsAndColumnsStayUnlessTheMapHasNoFrame) {
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  // Vertex columns run from 0 to w, so the outer three are 0, 1, 2 and w - 2, w - 1, w. Columns 3
  // and w - 3 are the first and last that can be painted. The flags in inside match these points
  // by index.
  const LONG points[][2] = {{0, 10}, {2, 10}, {3, 10}, {w - 3, 10}, {w - 2, 10}, {10, h}, {10, 2}, {10, 3}};
  const bool inside[] = {false, false, true, true, false, false, false, true};
  for (const auto& p : points) {
    At(p[0], p[1]) = Rec(0, 100, 0);
    selection->Set(p[0], p[1], 255);
  }
  // Cleared explicitly so that the first half does not depend on the flags the session's map came
  // with.
  map->m_dwFlags &= ~MAP_FLAG_NO_BLACK_FRAME;
  ASSERT_TRUE(VertexColorTool().ModifySelection(view));
  for (std::size_t i = 0; i < std::size(inside); ++i) {
    // Each point started at opacity 0, so a nonzero value means it was painted.
    EXPECT_EQ(At(points[i][0], points[i][1]).ucBlend != 0, inside[i]) << i;
    // The selection there has lost its weight.
    EXPECT_EQ(selection->At(points[i][0], points[i][1]) != 0, inside[i]) << i;
  }
  // The weights must be set again because the first run removed those in the border. Without this
  // the second run would find nothing selected there.
  for (const auto& p : points) selection->Set(p[0], p[1], 255);
  map->m_dwFlags |= MAP_FLAG_NO_BLACK_FRAME;
  ASSERT_TRUE(VertexColorTool().ModifySelection(view));
  for (const auto& p : points) EXPECT_NE(At(p[0], p[1]).ucBlend, 0) << p[0] << "," << p[1];
  map->m_dwFlags &= ~MAP_FLAG_NO_BLACK_FRAME;
}

}  // namespace

namespace {

// The two terms are added channel by channel. If the largest sum s exceeds 255, x = s x 100 / 255
// rounded down becomes the brightness in percent, and the channels are scaled by 100 / x. For
// 0xFF8000 twice the sums are 510 and 256: x = 200, so the channels become 255 and 128 (0x80) at
// brightness 2.0.
TEST(VertexColourMaths, PickedTermsAboveFullPutTheExcessIntoTheBrightness) {
  struct SRow {
    DWORD first, second, rgb;
    float brightness;
  };
  const SRow rows[] = {
      {0x102030, 0x010203, 0x112233, 1.0f},  // the sum as it is
      {0xFF0000, 0x000000, 0xFF0000, 1.0f},  // 255 is still full
      {0x808080, 0x808080, 0xFFFFFF, 1.0f},  // 256: x = 100, the channels cut at 255
      {0xC00000, 0xC00000, 0xFF0000, 1.5f},  // 384: x = 150
      {0xFF8000, 0xFF8000, 0xFF8000, 2.0f},  // 510: x = 200
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2.0f},
  };
  for (const SRow& row : rows) {
    const SPickedColor picked = PickedColorOfTerms(row.first, row.second);
    EXPECT_EQ(picked.rgb, row.rgb) << std::hex << row.first;
    EXPECT_FLOAT_EQ(picked.brightness, row.brightness) << std::hex << row.first;
    // A channel sum lies between 0 and 510, so the brightness stays within 1.0 and 2.0 for any
    // pair of terms.
    EXPECT_GE(picked.brightness, 1.0f);
    EXPECT_LE(picked.brightness, 2.0f);
  }
}

TEST(VertexColourMaths, SmoothingWhiteAtDoubleBrightnessKeepsTheExcessAsBrightness) {
  SVertexColorOptions o;
  // Nine white vertices at brightness 200: each channel sums 9 x 510.
  const int white[4] = {9 * 510, 9 * 510, 9 * 510, 9 * 50};
  // The array holds the sums of red, green and blue, each already multiplied by brightness / 100,
  // then the sum of the opacities. The last argument is the number of vertices summed. The mean
  // here is 510 a channel, which splits back into full white at brightness 200.
  SMapVertexColor out = SmoothVertexColor(Rec(0xFFFFFF, 200, 50), o, 255, white, 9);
  EXPECT_EQ(out.dwColor, 0xFFFFFFu);
  EXPECT_EQ(out.ucIntensity, 200);
  EXPECT_EQ(out.ucBlend, 50);
  // Half weight between black at 100 and a mean of red at 100.
  const int red[4] = {4 * 255, 0, 0, 4 * 100};
  // The first sum is the red one, so the result appears in the record's high channel. Four
  // vertices are summed instead of nine, which the divisor has to follow.
  out = SmoothVertexColor(Rec(0x000000, 100, 0), o, 128, red, 4);
  EXPECT_EQ(out.dwColor, 0x800000u);  // 255 x 128 / 255
  EXPECT_EQ(out.ucIntensity, 100);
  EXPECT_EQ(out.ucBlend, 50);  // 100 x 128 / 255 rounded down
  // The settings that are off keep the vertex's own.
  o.colorOn = o.opacityOn = 0;
  out = SmoothVertexColor(Rec(0x000000, 100, 7), o, 255, red, 4);
  EXPECT_EQ(out.dwColor, 0u);
  EXPECT_EQ(out.ucBlend, 7);
}

// A field of 601 x 601 colours (wider than the 513 records of a fixed row
// buffer): one pass at full weight passes every vertex to the callback,
// stays within the inputs, and the far corner takes the mean of its four
// from before the pass (a sanitizer error if a row buffer were short).
TEST(VertexColourSmoothField, AFieldWiderThan512SmoothsWithRowsOfItsOwnWidth) {
  const LONG width = 600, height = 600;
  const std::size_t count = static_cast<std::size_t>((width + 1) * (height + 1));
  std::vector<SMapVertexColor> colors(count);
  // A row has 601 records and 601 leaves 1 when divided by 3, so the pattern shifts by one each
  // row. Vertex (x, y) is white where x + y is a multiple of 3, which gives diagonal stripes with
  // differing neighbours in both directions.
  for (std::size_t i = 0; i < count; ++i)
    colors[i] = (i % 3) == 0 ? Rec(0xFFFFFF, 100, 80) : Rec(0x000000, 100, 20);
  // The pass writes into colors itself, so the expected corner can only be worked out from a copy
  // taken beforehand.
  const std::vector<SMapVertexColor> before = colors;
  std::vector<BYTE> weights(count, 255);
  const SVertexColorOptions options;
  std::size_t touched = 0;
  // The rectangle includes its far edge: width and height name the last vertex column and row,
  // which is why the callback count equals the full 601 x 601.
  ASSERT_TRUE(SmoothColorPass(colors.data(), width, height, {0, 0, width, height}, weights.data(), options,
                              [&](LONG, LONG, const SMapVertexColor&) { ++touched; }));
  EXPECT_EQ(touched, count);
  // At full weight a vertex becomes the mean of its neighbourhood, and a mean of 20s and 80s
  // cannot leave that range.
  for (const SMapVertexColor& c : colors) {
    ASSERT_GE(c.ucBlend, 20);
    ASSERT_LE(c.ucBlend, 80);
  }
  const auto old = [&](LONG x, LONG y) { return before[static_cast<std::size_t>(x + y * (width + 1))]; };
  int sums[4] = {0, 0, 0, 0};
  // A corner has only four vertices on the map, itself included, so the divisor is 4 and not 9. Of
  // these only (600, 600) is white: the opacities sum to 80 + 3 x 20 = 140, and the mean is 35.
  for (const SMapVertexColor& c : {old(599, 599), old(600, 599), old(599, 600), old(600, 600)}) {
    // Red, green and blue are taken from shifts 16, 8 and 0 and scaled by the brightness, the
    // layout SmoothVertexColor expects for its sums.
    for (int i = 0; i < 3; ++i) sums[i] += static_cast<int>((c.dwColor >> (16 - 8 * i)) & 0xFF) * c.ucIntensity / 100;
    sums[3] += c.ucBlend;
  }
  const SMapVertexColor corner = SmoothVertexColor(old(600, 600), options, 255, sums, 4);
  EXPECT_EQ(colors.back().dwColor, corner.dwColor);
  EXPECT_EQ(colors.back().ucIntensity, corner.ucIntensity);
  EXPECT_EQ(colors.back().ucBlend, corner.ucBlend);
  // A weight of 1 passes the vertex on and leaves it alone; 0 skips it.
  std::vector<BYTE> ring(count, 0);
  // Index 5 is vertex (5, 0), the only one with any weight.
  ring[5] = 1;
  touched = 0;
  const std::vector<SMapVertexColor> smoothed = colors;
  // The pass returns false when no vertex could change, even though the callback ran once.
  EXPECT_FALSE(SmoothColorPass(colors.data(), width, height, {0, 0, width, height}, ring.data(), options,
                               [&](LONG, LONG, const SMapVertexColor&) { ++touched; }));
  EXPECT_EQ(touched, 1u);
  EXPECT_EQ(std::memcmp(colors.data(), smoothed.data(), count * sizeof(SMapVertexColor)), 0);
}

// The selected square is 13 x 13 at full weight, with one white vertex in the middle of black
// ones. How far the white has spread shows how many passes ran.
TEST_F(VertexColourTest, ASmoothedSpikeSpreadsOneRingAPassAndUndoesToTheRecords) {
  for (LONG y = 4; y <= 16; ++y)
    for (LONG x = 4; x <= 16; ++x) {
      At(x, y) = Rec(0x000000, 100, 0);
      selection->Set(x, y, 255);
    }
  At(10, 10) = Rec(0xFFFFFF, 100, 90);
  // Taken after the spike is written, so both cases below compare with the same starting table.
  std::vector<SMapVertexColor> before(map->m_pVertexColors, map->m_pVertexColors + map->m_dwVertexCount);
  struct SCase {
    int level;
    bool twoAwayChanged;
  };
  // Level 0 runs one pass and level 1 runs two. The first pass gives (11, 10) about 255 / 9 = 28.
  // Only a second pass can carry a share to (12, 10), about 3 x 28 / 9 = 9.
  for (const SCase c : {SCase{0, false}, SCase{1, true}}) {
    VertexColorOptions().smoothLevel = c.level;
    ASSERT_TRUE(VertexColorSmoothTool().SmoothSelection(view));
    char label[80];
    document->UndoLabel(label, sizeof(label));
    EXPECT_STREQ(label, "&Undo: Vertex color selection smoothing");
    // 12 + 12 x 169 = 2040 bytes at either level: a second pass adds no records and no further
    // entry.
    EXPECT_EQ(document->newestAction->newestBlock->dataSize, 12 + 12 * 13 * 13);
    EXPECT_NE(At(11, 10).dwColor, 0u) << c.level;
    EXPECT_NE(At(11, 10).ucBlend, 0) << c.level;
    EXPECT_EQ(At(12, 10).dwColor != 0, c.twoAwayChanged) << c.level;
    // Smoothing never leaves the range of its inputs.
    for (LONG y = 4; y <= 16; ++y)
      for (LONG x = 4; x <= 16; ++x) EXPECT_LE(At(x, y).ucBlend, 90);
    document->Undo();
    EXPECT_EQ(std::memcmp(map->m_pVertexColors, before.data(), before.size() * sizeof(SMapVertexColor)), 0);
    document->Redo();
    EXPECT_NE(At(11, 10).dwColor, 0u);
    // Leaves the table at its starting state again, which the next case relies on.
    document->Undo();
  }
}

TEST_F(VertexColourTest, ASmoothStrokeIsOneEntryOfItsName) {
  At(20, 20) = Rec(0xFF0000, 200, 100);
  VertexColorSmoothTool().Activate(view, true);
  // The mode is read from the paint tool although the smoothing tool was activated: 2 while
  // smoothing is active and 0 once it is switched off.
  EXPECT_EQ(VertexColorTool().PaletteMode(), 2);
  const std::uint32_t actions = document->actionCount;
  ASSERT_TRUE(VertexColorSmoothTool().OnLButtonDown(view, 20, 20, kEditKeyLeftButton));
  // The two numbers after the position are the steps moved since the last point. Press, move and
  // release together must add a single undo entry.
  VertexColorSmoothTool().OnMouseMove(view, 21, 20, 1, 0, kEditKeyLeftButton, true);
  VertexColorSmoothTool().OnLButtonUp(view, 21, 20, 0, true);
  EXPECT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Vertex color smoothing");
  // Only an upper bound is checked, since the exact value depends on the brush weights and on the
  // neighbours the map came with.
  EXPECT_LT(At(20, 20).ucBlend, 100);
  document->Undo();
  EXPECT_EQ(At(20, 20).dwColor, 0xFF0000u);
  EXPECT_EQ(At(20, 20).ucIntensity, 200);
  EXPECT_EQ(At(20, 20).ucBlend, 100);
  VertexColorSmoothTool().Activate(view, false);
  EXPECT_EQ(VertexColorTool().PaletteMode(), 0);
}

TEST_F(VertexColourTest, PickingCustomTakesTheRecordIntoTheSettingsThatAreOn) {
  At(12, 12) = Rec(0x102030, 175, 64);
  CVertexColorPickTool& pick = VertexColorPickTool();
  // The press itself picks. The drag then lasts until the left button is released, which the two
  // right-button checks below tell apart.
  ASSERT_TRUE(pick.OnLButtonDown(view, 12, 12, kEditKeyLeftButton));
  // A right press during the pick drag is taken and does nothing else.
  EXPECT_EQ(pick.OnRButtonDown(view, 12, 12, 0, true), kEditRightHandled);
  pick.OnLButtonUp(view, 12, 12, 0, true);
  EXPECT_EQ(pick.OnRButtonDown(view, 12, 12, 0, true), kEditRightNotHandled);
  // The record's 0x102030 has its red and blue bytes swapped on the way into the settings.
  EXPECT_EQ(VertexColorOptions().color, 0x302010u);  // as a COLORREF
  EXPECT_FLOAT_EQ(VertexColorOptions().brightness, 1.75f);
  EXPECT_EQ(VertexColorOptions().opacity, 64);
  // Off settings stay; off the map nothing is picked.
  VertexColorOptions().colorOn = 0;
  VertexColorOptions().opacityOn = 0;
  At(13, 12) = Rec(0xFFFFFF, 120, 5);
  // Succeeds with both switches off, because brightness has none and is still taken: 120 becomes
  // 1.2.
  EXPECT_TRUE(pick.PickAt(view, 13, 12));
  EXPECT_EQ(VertexColorOptions().color, 0x302010u);
  EXPECT_FLOAT_EQ(VertexColorOptions().brightness, 1.2f);
  EXPECT_EQ(VertexColorOptions().opacity, 64);
  EXPECT_FALSE(pick.PickAt(view, -1, 12));
  // Vertex rows end at m_iHeight, so m_iHeight + 1 is the first row off the map.
  EXPECT_FALSE(pick.PickAt(view, 12, map->m_iHeight + 1));
}

TEST_F(VertexColourTest, PickingCalculatedLeavesTheVertexAsItWasAndTakesTheRestOfTheOpacity) {
  At(12, 12) = Rec(0x4080FF, 150, 30);
  // The record was written directly, so the computed colours are refreshed before the copy is
  // taken. Otherwise the byte comparison below could start from outdated ones.
  map->UpdateVertexColors(nullptr, nullptr);
  const SMapVertex computed = map->m_pVertices[12 + 12 * (map->m_iWidth + 1)];
  VertexColorOptions().pickMode = kPickCalculated;
  ASSERT_TRUE(VertexColorPickTool().PickAt(view, 12, 12));
  // The custom colour covers 30 of 100 at this vertex, so the calculated part gets the remaining
  // 70.
  EXPECT_EQ(VertexColorOptions().opacity, 70);
  EXPECT_EQ(At(12, 12).ucBlend, 30);
  EXPECT_EQ(std::memcmp(&map->m_pVertices[12 + 12 * (map->m_iWidth + 1)], &computed, sizeof(SMapVertex)), 0);
  VertexColorOptions().pickMode = kPickBoth;
  ASSERT_TRUE(VertexColorPickTool().PickAt(view, 12, 12));
  // The setting stood at 70 after the pick above, so the 0 comes from this pick.
  EXPECT_EQ(VertexColorOptions().opacity, 0);
  EXPECT_GE(VertexColorOptions().brightness, 1.0f);
  EXPECT_LE(VertexColorOptions().brightness, 2.0f);
}

TEST_F(VertexColourTest, APaintStrokeColoursTheVerticesUnderTheBrushAndTheirComputedColours) {
  // Opacity 0 over the whole patch means that any vertex painted with a weight of 2 or more takes
  // the full colour at once, so the colour and brightness checks below are exact even under a soft
  // brush.
  for (LONG y = 14; y <= 26; ++y)
    for (LONG x = 14; x <= 26; ++x) At(x, y) = Rec(0x000000, 100, 0);
  map->UpdateVertexColors(nullptr, nullptr);
  const std::size_t centre = 20 + 20 * (map->m_iWidth + 1);
  const DWORD computed = map->m_pVertices[centre].dwColor;
  VertexColorOptions().opacityMode = kOpacityOverwrite;
  VertexColorOptions().opacity = 100;
  CVertexColorTool& tool = VertexColorTool();
  tool.Activate(view, true);
  const std::uint32_t actions = document->actionCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 20, 20, kEditKeyLeftButton));
  tool.OnMouseMove(view, 21, 20, 1, 0, kEditKeyLeftButton, true);
  tool.OnLButtonUp(view, 21, 20, 0, true);
  EXPECT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Vertex color editing");
  // White and 150 are the default colour and brightness, which this test does not set.
  EXPECT_EQ(At(20, 20).dwColor, 0xFFFFFFu);
  EXPECT_EQ(At(20, 20).ucIntensity, 150);
  // Overwritten by the last step's weight there: 100 x w / 255.
  EXPECT_GT(At(20, 20).ucBlend, 0);
  EXPECT_NE(map->m_pVertices[centre].dwColor, computed);
  document->Undo();
  EXPECT_EQ(At(20, 20).ucBlend, 0);
  // Undo must bring back the computed colours along with the records.
  EXPECT_EQ(map->m_pVertices[centre].dwColor, computed);
  tool.Activate(view, false);
}

// Each painting and smoothing form, undone and redone: the colour table
// (all eight bytes of every record) and the computed colours come back
// byte for byte.
TEST_F(VertexColourTest, EachFormUndoesAndRedoesToTheExactColoursAndComputedColours) {
  enum class EVertexColourForm { PaintStroke, SmoothStroke, PaintSelection, ClearSelection, SmoothSelection };
  const EVertexColourForm forms[] = {EVertexColourForm::PaintStroke, EVertexColourForm::SmoothStroke,
                                     EVertexColourForm::PaintSelection, EVertexColourForm::ClearSelection,
                                     EVertexColourForm::SmoothSelection};
  const std::size_t count = static_cast<std::size_t>(map->m_iWidth + 1) * (map->m_iHeight + 1);
  auto colours = [&] {
    return std::vector<SMapVertexColor>(map->m_pVertexColors, map->m_pVertexColors + count);
  };
  // Collects two values for each vertex, dwColor and dwAlpha, so a change in either one shows up
  // in the comparison.
  auto computed = [&] {
    std::vector<DWORD> out;
    for (std::size_t i = 0; i < count; ++i) {
      out.push_back(map->m_pVertices[i].dwColor);
      out.push_back(map->m_pVertices[i].dwAlpha);
    }
    return out;
  };
  auto same = [&](const std::vector<SMapVertexColor>& a) {
    return std::memcmp(a.data(), map->m_pVertexColors, count * sizeof(SMapVertexColor)) == 0;
  };
  for (const EVertexColourForm form : forms) {
    SCOPED_TRACE(static_cast<int>(form));
    // A patterned patch, with the unused bytes 6 and 7 set as well.
    for (LONG y = 12; y <= 28; ++y)
      for (LONG x = 12; x <= 28; ++x) {
        // Over 12 to 28 the green term reaches at most 140 and the blue at most 196, so only red
        // needs the mask to stay within its byte. Vertex (20, 20), for example, gets red 960 &
        // 0xFF = 192, green 100, blue 140, brightness 140 and opacity 400 % 101 = 97.
        SMapVertexColor c = Rec(static_cast<DWORD>((x * 37 + y * 11) & 0xFF) << 16 | static_cast<DWORD>(x * 5) << 8 |
                                    static_cast<DWORD>(y * 7),
                                static_cast<BYTE>(100 + (x + y) % 100), static_cast<BYTE>((x * y) % 101));
        // An undo that restored only colour, brightness and opacity would lose these two bytes and
        // fail the full comparison.
        reinterpret_cast<BYTE*>(&c)[6] = static_cast<BYTE>(x);
        reinterpret_cast<BYTE*>(&c)[7] = static_cast<BYTE>(y);
        At(x, y) = c;
      }
    map->UpdateVertexColors(nullptr, nullptr);
    VertexColorOptions().color = 0x00336699;
    VertexColorOptions().opacityMode = kOpacityAdd;
    VertexColorOptions().smoothLevel = 1;
    selection->Clear(true);
    // The column x = 16 gets weight 1, selected but not painted. The rest rises by row from 40 at
    // y = 16 to 200 at y = 24, so the selection forms meet weak and strong weights in one run.
    for (LONG y = 16; y <= 24; ++y)
      for (LONG x = 16; x <= 24; ++x) selection->Set(x, y, static_cast<BYTE>(x == 16 ? 1 : 40 + 20 * (y - 16)));
    const auto coloursBefore = colours();
    const auto computedBefore = computed();
    const std::uint32_t actions = document->actionCount;
    switch (form) {
      case EVertexColourForm::PaintStroke:
      case EVertexColourForm::SmoothStroke: {
        // The casts give both branches the same base type, so the reference binds to the chosen
        // tool itself.
        CHeightToolBase& tool = form == EVertexColourForm::PaintStroke
                                    ? static_cast<CHeightToolBase&>(VertexColorTool())
                                    : static_cast<CHeightToolBase&>(VertexColorSmoothTool());
        tool.Activate(view, true);
        ASSERT_TRUE(tool.OnLButtonDown(view, 19, 20, kEditKeyLeftButton));
        tool.OnMouseMove(view, 20, 20, 1, 0, kEditKeyLeftButton, true);
        tool.OnMouseMove(view, 21, 21, 1, 1, kEditKeyLeftButton, true);
        tool.OnLButtonUp(view, 21, 21, 0, true);
        tool.Activate(view, false);
        break;
      }
      case EVertexColourForm::PaintSelection: ASSERT_TRUE(VertexColorTool().ModifySelection(view)); break;
      case EVertexColourForm::ClearSelection: ASSERT_TRUE(VertexColorTool().ClearSelectionColors(view)); break;
      case EVertexColourForm::SmoothSelection: ASSERT_TRUE(VertexColorSmoothTool().SmoothSelection(view)); break;
    }
    // With more or fewer entries the single Undo below would not match this form's work. The two
    // checks after it make sure that the form changed both tables, since undoing nothing would
    // pass as well.
    ASSERT_EQ(document->actionCount, actions + 1);
    ASSERT_FALSE(same(coloursBefore));
    const auto coloursAfter = colours();
    const auto computedAfter = computed();
    ASSERT_NE(computedAfter, computedBefore);
    document->Undo();
    EXPECT_TRUE(same(coloursBefore));
    EXPECT_EQ(computed(), computedBefore);
    document->Redo();
    EXPECT_TRUE(same(coloursAfter));
    EXPECT_EQ(computed(), computedAfter);
    // The form stays redone in the map. The next round writes the patch again and takes new
    // copies, so it does not depend on what this one left.
    selection->Clear(true);
  }
}

}  // namespace
