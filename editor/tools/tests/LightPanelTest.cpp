// The "Lights" group of the lights and cameras page as the user meets it:
// its controls with their texts and first states, what a click on each
// does, and the spinners' limits that follow the current light and the map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/NewScenarioDialog.h"
#include "editor/tools/LightDrawing.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/LightCameraPage.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32TestInput.h"
#include "world/map/Map.h"

namespace {

// The page's place among the palette's sheets.
constexpr int kLightSheet = 4;

// Counts the calls of the replacement chooser. It is a global because the chooser is installed as
// a plain function pointer; SetUp sets it back to zero for each test.
int g_chooserCalls = 0;
// Takes the place of the colour dialog and answers at once, so no modal window waits for a user.
// Returning true reports that a colour was chosen.
bool ChooseBlue(HWND /*owner*/, DWORD /*initial*/, DWORD* chosen) {
  ++g_chooserCalls;
  *chosen = 0x00FF0000u;  // 0x00BBGGRR
  return true;
}

int g_intensityCalls = 0;
// Takes the place of the intensity dialog and records just that the button reached it; the dialog
// itself has its own tests.
void CountIntensity(HWND /*owner*/, CEditorView* /*view*/) { ++g_intensityCalls; }

// Runs each test on the real palette page with the light tool active, no lights in the map and the
// options at their defaults. Tests that need a light call AddCurrentLight, which also refreshes
// the panel.
class LightPanelTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    // The options are shared and outlast a test, so they are reset here and again in TearDown. The
    // controls do not take this up until WXShowBoundValues below copies the values into them.
    ResetLightToolOptions();
    palette = &EditorPalette();
    ShowWindow(palette->m_hWnd, SW_SHOW);
    palette->Enable(true);
    palette->SelectSheet(kLightSheet);
    sheet = palette->m_ahSheets[kLightSheet];
    ASSERT_NE(sheet, nullptr);
    // kLightSheet is a bare index, so the page's id is checked too: a reordered palette fails here
    // and not in some later control lookup.
    ASSERT_EQ(GetDlgCtrlID(sheet), kLightCameraPage);
    WXShowBoundValues(sheet);
    map = view->GetMap();
    ASSERT_NE(MapLightsOf(map), nullptr);
    MapLightsOf(map)->clear();
    // The current light is an index into the list just cleared, so it has to go back to -1 with
    // it.
    static_cast<CEditorMap*>(map)->m_lCurrentLight = -1;
    SelectEditTool(kLightToolButton);
    ASSERT_EQ(g_pCurrentEditTool, &LightTool());
    g_chooserCalls = g_intensityCalls = 0;
  }
  // Also runs when SetUp stopped early, which is why sheet and palette are tested for null. The
  // replacement functions are taken out so that later tests do not call them, and the base part
  // comes last.
  void TearDown() override {
    SetLightColourChooser(nullptr);
    SetLightIntensityDialog(nullptr);
    ResetLightToolOptions();
    if (sheet != nullptr) WXShowBoundValues(sheet);
    if (palette != nullptr) palette->SelectSheet(0);
    ToolSessionTest::TearDown();
  }
  // The controls are children of the group window inside the sheet, so GetDlgItem on the sheet
  // would not find them; it looks at direct children only.
  HWND Control(int id) const { return FindPaletteControl(sheet, id); }
  static std::string TextOf(HWND window) {
    char text[64] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
  }
  static bool Checked(HWND control) { return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Clicks 4 pixels in from the left edge at half the control's height. A failed ASSERT leaves
  // this helper but not the test that called it, so the checks after the click still run.
  static void Click(HWND control) {
    ASSERT_NE(control, nullptr);
    RECT rect{};
    GetClientRect(control, &rect);
    ASSERT_TRUE(XxxTestClick(control, 4, rect.bottom / 2));
  }
  // A light in the map's middle, selected and current, shown in the panel.
  void AddCurrentLight(float minRadius, float maxRadius) {
    MapLight light;
    light.afPos[0] = 10.0f;
    light.afPos[1] = 2.0f;
    light.afPos[2] = -10.0f;
    light.fMinRadius = minRadius;
    light.fMaxRadius = maxRadius;
    light.dwDiffuse = 0xFF102030u;
    light.dwSpecular = 0xFF405060u;
    SetLightSelected(light, true);
    light.ComputeDerived();
    MapLightsOf(map)->push_back(light);
    // The light must be in the list before this line: the index is the new size less one, 0 for
    // the first light. The panel update then looks the light up through that index.
    static_cast<CEditorMap*>(map)->m_lCurrentLight = static_cast<LONG>(MapLightsOf(map)->size() - 1);
    LightTool().UpdateLightPanel(CurrentLightOf(map));
  }
  // The value the spinner ends with when the value is put into it.
  float SpinTo(int id, float value) {
    // A missing spinner gives -1000, which lies outside every range tested, so the caller's
    // comparison fails as well.
    HWND spinner = Control(id);
    EXPECT_NE(spinner, nullptr);
    if (spinner == nullptr) return -1000.0f;
    // Flag 2 marks the value as a float and leaves out bit 0, the one that tells the dialog. The
    // light therefore keeps its radii, and one case's value does not shift the limits of the next.
    SendMessageA(spinner, WX_SPIN_SETVALUE, 2, reinterpret_cast<LPARAM>(&value));
    DWORD raw = 0;
    // The spinner hands its value back as 32 raw bits, which are copied into a float rather than
    // converted as a number.
    SendMessageA(spinner, WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(&raw));
    float shown = 0.0f;
    std::memcpy(&shown, &raw, sizeof(shown));
    return shown;
  }
  // Reads the colour from the binding row that the button keeps in its user data. Without a row it
  // returns a value that no check here expects, so the comparison fails instead of reading through
  // null.
  static DWORD ButtonColour(HWND button) {
    const auto* row = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(button, GWLP_USERDATA));
    return row != nullptr ? row->colour : 0xDEADBEEFu;
  }

  CPaletteWnd* palette = nullptr;
  HWND sheet = nullptr;
  CMap* map = nullptr;
};

