// The custom vertex colour group of the heights page as the user meets it:
// the controls start in the states of the settings, a click changes its
// setting, the tools' palette modes enable what they use, the colour button
// opens the chooser and the smooth level follows its track bar.
#include <gtest/gtest.h>

#include <string>

#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/ControlBinding.h"
#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/ToolPalette.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"

namespace {

// Runs the vertex colour group on the editor's own palette window. The tests drive controls by
// window messages and then read VertexColorOptions(), or set the options and read the controls
// back. Those options, the tools and the palette outlive a test, so SetUp and TearDown both put
// the options back to their defaults.
class VertexColourControlsTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would run on a session that was not set up.
    if (HasFatalFailure()) return;
    // Reset comes before ShowSettings, which brings the controls in line with the options; the
    // other way round they would show what was there before.
    ResetVertexColorOptions();
    palette = &EditorPalette();
    ShowWindow(palette->m_hWnd, SW_SHOW);
    palette->Enable(true);
    palette->SelectSheet(0);
    sheet = palette->m_ahSheets[0];
    VertexColorTool().ShowSettings();
  }
  void TearDown() override {
    // The hook goes first: its context points at a script on the stack of the test that has just
    // ended.
    XxxSetPumpHook(nullptr, nullptr);
    VertexColorTool().SetPaletteMode(0);
    // After the reset, ShowSettings and UpdateControls bring the shown values and the enabled
    // states back in line, so the next test does not inherit greyed controls.
    ResetVertexColorOptions();
    VertexColorTool().ShowSettings();
    VertexColorTool().UpdateControls();
    ToolSessionTest::TearDown();
  }
  HWND Control(int id) { return FindPaletteControl(sheet, id); }
  bool Checked(int id) { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) { return IsWindowEnabled(Control(id)) != FALSE; }
  // A click as the user makes it (the group runs below the palette's
  // shown part, so not through the pointer).
  void Click(int id) {
    HWND control = Control(id);
    // ASSERT in a helper leaves only the helper; the calling test goes on to its next line.
    ASSERT_NE(control, nullptr) << id;
    // BM_CLICK is sent, not posted, so the group has handled the click by the time this returns
    // and a test can check the option at once.
    SendMessageA(control, BM_CLICK, 0, 0);
  }
  // The kit's buttons take the pointer (the colour button is in view).
  void Press(int id) {
    HWND control = Control(id);
    ASSERT_NE(control, nullptr) << id;
    ASSERT_TRUE(XxxTestClick(control, 4, 4)) << id;
  }
  static std::string TextOf(HWND window) {
    char text[64] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
  }

  CPaletteWnd* palette = nullptr;
  HWND sheet = nullptr;
};

TEST_F(VertexColourControlsTest, TheGroupHoldsItsControlsInTheStatesOfTheSettings) {
  // A null text means the caption is not compared.
  const struct {
    int id;
    const char* cls;
    const char* text;
  } rows[] = {{197, "Button", "Color:"},       {198, "WXButtonEx", nullptr},
              {199, "Button", "Overwrite existing color"}, {200, "Button", "Mix colors"},
              {201, "Button", "Brightness:"}, {203, "WXUpDownEx", nullptr},
              {204, "Button", "Opacity (%):"}, {206, "WXUpDownEx", nullptr},
              {207, "Button", "Overwrite existing"}, {208, "Button", "Add to existing"},
              {209, "Button", "Subtract from existing"}, {210, "Button", "Select larger value"},
              {212, "Button", "Step by squares"}, {213, "Button", "Modify selection"},
              {214, "Button", "Clear selection"}, {216, "Button", "Pick custom"},
              {217, "Button", "Pick calculated"}, {218, "Button", "Pick both"},
              {220, "Button", "Step by squares"}, {221, "Button", "Smooth selection"},
              {1228, "msctls_trackbar32", nullptr}};
  for (const auto& row : rows) {
    HWND control = Control(row.id);
    ASSERT_NE(control, nullptr) << row.id;
    char cls[64] = "";
    GetClassNameA(control, cls, sizeof(cls));
    EXPECT_STREQ(cls, row.cls) << row.id;
    if (row.text != nullptr) EXPECT_EQ(TextOf(control), row.text) << row.id;
  }
  // The ticked boxes and chosen radios of the default options; the next line holds the group's
  // remaining radios, which must be off.
  for (int id : {197, 200, 201, 204, 210, 212, 216, 220}) EXPECT_TRUE(Checked(id)) << id;
  for (int id : {199, 207, 208, 209, 217, 218}) EXPECT_FALSE(Checked(id)) << id;
  EXPECT_EQ(TextOf(Control(202)), "1.50");
  EXPECT_EQ(TextOf(Control(205)), "30");
  const auto* swatch = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(Control(198), GWLP_USERDATA));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->colour, 0xFFFFFFu);
  EXPECT_EQ(SendMessageA(Control(1228), TBM_GETRANGEMAX, 0, 0), 4);
  EXPECT_EQ(SendMessageA(Control(1228), TBM_GETPOS, 0, 0), 0);
}

