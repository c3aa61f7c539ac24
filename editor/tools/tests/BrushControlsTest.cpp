// The brush controls of the palette's pages as the user meets them: their
// ids, texts and states, and what a change of a control does to the brush.
#include <gtest/gtest.h>

#include <string>

#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/BrushPreview.h"
#include "editor/tools/RangeBrush.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32TestInput.h"

namespace {

// Each test starts from reset brush and height options with the palette shown and enabled. The
// options and the brush profile are shared by the whole program, so they are put back after each
// test as well.
class BrushControlsTest : public ToolSessionTest {
 public:
  // The tests read the palette's boxes as a start makes them (a box no
  // option sets keeps its template's state): the editor starts for each.
  static void SetUpTestSuite() {
    ToolSessionTest::SetUpTestSuite();
    FreshSessionEachTest();
  }

 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base only leaves the base's SetUp. Without this check the palette
    // would be used although the session did not start.
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    ResetHeightOptions();
    palette = &EditorPalette();
    ShowWindow(palette->m_hWnd, SW_SHOW);
    palette->Enable(true);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, and then the palette is still null.
    if (palette != nullptr) palette->SelectSheet(0);
    ResetBrushOptions();
    ResetHeightOptions();
    // Rebuilt after the options are reset, since tests here change curved, pinch and bubble, which
    // shape the profile.
    BuildBrushProfile(false);
    ToolSessionTest::TearDown();
  }
  // Brings the page to the front before returning its window, as clicks need. Tests that only read
  // a control or send it a message may take it from m_ahSheets without switching pages.
  HWND Sheet(int index) {
    palette->SelectSheet(index);
    return palette->m_ahSheets[index];
  }
  static std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof(name));
    return name;
  }
  // The longest text compared here, "Right button: inverse function", has 30 characters and fits
  // the buffer; a text over 63 would be cut.
  static std::string TextOf(HWND window) {
    char text[64] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
  }
  static bool Checked(HWND control) { return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  static void Click(HWND control) {
    RECT rect{};
    GetClientRect(control, &rect);
    // Clicks four pixels from the left edge at half the height, which is on the box or radio mark
    // and not on its text. A failed ASSERT leaves only this helper, so the calling test goes on
    // and fails at its own checks too.
    ASSERT_TRUE(XxxTestClick(control, 4, rect.bottom / 2));
  }
  // The spinner's value set as the user would, with its notice.
  static void Spin(HWND spin, DWORD value) { SendMessageA(spin, WX_SPIN_SETVALUE, 1, reinterpret_cast<LPARAM>(&value)); }
  static void SpinFloat(HWND spin, float value) {
    // The value is passed by address. SendMessageA returns only after the message is handled, so
    // the parameter lives long enough. Floats go with 3 where the whole numbers above go with 1.
    SendMessageA(spin, WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
  }

  CPaletteWnd* palette = nullptr;
};

TEST_F(BrushControlsTest, EachPageHoldsItsBrushControlsWithTheirTexts) {
  struct SRow {
    int sheet;
    int id;
    const char* cls;
    const char* text;  // null: not looked at
  };
  const SRow rows[] = {
      {0, 144, "Edit", nullptr},          {0, 145, "WXUpDownEx", nullptr},   {0, 157, "Button", "Square"},
      {0, 158, "Button", "Circle"},       {0, 146, "Button", "Curved"},      {0, 1827, "Static", "Pinch:"},
      {0, 1118, "Edit", nullptr},         {0, 1119, "WXUpDownEx", nullptr}, {0, 1828, "Static", "Bubble:"},
      {0, 151, "Edit", nullptr},          {0, 152, "WXUpDownEx", nullptr},   {0, 153, "Button", nullptr},
      {0, 154, "Static", "-8"},           {0, 155, "Static", "8"},           {0, 159, "Button", "Auto turn edges"},
      {0, 170, "Button", "Step by squares"}, {0, 169, "Button", "Right button: inverse function"},
      {0, 178, "Button", "Once only"},    {0, 168, "WXUpDownEx", nullptr},   {0, 175, "Button", "Modify selection"},
      {0, 1225, "msctls_trackbar32", nullptr}, {0, 174, "Button", "Smooth selection"},
      {0, 163, "Button", "Edit camera height"}, {0, 264, "Button", "Reset height"},
      {1, 1266, "Edit", nullptr},         {1, 1269, "WXUpDownEx", nullptr},  {1, 148, "Edit", nullptr},
      {1, 149, "WXUpDownEx", nullptr},    {1, 1267, "Button", "Square"},     {1, 1268, "Button", "Circle"},
      {3, 1281, "Edit", nullptr},         {3, 1282, "WXUpDownEx", nullptr},  {3, 1274, "Button", "Square"},
      {3, 1275, "Button", "Circle"},
  };
  // The pages are not selected here: their controls must exist even while the page is hidden. A
  // missing control ends the test at its row, and the trace names its id.
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.id);
    HWND control = FindPaletteControl(palette->m_ahSheets[row.sheet], row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), row.cls);
    if (row.text != nullptr) EXPECT_EQ(TextOf(control), row.text);
  }
  // The spinners show their options.
  EXPECT_EQ(TextOf(FindPaletteControl(palette->m_ahSheets[0], 144)), "8");
  EXPECT_EQ(TextOf(FindPaletteControl(palette->m_ahSheets[1], 1266)), "4");
  EXPECT_EQ(TextOf(FindPaletteControl(palette->m_ahSheets[1], 148)), "4");
  // The spinners for fractions show two decimals, those for whole numbers above none.
  EXPECT_EQ(TextOf(FindPaletteControl(palette->m_ahSheets[0], 167)), "0.60");
  EXPECT_EQ(TextOf(FindPaletteControl(palette->m_ahSheets[0], 228)), "3.00");
}