TEST_F(LightPanelTest, TheGroupHoldsItsControlsWithTheirTextsAndStates) {
  struct SRow {
    int id;
    const char* className;
    const char* text;
    int checked;  // -1: not a box
  };
  const SRow rows[] = {
      {kLightToolButton, "WXButtonEx", "", -1},
      {kLightCalculateButton, "Button", "Calculate", -1},
      {kLightIntensityButton, "Button", "Change color intensity...", -1},
      {kLightDiffuseButton, "WXButtonEx", "", -1},
      {kLightSpecularButton, "WXButtonEx", "", -1},
      {1070, "Edit", "", -1},
      {kLightXSpinner, "WXUpDownEx", "", -1},
      {1072, "Edit", "", -1},
      {kLightYSpinner, "WXUpDownEx", "", -1},
      {1074, "Edit", "", -1},
      {kLightZSpinner, "WXUpDownEx", "", -1},
      {1076, "Edit", "", -1},
      {kLightMinRadiusSpinner, "WXUpDownEx", "", -1},
      {1078, "Edit", "", -1},
      {kLightMaxRadiusSpinner, "WXUpDownEx", "", -1},
      {kLightShowPlacingBox, "Button", "Show light at placing", 1},
      {kLightAutomaticBox, "Button", "Automatic calculate", 1},
      {kLightShowAllRadio, "Button", "Show all", 1},
      {kLightShowMinimumRadio, "Button", "Show minimum only", 0},
      {kLightShowCentreRadio, "Button", "Show center only", 0},
      {kLightNoColourRadio, "Button", "Don't show light color", 1},
      {kLightDiffuseColourRadio, "Button", "Diffuse light color", 0},
      {kLightSpecularColourRadio, "Button", "Specular light color", 0},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.id);
    HWND control = Control(row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetDlgCtrlID(GetParent(control)), kLightToolGroup);
    char name[32] = "";
    GetClassNameA(control, name, sizeof(name));
    EXPECT_STREQ(name, row.className);
    // The empty text in the Edit rows is a filler and is not compared.
    if (std::strcmp(row.className, "Edit") != 0) EXPECT_EQ(TextOf(control), row.text);
    if (row.checked >= 0) EXPECT_EQ(Checked(control), row.checked == 1);
  }
  // Without a light the position and radius fields are disabled, and the
  // colour buttons show the default colours.
  LightTool().UpdateLightPanel(nullptr);
  for (int id = 1070; id <= 1079; ++id) EXPECT_FALSE(IsWindowEnabled(Control(id))) << id;
  EXPECT_EQ(ButtonColour(Control(kLightDiffuseButton)), 0xffffffu);
  AddCurrentLight(0.5f, 3.0f);
  for (int id = 1070; id <= 1079; ++id) EXPECT_TRUE(IsWindowEnabled(Control(id))) << id;
  // The button holds 0x00BBGGRR while the light holds 0xAARRGGBB, so red and blue change places:
  // 0xFF102030 is shown as 0x302010.
  EXPECT_EQ(ButtonColour(Control(kLightDiffuseButton)), 0x302010u);
  EXPECT_EQ(ButtonColour(Control(kLightSpecularButton)), 0x605040u);
}