TEST_F(VertexColourControlsTest, AClickSetsItsSetting) {
  Click(208);
  EXPECT_EQ(VertexColorOptions().opacityMode, kOpacityAdd);
  Click(199);
  EXPECT_EQ(VertexColorOptions().mix, 0);
  Click(218);
  EXPECT_EQ(VertexColorOptions().pickMode, kPickBoth);
  // Both step boxes start ticked, so a single click unticks them. The setting and the tool's
  // kEditToolCellChangeMoves flag have to change together.
  Click(212);
  EXPECT_EQ(VertexColorOptions().paintStep, 0);
  EXPECT_EQ(VertexColorTool().flags & kEditToolCellChangeMoves, 0u);
  Click(220);
  EXPECT_EQ(VertexColorOptions().smoothStep, 0);
  EXPECT_EQ(VertexColorSmoothTool().flags & kEditToolCellChangeMoves, 0u);
  // The opacity spinner at its limit and one past it.
  DWORD value = 100;
  // The wParam goes with the type behind the pointer: 1 is sent with a DWORD here, 3 with a float
  // in the range test below. The message is sent synchronously, so a local's address is enough.
  SendMessageA(Control(206), WX_SPIN_SETVALUE, 1, reinterpret_cast<LPARAM>(&value));
  EXPECT_EQ(VertexColorOptions().opacity, 100);
  value = 101;
  SendMessageA(Control(206), WX_SPIN_SETVALUE, 1, reinterpret_cast<LPARAM>(&value));
  EXPECT_EQ(VertexColorOptions().opacity, 100);
}

TEST_F(VertexColourControlsTest, TheSpinnersAndTheLevelKeepTheirRangesAtAndOnePastEachEnd) {
  struct SLimitCase {
    int id;
    float value;
    float kept;
    const char* shown;
  };
  // Pairs at a limit and just past it: a brightness of 2.01 is kept as 2.0 and shown as "2.00", an
  // opacity of -1 is kept as 0.
  const SLimitCase cases[] = {
      {kVertexBrightnessSpin, 1.0f, 1.0f, "1.00"},  {kVertexBrightnessSpin, 0.99f, 1.0f, "1.00"},
      {kVertexBrightnessSpin, 2.0f, 2.0f, "2.00"},  {kVertexBrightnessSpin, 2.01f, 2.0f, "2.00"},
      {kVertexOpacitySpin, 0.0f, 0.0f, "0"},        {kVertexOpacitySpin, -1.0f, 0.0f, "0"},
      {kVertexOpacitySpin, 100.0f, 100.0f, "100"},  {kVertexOpacitySpin, 101.0f, 100.0f, "100"},
  };
  for (const SLimitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
    float value = c.value;
    SendMessageA(Control(c.id), WX_SPIN_SETVALUE, 3, reinterpret_cast<LPARAM>(&value));
    if (c.id == kVertexBrightnessSpin) {
      EXPECT_FLOAT_EQ(VertexColorOptions().brightness, c.kept);
      EXPECT_EQ(TextOf(Control(kVertexBrightnessEdit)), c.shown);
    } else {
      EXPECT_EQ(VertexColorOptions().opacity, static_cast<int>(c.kept));
      EXPECT_EQ(TextOf(Control(kVertexOpacityEdit)), c.shown);
    }
  }
  // The smooth level: 0 and 4 are kept, -1 and 5 end at the nearer end.
  HWND bar = Control(kVertexSmoothLevelBar);
  const int levels[][2] = {{0, 0}, {-1, 0}, {4, 4}, {5, 4}};
  for (const auto& level : levels) {
    SendMessageA(bar, TBM_SETPOS, TRUE, level[0]);
    // TBM_SETPOS moves the thumb without telling the parent, so the scroll message a user's drag
    // would end with is sent by hand; the setting is read from the bar on that message.
    SendMessageA(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(VertexColorOptions().smoothLevel, level[1]) << level[0];
  }
  // The tool's page state shows the level it keeps.
  VertexColorOptions().smoothLevel = 3;
  VertexColorSmoothTool().UpdatePalette();
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 3);
}