TEST_F(BrushControlsTest, TheControlsStartInTheStatesOfTheOptions) {
  HWND sheet = Sheet(0);
  EXPECT_TRUE(Checked(FindPaletteControl(sheet, 158)));
  EXPECT_FALSE(Checked(FindPaletteControl(sheet, 157)));
  EXPECT_TRUE(Checked(FindPaletteControl(sheet, 146)));
  EXPECT_TRUE(Checked(FindPaletteControl(sheet, 159)));
  EXPECT_TRUE(Checked(FindPaletteControl(sheet, 170)));
  EXPECT_TRUE(Checked(FindPaletteControl(sheet, 169)));
  EXPECT_FALSE(Checked(FindPaletteControl(sheet, 178)));
  // The preview is drawn by its page.
  HWND preview = FindPaletteControl(sheet, kBrushPreviewControl);
  // The button's kind is held in the low four bits of its style. Unmasked, bits such as WS_CHILD
  // would make the comparison fail.
  EXPECT_EQ(GetWindowLongA(preview, GWL_STYLE) & 0x0F, static_cast<LONG>(BS_OWNERDRAW));
  // The labels, edits and spinners of pinch and bubble; they are enabled because "Curved" starts
  // checked.
  for (int id : {1827, 1118, 1119, 1828, 151, 152}) EXPECT_TRUE(IsWindowEnabled(FindPaletteControl(sheet, id))) << id;
  // The texture brush starts as a circle like the terrain brush, the entity brush as a square.
  EXPECT_TRUE(Checked(FindPaletteControl(palette->m_ahSheets[1], 1268)));
  EXPECT_TRUE(Checked(FindPaletteControl(palette->m_ahSheets[3], 1274)));
}

TEST_F(BrushControlsTest, TheSizeSpinnerSetsTheBrushSizeAndItsLabelsWithinOneTo40) {
  HWND sheet = Sheet(0);
  HWND spin = FindPaletteControl(sheet, kTerrainBrushSizeSpin);
  ASSERT_NE(spin, nullptr);
  const struct {
    DWORD set;
    int size;
    const char* minus;
  } rows[] = {{3, 3, "-3"}, {40, 40, "-40"}, {41, 40, "-40"}, {1, 1, "-1"}, {0, 1, "-1"}};
  // The values 41 and 0 lie just outside the range and must give 40 and 1. Adding one to the
  // label's pointer skips the minus sign, so "-40" on the left also checks "40" on the right.
  for (const auto& row : rows) {
    Spin(spin, row.set);
    EXPECT_EQ(TerrainBrushSize(), row.size) << row.set;
    EXPECT_EQ(TextOf(FindPaletteControl(sheet, 154)), row.minus) << row.set;
    EXPECT_EQ(TextOf(FindPaletteControl(sheet, 155)), std::string(row.minus + 1)) << row.set;
  }
  // The texture and entity brushes' spinners likewise.
  Spin(FindPaletteControl(Sheet(1), kTextureBrushSizeSpin), 12);
  EXPECT_EQ(TextureBrushSize(), 12);
  // The transition spinner is on the page just selected, so its window is taken directly.
  Spin(FindPaletteControl(palette->m_ahSheets[1], kTextureTransitionSpin), 41);
  EXPECT_EQ(TextureTransition(), 40);
  Spin(FindPaletteControl(Sheet(3), kEntityBrushSizeSpin), 5);
  EXPECT_EQ(EntityBrushSize(), 5);
}