TEST_F(LightPanelTest, TheBoxesAndRadioButtonsSetTheOptions) {
  // A reference to the live options, so every check below sees what the click before it changed.
  SLightToolOptions& o = LightToolOptions();
  Click(Control(kLightAutomaticBox));
  EXPECT_FALSE(o.automaticCalculate);
  EXPECT_FALSE(Checked(Control(kLightAutomaticBox)));
  Click(Control(kLightAutomaticBox));
  EXPECT_TRUE(o.automaticCalculate);
  Click(Control(kLightShowPlacingBox));
  EXPECT_FALSE(o.showAtPlacing);

  Click(Control(kLightShowCentreRadio));
  EXPECT_EQ(o.radiusDisplay, ELightRadiusDisplay::kCentreOnly);
  EXPECT_FALSE(Checked(Control(kLightShowAllRadio)));
  Click(Control(kLightShowMinimumRadio));
  EXPECT_EQ(o.radiusDisplay, ELightRadiusDisplay::kMinimumOnly);
  EXPECT_FALSE(Checked(Control(kLightShowCentreRadio)));

  Click(Control(kLightSpecularColourRadio));
  EXPECT_EQ(o.colourDisplay, ELightColourDisplay::kSpecular);
  Click(Control(kLightDiffuseColourRadio));
  EXPECT_EQ(o.colourDisplay, ELightColourDisplay::kDiffuse);
  // The two sets are groups of their own.
  EXPECT_EQ(o.radiusDisplay, ELightRadiusDisplay::kMinimumOnly);
  EXPECT_TRUE(Checked(Control(kLightShowMinimumRadio)));
}

TEST_F(LightPanelTest, TheButtonsRunTheirCommands) {
  // With automatic calculation off, the button is the one thing here meant to recalculate. The
  // count is compared with its earlier value, so recalculations made before this point do not
  // matter.
  LightToolOptions().automaticCalculate = false;
  const int before = LightTool().Recalculations();
  Click(Control(kLightCalculateButton));
  EXPECT_EQ(LightTool().Recalculations(), before + 1);

  // The colour buttons and the intensity dialog act on the selected lights
  // only when there are some.
  SetLightColourChooser(&ChooseBlue);
  SetLightIntensityDialog(&CountIntensity);
  Click(Control(kLightDiffuseButton));
  Click(Control(kLightIntensityButton));
  EXPECT_EQ(g_chooserCalls, 0);
  EXPECT_EQ(g_intensityCalls, 0);

  AddCurrentLight(0.5f, 3.0f);
  Click(Control(kLightDiffuseButton));
  EXPECT_EQ(g_chooserCalls, 1);
  // The chosen 0x00FF0000 is blue in the chooser's byte order. The light stores it as 0xFF0000FF,
  // with red and blue swapped and the top byte 0xFF, and the button below shows the chooser's
  // order again.
  EXPECT_EQ((*MapLightsOf(map))[0].dwDiffuse, 0xFF0000FFu);
  EXPECT_EQ(ButtonColour(Control(kLightDiffuseButton)), 0x00FF0000u);
  Click(Control(kLightSpecularButton));
  EXPECT_EQ(g_chooserCalls, 2);
  EXPECT_EQ((*MapLightsOf(map))[0].dwSpecular, 0xFF0000FFu);
  EXPECT_EQ(ButtonColour(Control(kLightSpecularButton)), 0x00FF0000u);
  Click(Control(kLightIntensityButton));
  EXPECT_EQ(g_intensityCalls, 1);
}