TEST_F(VertexColourControlsTest, APickShowsThePickedValuesInTheGroup) {
  CMap* map = view->GetMap();
  ASSERT_NE(map->m_pVertexColors, nullptr);
  // Vertices number one more than cells along a row, hence the stride of m_iWidth + 1.
  SMapVertexColor& vertex = map->m_pVertexColors[12 + 12 * (map->m_iWidth + 1)];
  // The vertex belongs to the session's map, so its values are saved here and written back at the
  // end.
  const SMapVertexColor kept = vertex;
  vertex.dwColor = 0x102030;
  // Intensity is in hundredths of the brightness shown: 175 reads "1.75". The blend of 64 is shown
  // unscaled.
  vertex.ucIntensity = 175;
  vertex.ucBlend = 64;
  VertexColorPickTool().Activate(view, true);
  EXPECT_EQ(VertexColorTool().PaletteMode(), 1);
  EXPECT_FALSE(Enabled(kVertexColorMixRadio));
  EXPECT_TRUE(Enabled(kVertexColorSwatch));
  ASSERT_TRUE(VertexColorPickTool().PickAt(view, 12, 12));
  EXPECT_EQ(TextOf(Control(kVertexBrightnessEdit)), "1.75");
  EXPECT_EQ(TextOf(Control(kVertexOpacityEdit)), "64");
  const auto* swatch = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(Control(198), GWLP_USERDATA));
  ASSERT_NE(swatch, nullptr);
  // Red and blue trade places between the vertex and the swatch: 0x102030 becomes 0x302010, since
  // a Win32 colour has red in its lowest byte.
  EXPECT_EQ(swatch->colour, 0x302010u);
  VertexColorPickTool().Activate(view, false);
  EXPECT_EQ(VertexColorTool().PaletteMode(), 0);
  EXPECT_TRUE(Enabled(kVertexColorMixRadio));
  vertex = kept;
}

TEST_F(VertexColourControlsTest, EachPaletteModeEnablesWhatItUses) {
  struct SCase {
    int mode;
    BYTE color, brightness, opacity;
    bool swatch, brightnessSpin, mixRadios, opacityModes, tools;
  };
  // The swatch and the brightness spinner need their own box ticked and a mode other than 2. The
  // mix radios need mode 0 and colour or brightness; the opacity modes need mode 0 and opacity.
  // The tools go off only when all three boxes are off, as in the last row.
  const SCase cases[] = {
      {0, 1, 1, 1, true, true, true, true, true},      {1, 1, 1, 1, true, true, false, false, true},
      {2, 1, 1, 1, false, false, false, false, true},  {0, 0, 1, 0, false, true, true, false, true},
      {0, 0, 0, 1, false, false, false, true, true},   {0, 0, 0, 0, false, false, false, false, false},
  };
  for (const SCase& c : cases) {
    // The trace packs the case into digits: mode 2 with all three boxes on reads 2111.
    SCOPED_TRACE(c.mode * 1000 + c.color * 100 + c.brightness * 10 + c.opacity);
    VertexColorOptions().colorOn = c.color;
    VertexColorOptions().brightnessOn = c.brightness;
    VertexColorOptions().opacityOn = c.opacity;
    VertexColorTool().SetPaletteMode(c.mode);
    // The options were written directly, without a click, so the enabled states have to be
    // refreshed here.
    VertexColorTool().UpdateControls();
    EXPECT_EQ(Enabled(198), c.swatch);
    EXPECT_EQ(Enabled(203), c.brightnessSpin);
    EXPECT_EQ(Enabled(199), c.mixRadios);
    EXPECT_EQ(Enabled(210), c.opacityModes);
    for (int id : {211, 215, 219, 212, 220, 213, 214, 221, 1228}) EXPECT_EQ(Enabled(id), c.tools) << id;
  }
}