TEST_F(BrushControlsTest, TheRangeSpinnerSetsTheMapLocationSizeWithinOneTo30) {
  HWND spin = FindPaletteControl(Sheet(2), kMapLocationRangeSpinner);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(ClassOf(spin), "WXUpDownEx");
  // The spinner is a child of the group and not of the page itself, so FindPaletteControl has to
  // find nested controls too.
  EXPECT_EQ(GetDlgCtrlID(GetParent(spin)), kMapLocationsGroup);
  HWND edit = FindPaletteControl(palette->m_ahSheets[2], 1349);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(TextOf(edit), "4");
  const struct {
    DWORD set;
    int size;
  } rows[] = {{12, 12}, {30, 30}, {31, 30}, {1, 1}, {0, 1}};
  for (const auto& row : rows) {
    Spin(spin, row.set);
    EXPECT_EQ(MapLocationSize(), row.size) << row.set;
  }
  // The range brush's drag shows its size in the spinner.
  RangeBrush().SetBrushSize(view, 9);
  EXPECT_EQ(MapLocationSize(), 9);
  EXPECT_EQ(TextOf(edit), "9");
  // The brush is asked for 40, but the spinner shows its own upper end, 30.
  RangeBrush().SetBrushSize(view, 40);
  EXPECT_EQ(TextOf(edit), "30");
}

TEST_F(BrushControlsTest, TypeCurvedAndAutoTurnClicksChangeTheBrush) {
  HWND sheet = Sheet(0);
  // Each group is first clicked on the choice it does not start with, square for terrain and
  // texture and circle for entities, so that a click without effect would fail.
  Click(FindPaletteControl(sheet, kBrushSquareRadio));
  EXPECT_EQ(BrushOptions().terrainType, kBrushSquare);
  Click(FindPaletteControl(sheet, kBrushCircleRadio));
  EXPECT_EQ(BrushOptions().terrainType, kBrushCircle);
  // Curved off: the straight profile, pinch and bubble disabled.
  Click(FindPaletteControl(sheet, kBrushCurvedBox));
  EXPECT_FALSE(BrushOptions().curved);
  // The straight profile falls by one per step: 255 at index 0, 191 at 64 and 0 at 255. ASSERT
  // stops at the first wrong weight and avoids up to 256 messages.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(TerrainBrushProfile().weights[i], 255 - i) << i;
  for (int id : {1827, 1118, 1119, 1828, 151, 152}) EXPECT_FALSE(IsWindowEnabled(FindPaletteControl(sheet, id))) << id;
  // The boxes toggle, so a second click restores the state the test began with.
  Click(FindPaletteControl(sheet, kBrushCurvedBox));
  EXPECT_TRUE(BrushOptions().curved);
  Click(FindPaletteControl(sheet, kAutoTurnEdgesBox));
  EXPECT_FALSE(BrushOptions().autoTurnEdges);
  Click(FindPaletteControl(sheet, kAutoTurnEdgesBox));
  EXPECT_TRUE(BrushOptions().autoTurnEdges);
  Click(FindPaletteControl(Sheet(1), kTextureSquareRadio));
  EXPECT_EQ(BrushOptions().textureType, kBrushSquare);
  Click(FindPaletteControl(Sheet(3), kEntityCircleRadio));
  EXPECT_EQ(BrushOptions().entityType, kBrushCircle);
}

TEST_F(BrushControlsTest, PinchAndBubbleRebuildTheProfile) {
  HWND sheet = Sheet(0);
  // The weight a quarter of the way along the profile under the reset options, as the reference
  // for both changes below.
  const BYTE flat = TerrainBrushProfile().weights[64];
  SpinFloat(FindPaletteControl(sheet, kBrushPinchSpin), 1.0f);
  EXPECT_FLOAT_EQ(BrushOptions().pinch, 1.0f);
  EXPECT_LT(TerrainBrushProfile().weights[64], flat);
  // Pinch goes back to 0 first, so that the last comparison is not made with the full pinch still
  // in force.
  SpinFloat(FindPaletteControl(sheet, kBrushPinchSpin), 0.0f);
  SpinFloat(FindPaletteControl(sheet, kBrushBubbleSpin), -1.5f);
  // The spinner holds bubble at its lower end: -1.5 becomes -1.
  EXPECT_FLOAT_EQ(BrushOptions().bubble, -1.0f);
  EXPECT_NE(TerrainBrushProfile().weights[64], flat);
}

