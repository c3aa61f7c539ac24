// The water material section: the controls filled from the scenario's
// materials, the value controls' drags and steps, the colour buttons with
// the chooser, and replays that go to the material that was changed.
#include "editor/terrain/WaterMaterial.h"

#include <cstring>
#include <vector>

#include "core/controlkit/SpinControl.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32ListControls.h"

namespace {

// Checks how water materials are edited through the panel, from the packing of a colour up to undo
// and redo. The fixture sends window messages to the shared action the way the controls would,
// then reads the document's material list, the control values and the count of recorded actions.
// Fill must run before the controls are read or used. The chooser is replaced by a scripted one
// whose script and findings live in globals, so a test writes the script before it clicks a colour
// button.
TEST(WaterColours, PackRoundsEachChannelAndUnpackDividesBy255) {
  struct SRow {
    SWaterColor colour;
    DWORD packed;
  };
  // The packed word holds alpha in the top byte, then blue, green and red, with red lowest. Halves
  // round up: 0.3 * 255 = 76.5 gives 77 (0x4D) and 0.5 * 255 = 127.5 gives 128 (0x80).
  const SRow rows[] = {{{0.3f, 0.3f, 0.3f, 0.6f}, 0x994D4D4Du},
                       {{0.0f, 0.0f, 0.7f, 0.0f}, 0x00B30000u},
                       {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFF0080FFu},
                       // Out of range and not-a-number are held to a byte.
                       {{2.0f, -1.0f, 0.0f, 0.0f}, 0x000000FFu}};
  for (const SRow& row : rows) EXPECT_EQ(PackWaterColor(row.colour), row.packed) << row.packed;
  // Read from the top byte down: alpha 0x80, blue 0xFF, green 0x00, red 0x33. Swapping red and
  // blue would show here, since the two bytes differ.
  const SWaterColor back = UnpackWaterColor(0x80FF0033u);
  EXPECT_FLOAT_EQ(back.fRed, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(back.fGreen, 0.0f);
  EXPECT_FLOAT_EQ(back.fBlue, 1.0f);
  EXPECT_FLOAT_EQ(back.fAlpha, 128 / 255.0f);
}

// The chooser of the tests: reports the scripted colours as the user's
// live choices, then answers the last.
std::vector<DWORD> g_ScriptedColours;
// Keeps the colour the chooser was opened with, so a test can check what the button handed over
// after the click has returned.
DWORD g_ChooserStart = 0;
bool g_ChooserAlpha = false;
// Runs to its end inside the button's click, so the live changes and the final answer have all
// been handled when Send returns. With an empty script it answers the start colour, which counts
// as no change.
DWORD ScriptedChooser(HWND /*owner*/, DWORD colour, BYTE* /*apply*/, void (*callback)(DWORD, DWORD, DWORD, DWORD, int),
                      DWORD argument1, DWORD argument2, DWORD argument3, const char* caption, bool alpha) {
  EXPECT_STREQ(caption, "Select color");
  g_ChooserStart = colour;
  g_ChooserAlpha = alpha;
  DWORD last = colour;
  for (DWORD c : g_ScriptedColours) {
    // The three arguments go back untouched, because the callback gets its context through them
    // and not from the chooser.
    callback(c, argument1, argument2, argument3, 0);
    last = c;
  }
  return last;
}

class WaterMaterialTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function. Without this check the lines
    // below would go on to use a document that may not have been set up.
    if (HasFatalFailure()) return;
    action = &WaterMaterialAction();
    // Points at the vector itself and not at an element, so it stays valid when push_back moves
    // the materials to new memory.
    materials = &document->m_WaterMaterials;
    SetWaterColorChooser(&ScriptedChooser);
  }
  void TearDown() override {
    // The chooser and its script outlive the fixture, so both are cleared here; otherwise the next
    // test would start with this one's colours.
    SetWaterColorChooser(nullptr);
    g_ScriptedColours.clear();
    ToolSessionTest::TearDown();
  }
  HWND Control(int id) { return FindPaletteControl(action->window, id); }
  // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE that a
  // user's choice would cause is sent by hand.
  void Choose(int combo, int entry) {
    SendMessageA(Control(combo), CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    Send(WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Control(combo)));
  }
  void Send(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    action->OnCommand(message, wParam, lParam, view, &result);
  }
  void SpinValue(UINT message, int spin, float value) {
    SWXSpinChange change{};
    // The change carries its value as a plain word, and a float control expects the float's bits
    // in it. An assignment would convert 12.5 to 12 instead.
    std::memcpy(&change.value, &value, sizeof(value));
    change.control = Control(spin);
    Send(message, static_cast<WPARAM>(spin), reinterpret_cast<LPARAM>(&change));
  }
  float Shown(int spin) {
    float value = 0.0f;
    SendMessageA(Control(spin), WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(&value));
    return value;
  }
  // Three materials, the second and third with their own values.
  void ThreeMaterials() {
    // The sharpness values 40, 20 and 30 all differ, so a write to the wrong material can be told
    // from the right one.
    SWaterMaterial second = DefaultWaterMaterial();
    second.pszName = "Water #2";
    second.fSpecularSharpness = 20.0f;
    SWaterMaterial third = DefaultWaterMaterial();
    third.pszName = "Water #3";
    third.fSpecularSharpness = 30.0f;
    materials->push_back(second);
    materials->push_back(third);
    // Fills again after the additions, so that the combo has entries 1 and 2 for Choose to select.
    action->Fill(view);
  }