TEST_F(LightPanelTest, TheSpinnersLimitsFollowTheRadiiAndTheMap) {
  AddCurrentLight(0.5f, 3.0f);
  struct SCase {
    int id;
    float put, expect;
  };
  const float width = static_cast<float>(map->m_iWidth);
  const float height = static_cast<float>(map->m_iHeight);
  // The cases come in pairs, a value on the limit that must stay and one just past it that must be
  // pulled back. The radius limits 0.5 and 3.0 are those of the light added above. X and Z end
  // 0.01 short of the map's size, so 64 is held to 63.99.
  const SCase cases[] = {
      // The inner radius: 0.1 up to the outer one.
      {kLightMinRadiusSpinner, 0.1f, 0.1f},
      {kLightMinRadiusSpinner, 0.09f, 0.1f},
      {kLightMinRadiusSpinner, 3.0f, 3.0f},
      {kLightMinRadiusSpinner, 3.01f, 3.0f},
      // The outer radius: the inner one up to 50.
      {kLightMaxRadiusSpinner, 0.5f, 0.5f},
      {kLightMaxRadiusSpinner, 0.49f, 0.5f},
      {kLightMaxRadiusSpinner, 50.0f, 50.0f},
      {kLightMaxRadiusSpinner, 50.01f, 50.0f},
      // The position: inside the map, Y between -20 and 40.
      {kLightXSpinner, 0.0f, 0.0f},
      {kLightXSpinner, -0.01f, 0.0f},
      {kLightXSpinner, width - 0.01f, width - 0.01f},
      {kLightXSpinner, width, width - 0.01f},
      {kLightZSpinner, 0.0f, 0.0f},
      {kLightZSpinner, -0.01f, 0.0f},
      {kLightZSpinner, height - 0.01f, height - 0.01f},
      {kLightZSpinner, height, height - 0.01f},
      {kLightYSpinner, -20.0f, -20.0f},
      {kLightYSpinner, -20.01f, -20.0f},
      {kLightYSpinner, 40.0f, 40.0f},
      {kLightYSpinner, 40.01f, 40.0f},
  };
  for (const SCase& c : cases) EXPECT_NEAR(SpinTo(c.id, c.put), c.expect, 1e-4f) << c.id << " " << c.put;

  // A typed outer radius moves the inner radius' upper limit with it.
  float typed = 2.0f;
  // Reports the typed value straight to the tool, as the spinner would after Enter. The value
  // field carries the float's raw bits, hence the memcpy.
  SWXSpinChange change{};
  std::memcpy(&change.value, &typed, sizeof(typed));
  change.kind = WX_SPIN_ENTER;
  LRESULT result = 0;
  LightTool().OnCommand(WX_SPIN_TEXTCHANGE, kLightMaxRadiusSpinner, reinterpret_cast<LPARAM>(&change), view,
                        &result);
  // The outer radius drops from 3 to 2 in the light, and the inner spinner must follow: 2.01,
  // which fitted before, is now held to 2.
  EXPECT_FLOAT_EQ((*MapLightsOf(map))[0].fMaxRadius, 2.0f);
  EXPECT_NEAR(SpinTo(kLightMinRadiusSpinner, 2.0f), 2.0f, 1e-4f);
  EXPECT_NEAR(SpinTo(kLightMinRadiusSpinner, 2.01f), 2.0f, 1e-4f);
}