TEST_F(BrushControlsTest, TheHeightGroupsBoxesAndSpinnersSetTheirOptions) {
  HWND sheet = Sheet(0);
  Click(FindPaletteControl(sheet, kRaiseOnceBox));
  EXPECT_EQ(HeightOptions().onceOnly, 1);
  Click(FindPaletteControl(sheet, kRaiseStepBox));
  EXPECT_EQ(HeightOptions().raiseStep, 0);
  // The step box also switches a flag of the raise tool: clearing the box removes it and checking
  // it again sets it.
  EXPECT_EQ(TerrainRaiseTool().flags & kEditToolCellChangeMoves, 0u);
  Click(FindPaletteControl(sheet, kRaiseStepBox));
  EXPECT_NE(TerrainRaiseTool().flags & kEditToolCellChangeMoves, 0u);
  SpinFloat(FindPaletteControl(sheet, kRaiseHeightSpin), 16.0f);
  // 16 is above the range and becomes 15, while the level height of -2.5 below is taken as it is.
  EXPECT_FLOAT_EQ(HeightOptions().raiseHeight, 15.0f);
  SpinFloat(FindPaletteControl(sheet, kLevelHeightSpin), -2.5f);
  EXPECT_FLOAT_EQ(HeightOptions().levelHeight, -2.5f);
  Click(FindPaletteControl(sheet, kLevelAutoBox));
  EXPECT_EQ(HeightOptions().autoSetHeight, 1);
  // With the automatic height on, the height can no longer be set by hand.
  EXPECT_FALSE(IsWindowEnabled(FindPaletteControl(sheet, kLevelHeightSpin)));
  // A track bar moved by the keys sets the smoothing level.
  HWND bar = FindPaletteControl(sheet, kSmoothLevelBar);
  // TBM_SETPOS moves the thumb without telling the parent, so the notice a track bar sends when a
  // key is released is sent by hand.
  SendMessageA(bar, TBM_SETPOS, TRUE, 4);
  SendMessageA(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(HeightOptions().smoothLevel, 4);
}

TEST_F(BrushControlsTest, TheBrushOptionsGoThroughTheSettingsArchiveAndComeBackClamped) {
  SBrushOptions& o = BrushOptions();
  // The values differ from the starting ones, such as a terrain size of 17 instead of 8 and a
  // transition of 3 instead of 4, so a field missing from the archive would show up as its
  // default.
  o.terrainSize = 17;
  o.terrainType = kBrushSquare;
  o.curved = false;
  o.pinch = 0.25f;
  o.bubble = -0.5f;
  o.autoTurnEdges = false;
  o.textureSize = 9;
  o.transition = 3;
  o.textureType = kBrushSquare;
  o.entitySize = 6;
  o.entityType = kBrushCircle;
  // A copy is needed because o refers to the live options, which the reset and the load below
  // overwrite.
  const SBrushOptions written = o;
  const std::vector<unsigned char> archive = EditorWriteSettingsArchive();
  ASSERT_FALSE(archive.empty());
  EXPECT_EQ(EditorSetting(20, 60, 30)->number, 17u);
  EXPECT_EQ(EditorSetting(20, 70, 30)->number, 3u);
  // Options and settings both go back to their defaults, so the values checked afterwards can only
  // come from the archive.
  ResetBrushOptions();
  EditorSettingsDefaults();
  ASSERT_TRUE(EditorReadSettingsArchive(archive.data(), archive.size()));
  // Reading the archive fills the settings only; this second step carries them into the brush
  // options.
  LoadBrushOptionsFromSettings();
  EXPECT_EQ(o.terrainSize, written.terrainSize);
  EXPECT_EQ(o.terrainType, written.terrainType);
  EXPECT_EQ(o.curved, written.curved);
  // Exact comparison is fine here, as 0.25 and -0.5 have exact binary forms.
  EXPECT_EQ(o.pinch, written.pinch);
  EXPECT_EQ(o.bubble, written.bubble);
  EXPECT_EQ(o.autoTurnEdges, written.autoTurnEdges);
  EXPECT_EQ(o.textureSize, written.textureSize);
  EXPECT_EQ(o.transition, written.transition);
  EXPECT_EQ(o.textureType, written.textureType);
  EXPECT_EQ(o.entitySize, written.entitySize);
  EXPECT_EQ(o.entityType, written.entityType);
  // Stored sizes past the range come back at its ends.
  const struct {
    std::uint32_t stored;
    int size;
  } rows[] = {{40, 40}, {41, 40}, {1, 1}, {0, 1}, {255, 40}};
  for (const auto& row : rows) {
    // The sizes are written straight into the settings, past the limits the spinners keep, so the
    // load itself has to clamp them: 255 becomes 40 and 0 becomes 1.
    EditorSetting(20, 60, 30)->number = row.stored;
    EditorSetting(20, 70, 20)->number = row.stored;
    LoadBrushOptionsFromSettings();
    EXPECT_EQ(o.terrainSize, row.size) << row.stored;
    EXPECT_EQ(o.textureSize, row.size) << row.stored;
  }
  // The fixture's own TearDown resets the options but not the settings, where 255 is still stored.
  EditorSettingsDefaults();
  ResetBrushOptions();
}

}  // namespace