  CWaterMaterialAction* action = nullptr;
  std::vector<SWaterMaterial>* materials = nullptr;
};

TEST_F(WaterMaterialTest, ANewScenarioHasTheDefaultMaterialShownInTheControls) {
  ASSERT_EQ(materials->size(), 1u);
  const SWaterMaterial& m = (*materials)[0];
  EXPECT_STREQ(m.pszName, "Water #1");
  EXPECT_EQ(m.dwId, 0x10001u);
  EXPECT_FLOAT_EQ(m.aLayers[1].fDirX, -0.02f);
  EXPECT_FLOAT_EQ(m.diffuse.fAlpha, 0.6f);
  EXPECT_FLOAT_EQ(m.ambient.fBlue, 0.7f);
  EXPECT_FLOAT_EQ(m.fSpecularSharpness, 40.0f);
  action->Fill(view);
  ASSERT_NE(Control(kWaterMaterialCombo), nullptr);
  EXPECT_EQ(SendMessageA(Control(kWaterMaterialCombo), CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(Control(kWaterMapCombo), CB_GETCOUNT, 0, 0), 4);
  EXPECT_FLOAT_EQ(Shown(kWaterSharpnessSpin), 40.0f);
  EXPECT_FLOAT_EQ(Shown(kWaterScaleXSpin), 10.0f);
  // The map combo shows another map's values and records nothing.
  const std::uint32_t actions = document->actionCount;
  // Map 0 has 0.02 and map 1 has -0.02 as its X direction, so the sign tells which map's values
  // are shown.
  Choose(kWaterMapCombo, 1);
  EXPECT_EQ(action->CurrentMap(), 1);
  EXPECT_FLOAT_EQ(Shown(kWaterDirXSpin), -0.02f);
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(WaterMaterialTest, ADragChangesTheShownMapAndIsUndoneAsOneAction) {
  action->Fill(view);
  Choose(kWaterMapCombo, 2);
  const std::uint32_t actions = document->actionCount;
  SpinValue(WX_SPIN_TRACKSTART, kWaterScaleYSpin, 0.0f);
  // Each VALUESET writes to the material at once, but the drag counts as an action only when
  // TRACKCHANGED ends it. Two steps, 11 and 12.5, therefore raise the count by one.
  SpinValue(WX_SPIN_VALUESET, kWaterScaleYSpin, 11.0f);
  SpinValue(WX_SPIN_VALUESET, kWaterScaleYSpin, 12.5f);
  EXPECT_FLOAT_EQ((*materials)[0].aLayers[2].fScaleY, 12.5f);
  SpinValue(WX_SPIN_TRACKCHANGED, kWaterScaleYSpin, 12.5f);
  ASSERT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Water material changing");
  // Map 0 still has its 10, so the drag wrote only to the map chosen in the combo.
  EXPECT_FLOAT_EQ((*materials)[0].aLayers[0].fScaleY, 10.0f);
  document->Undo();
  EXPECT_FLOAT_EQ((*materials)[0].aLayers[2].fScaleY, 10.0f);
  EXPECT_FLOAT_EQ(Shown(kWaterScaleYSpin), 10.0f);
  EXPECT_STREQ((*materials)[0].pszName, "Water #1");
  document->Redo();
  EXPECT_FLOAT_EQ((*materials)[0].aLayers[2].fScaleY, 12.5f);
  // A single step is recorded and ended at once.
  SpinValue(WX_SPIN_TEXTCHANGE, kWaterSharpnessSpin, 41.0f);
  EXPECT_EQ(document->actionCount, actions + 2);
  EXPECT_FLOAT_EQ((*materials)[0].fSpecularSharpness, 41.0f);
}

TEST_F(WaterMaterialTest, ACancelledDragRestoresItsStartValue) {
  action->Fill(view);
  const std::uint32_t actions = document->actionCount;
  SpinValue(WX_SPIN_TRACKSTART, kWaterDirXSpin, 0.0f);
  SpinValue(WX_SPIN_VALUESET, kWaterDirXSpin, 0.5f);
  EXPECT_FLOAT_EQ((*materials)[0].aLayers[0].fDirX, 0.5f);
  // TRACKSAME ends the drag without a change. The 0.5 it carries is not stored: the value from
  // before the drag, 0.02, returns to both the material and the control.
  SpinValue(WX_SPIN_TRACKSAME, kWaterDirXSpin, 0.5f);
  EXPECT_FLOAT_EQ((*materials)[0].aLayers[0].fDirX, 0.02f);
  EXPECT_FLOAT_EQ(Shown(kWaterDirXSpin), 0.02f);
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(WaterMaterialTest, UndoGoesToTheChangedMaterialWhicheverOneIsShown) {
  ThreeMaterials();
  Choose(kWaterMaterialCombo, 2);
  EXPECT_EQ(action->CurrentMaterial(view), 2);
  SpinValue(WX_SPIN_TEXTCHANGE, kWaterSharpnessSpin, 99.0f);
  EXPECT_FLOAT_EQ((*materials)[2].fSpecularSharpness, 99.0f);
  // Shows another material before the undo. A replay that followed the combo would put 30 into
  // material 0, which has to keep its 40.
  Choose(kWaterMaterialCombo, 0);
  document->Undo();
  EXPECT_FLOAT_EQ((*materials)[2].fSpecularSharpness, 30.0f);
  EXPECT_FLOAT_EQ((*materials)[0].fSpecularSharpness, 40.0f);
  EXPECT_STREQ((*materials)[2].pszName, "Water #3");
  document->Redo();
  EXPECT_FLOAT_EQ((*materials)[2].fSpecularSharpness, 99.0f);
  EXPECT_FLOAT_EQ((*materials)[0].fSpecularSharpness, 40.0f);
}

TEST_F(WaterMaterialTest, AChosenColourIsRecordedAndTheSameColourLeavesNoAction) {
  action->Fill(view);
  const std::uint32_t actions = document->actionCount;
  // Two live reports make one action holding the last colour, 0x8000FF00: alpha 128, green 255,
  // blue and red 0.
  g_ScriptedColours = {0x11223344u, 0x8000FF00u};
  Send(WM_COMMAND, MAKEWPARAM(kWaterDiffuseButton, BN_CLICKED), reinterpret_cast<LPARAM>(Control(kWaterDiffuseButton)));
  EXPECT_EQ(g_ChooserStart, 0x994D4D4Du);
  EXPECT_TRUE(g_ChooserAlpha);
  EXPECT_FLOAT_EQ((*materials)[0].diffuse.fGreen, 1.0f);
  EXPECT_FLOAT_EQ((*materials)[0].diffuse.fAlpha, 128 / 255.0f);
  ASSERT_EQ(document->actionCount, actions + 1);
  document->Undo();
  EXPECT_FLOAT_EQ((*materials)[0].diffuse.fAlpha, 0.6f);
  // Live choices that end at the start colour: nothing is recorded and the
  // old colour is back.
  const SWaterColor ambient = (*materials)[0].ambient;
  const std::uint32_t before = document->actionCount;
  // The last pick equals the packed start colour. Packing loses precision: a blue of 0.7 becomes
  // 179, and 179 / 255 is about 0.702. The byte comparison below therefore holds only if the
  // original floats are put back, not the unpacked pick.
  g_ScriptedColours = {0x000000FFu, PackWaterColor(ambient)};
  Send(WM_COMMAND, MAKEWPARAM(kWaterAmbientButton, BN_CLICKED), reinterpret_cast<LPARAM>(Control(kWaterAmbientButton)));
  EXPECT_FALSE(g_ChooserAlpha);
  EXPECT_EQ(document->actionCount, before);
  EXPECT_EQ(std::memcmp(&(*materials)[0].ambient, &ambient, sizeof(ambient)), 0);
}

}  // namespace