// The clicks build on one another. Colour off leaves the mix radios to brightness; with opacity
// and then brightness off as well, nothing is left to apply and the tools grey out too.
TEST_F(VertexColourControlsTest, TickingABoxOffDisablesItsControls) {
  Click(197);
  EXPECT_EQ(VertexColorOptions().colorOn, 0);
  EXPECT_FALSE(Enabled(198));
  EXPECT_TRUE(Enabled(199));  // brightness still mixes
  Click(204);
  EXPECT_EQ(VertexColorOptions().opacityOn, 0);
  EXPECT_FALSE(Enabled(206));
  EXPECT_FALSE(Enabled(207));
  Click(201);
  EXPECT_FALSE(Enabled(199));
  EXPECT_FALSE(Enabled(213));
}

// Shared between a test and the pump hook: the test picks OK or Cancel, the hook reports the
// caption and how often it found the chooser open.
struct SChooserScript {
  int step = 0;
  bool cancel = false;
  std::string caption;
};
void ChooserPump(void* context) {
  auto* script = static_cast<SChooserScript*>(context);
  HWND dialog = GetActiveWindow();
  // The order of the tests matters: step is counted only once the active window is known to be the
  // chooser, so earlier pump calls do not use up the single answer.
  if (dialog == nullptr || GetDlgItem(dialog, WX_IDC_COLOR_FIELD) == nullptr || script->step++ != 0) return;
  char caption[96] = "";
  GetWindowTextA(dialog, caption, sizeof(caption));
  script->caption = caption;
  WXSetDialogColor(dialog, 0x11, 0x22, 0x33);
  // The colour is set before either button is pressed, so a cancelled run really has a changed
  // colour to throw away.
  XxxTestClick(GetDlgItem(dialog, script->cancel ? IDCANCEL : IDOK), 5, 5);
}

TEST_F(VertexColourControlsTest, TheColourButtonChoosesTheColourInTheChooser) {
  SChooserScript script;
  // The hook must be in place before Press, because the chooser is answered while Press is still
  // running.
  XxxSetPumpHook(ChooserPump, &script);
  Press(198);
  EXPECT_EQ(script.caption, "Color Selector: Terrain Vertex Color");
  // The components 0x11, 0x22, 0x33 are packed with red lowest, giving 0x00332211.
  EXPECT_EQ(VertexColorOptions().color, 0x00332211u);
  const auto* swatch = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(Control(198), GWLP_USERDATA));
  EXPECT_EQ(swatch->colour, 0x00332211u);
  // Cancelled: the colour stays.
  script = SChooserScript{};
  // The script was replaced in place, so the hook's pointer still holds and step starts again at
  // 0.
  script.cancel = true;
  Press(198);
  // Shows that the chooser did open; otherwise an unchanged colour would prove nothing.
  EXPECT_EQ(script.step, 1);
  EXPECT_EQ(VertexColorOptions().color, 0x00332211u);
}

TEST_F(VertexColourControlsTest, TheSmoothLevelFollowsItsTrackBar) {
  HWND bar = Control(1228);
  // 9 lies past the bar's maximum of 4, so the bar stops at 4 and the setting follows it there.
  for (int position : {3, 4, 9}) {
    SendMessageA(bar, TBM_SETPOS, TRUE, position);
    SendMessageA(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(VertexColorOptions().smoothLevel, position > 4 ? 4 : position);
  }
}

}  // namespace