// The line lists of a rendered frame that draw a light's cross and rings
// (all rings shown: 6 + 2 x 2 x segments vertices) in the colour.
int LightDraws(CEditorView* view, D3DCOLOR colour) {
  // Forgets the draws recorded so far, so that the count covers this one frame.
  XxxD3DNullClearCalls();
  EXPECT_EQ(view->Render(true), XXX_OK);
  int found = 0;
  for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
    // A line has two vertices, so one light makes 3 + 2 x segments lines. The match is exact: a
    // light drawn with fewer rings, or several lights in one call, would not be counted. The size
    // check keeps the memcpy below within the recorded bytes.
    if (draw.method != "DrawPrimitiveUP" || draw.type != D3DPT_LINELIST ||
        draw.primitiveCount != 3u + 2u * kLightRingSegments || draw.vertices.size() < sizeof(SViewScreenVertex))
      continue;
    SViewScreenVertex first{};
    std::memcpy(&first, draw.vertices.data(), sizeof first);
    // The first vertex belongs to the centre cross, so this compares the cross colour and not that
    // of the rings.
    if (first.diffuse == colour) ++found;
  }
  return found;
}

TEST_F(LightPanelTest, UnderOtherToolsTheLightsShowWhileAlwaysShowLightsIsOn) {
  AddCurrentLight(0.5f, 3.0f);
  IEditorCommandTargets& targets = EditorCommandTargets();
  // The flag is kept outside the fixture, so its value is saved here and put back at the end.
  const bool before = targets.ViewFlag(kViewFlagLights);
  targets.SetViewFlag(kViewFlagLights, false);
  // The light tool draws them whatever the flag says, once.
  EXPECT_EQ(LightDraws(view, kLightSelectedColour), 1);
  targets.SetViewFlag(kViewFlagLights, true);
  // Still one: the active tool and the flag must not both draw the same light.
  EXPECT_EQ(LightDraws(view, kLightSelectedColour), 1);
  SelectEditTool(kDefaultToolId);
  ASSERT_NE(g_pCurrentEditTool, &LightTool());
  EXPECT_EQ(LightDraws(view, kLightSelectedColour), 1);
  targets.SetViewFlag(kViewFlagLights, false);
  // With another tool active and the flag off nothing is left to draw the light, though it is
  // still selected and in the map.
  EXPECT_EQ(LightDraws(view, kLightSelectedColour), 0);
  targets.SetViewFlag(kViewFlagLights, before);
}

TEST_F(LightPanelTest, TheXAndZLimitsFollowTheMapTheViewSwitchesTo) {
  SEditorNewScenario values;
  values.width = 32;
  values.height = 20;
  ASSERT_EQ(EditorAddMap(*document, values), XXX_OK);
  CMap* second = document->GetMap(1);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(view->SelectMap(view->FindMapRecord(second), true, false, false));
  ASSERT_EQ(view->GetMap(), second);
  EXPECT_NEAR(SpinTo(kLightXSpinner, 31.99f), 31.99f, 1e-4f);
  EXPECT_NEAR(SpinTo(kLightXSpinner, 40.0f), 31.99f, 1e-4f);
  EXPECT_NEAR(SpinTo(kLightZSpinner, 19.99f), 19.99f, 1e-4f);
  EXPECT_NEAR(SpinTo(kLightZSpinner, 20.0f), 19.99f, 1e-4f);
  // And back on the first map, its own.
  ASSERT_TRUE(view->SelectMap(view->FindMapRecord(map), true, false, false));
  // This value would be held to 31.99 if the second map's limit had stayed in force.
  EXPECT_NEAR(SpinTo(kLightXSpinner, 63.99f), 63.99f, 1e-4f);
}

}  // namespace
