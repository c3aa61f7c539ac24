// The HUD's controls, its layout file, the bars' hit masks, the bindings
// of the controls to the interface and the small handlers of the HUD, on
// the recording GUI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/dialogs/HudWindows.h"
#include "game/interface/ToolTipWindow.h"
#include "game/dialogs/DialogSession.h"
#include "game/dialogs/IngameMenu.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUiHud.h"
#include "game/interface/UiHooks.h"
#include "game/interface/MapView.h"
#include "game/interface/ViewportWindow.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/panels/CommandButton.h"
#include "game/panels/IdleButtons.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/SuperWeaponWindow.h"
#include "game/panels/UnitPortrait.h"
#include "game/players/Player.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiWoView.h"
#include "ui/UiTextTable.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/scenario/Scenario.h"

namespace {

using gameui_test::GameUiFixture;

constexpr SRect kOwn{-1, -1, -1, -1};

template <class T>
bool Is(CGuiObject* object) {
  return dynamic_cast<T*>(object) != nullptr;
}
bool IsPlainWindow(CGuiObject* object) { return object != nullptr && typeid(*object) == typeid(CGuiWindow); }
bool IsPlainButton(CGuiObject* object) { return object != nullptr && typeid(*object) == typeid(CGuiButton); }
bool IsPlainLabel(CGuiObject* object) { return object != nullptr && typeid(*object) == typeid(CGuiLabel); }
bool IsCustomWindow(CGuiObject* object) { return object != nullptr && typeid(*object) == typeid(CGuiCustomWindow); }

// One control of the HUD: its name, parent ("" for the desktop, null for
// none), default rectangle (kOwn: the class's own) and class.
struct SControlRow {
  const char* name;
  const char* parent;
  SRect rect;
  bool (*isClass)(CGuiObject*);
};

SRect Cell(int column, int row) {
  const INT left[3] = {555, 615, 680};
  const INT top[2] = {95, 163};
  return SRect{left[column], top[row], left[column] + 54, top[row] + 55};
}
SRect SpecCell(int k) {
  const INT left[4] = {763, 827, 892, 956};
  const INT top[3] = {28, 94, 161};
  return SRect{left[k % 4], top[k / 4], left[k % 4] + 54, top[k / 4] + 55};
}
SRect ModeCell(int i) { return SRect{1044 + 42 * i, 764, 1081 + 42 * i, 790}; }

const std::vector<SControlRow>& ControlTable() {
  static const std::vector<SControlRow> rows = {
      {"Mapview", "", kOwn, Is<CMapView>},
      {"ClientMessages", "", {200, 476, 1279, 776}, Is<CClientMessagesWindow>},
      {"ChatOutput", "", kOwn, Is<CChatOutput>},
      {"QuestWindow", nullptr, kOwn, Is<CQuestWindow>},
      {"AllyWindow", nullptr, kOwn, Is<CAllyWindow>},
      {"ChatLog", nullptr, kOwn, Is<CChatLog>},
      {"MapScrollLeft", "", {0, 0, 1, 1023}, IsCustomWindow},
      {"MapScrollRight", "", {1278, 0, 1279, 1023}, IsCustomWindow},
      {"MapScrollUp", "", {0, 0, 1279, 1}, IsCustomWindow},
      {"MapScrollDown", "", {0, 1022, 1279, 1023}, IsCustomWindow},
      {"IdleButtonsWindow", "", kOwn, Is<CIdleButtonsWindow>},
      {"ToolTipWin", "", kOwn, Is<CToolTipWindow>},
      {"AlliedResourceWindow", "", kOwn, Is<CAlliedResourceWindow>},
      {"TopBar", "", {0, 0, 1279, 32}, IsPlainWindow},
      {"Wood", "TopBar", {542, 2, 636, 26}, IsPlainLabel},
      {"Gem", "TopBar", {672, 2, 766, 26}, IsPlainLabel},
      {"Gold", "TopBar", {412, 2, 506, 26}, IsPlainLabel},
      {"Head", "TopBar", {812, 2, 900, 26}, IsPlainLabel},
      {"Menu", "TopBar", {11, 4, 70, 25}, IsPlainButton},
      {"Quest", "TopBar", {0, 0, 0, 0}, IsPlainButton},
      {"Swap", "TopBar", {149, 4, 213, 29}, IsPlainButton},
      {"AllyWin", "TopBar", {0, 0, 0, 0}, IsPlainButton},
      {"ChatInput", "TopBar", {0, 0, 0, 0}, IsPlainButton},
      {"Restart", "TopBar", {78, 4, 137, 25}, IsPlainButton},
      {"SupplyWin", "TopBar", kOwn, Is<CSupplyWindow>},
      {"BottomBar", "", {0, 810, 1279, 1023}, IsPlainWindow},
      {"InfoPanel", "BottomBar", kOwn, Is<CInfoPanel>},
      {"ReplayControl", "BottomBar", kOwn, Is<CReplayControlDialog>},
      {"Attack", "BottomBar", Cell(0, 0), Is<CIconButton>},
      {"ATG", "BottomBar", Cell(0, 1), Is<CIconButton>},
      {"Garrison", "BottomBar", Cell(2, 1), Is<CIconButton>},
      {"Rally", "BottomBar", Cell(2, 0), Is<CIconButton>},
      {"DropTo", "BottomBar", Cell(0, 0), Is<CIconButton>},
      {"UnGarrison", "BottomBar", Cell(0, 1), Is<CIconButton>},
      {"HoldPos", "BottomBar", Cell(2, 0), Is<CIconButton>},
      {"Stop", "BottomBar", Cell(1, 0), Is<CIconButton>},
      {"Cancel", "BottomBar", Cell(1, 1), Is<CIconButton>},
      {"REP", "BottomBar", Cell(1, 1), Is<CIconButton>},
      {"PAT", "BottomBar", Cell(1, 1), Is<CIconButton>},
      {"B2W", "BottomBar", Cell(0, 1), Is<CIconButton>},
      {"GAR", "BottomBar", Cell(2, 1), Is<CIconButton>},
      {"Spec1", "BottomBar", SpecCell(0), Is<CIconButton>},
      {"Spec2", "BottomBar", SpecCell(1), Is<CIconButton>},
      {"Spec3", "BottomBar", SpecCell(2), Is<CIconButton>},
      {"Spec4", "BottomBar", SpecCell(3), Is<CIconButton>},
      {"Spec5", "BottomBar", SpecCell(4), Is<CIconButton>},
      {"Spec6", "BottomBar", SpecCell(5), Is<CIconButton>},
      {"Spec7", "BottomBar", SpecCell(6), Is<CIconButton>},
      {"Spec8", "BottomBar", SpecCell(7), Is<CIconButton>},
      {"Spec9", "BottomBar", SpecCell(8), Is<CIconButton>},
      {"Spec10", "BottomBar", SpecCell(9), Is<CIconButton>},
      {"Spec11", "BottomBar", SpecCell(10), Is<CIconButton>},
      {"Spec12", "BottomBar", SpecCell(11), Is<CIconButton>},
      {"Minimap2", "", {38, 786, 221, 969}, Is<CViewportWindow>},
      {"UnitPortrait", "", {17, 827, 200, 1010}, Is<CUnitPortrait>},
      {"SuperWeaponWindow", "", kOwn, Is<CSuperWeaponWindow>},
      {"ChatInput", nullptr, kOwn, Is<CChatInput>},
      {"Minimap", "BottomBar", {1035, 821, 1276, 1020}, Is<CViewportWindow>},
      {"CameraWheel", "BottomBar", {0, 0, 0, 0}, Is<CHudCameraWheel>},
      {"MinimapMode", "BottomBar", ModeCell(0), IsPlainButton},
      {"MinimapMode2", "BottomBar", ModeCell(1), IsPlainButton},
      {"AlliedColors", "BottomBar", ModeCell(2), IsPlainButton},
      {"PutSignal", "BottomBar", ModeCell(3), IsPlainButton},
      {"SetFormation", "BottomBar", ModeCell(4), IsPlainButton},
  };
  return rows;
}

std::string ReadSource(const std::string& relative) {
  std::ifstream file(std::string(VORNA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

CXxxString UiText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text;
}

// The calls the command card's part would take, recorded.
struct SCardRecord {
  std::vector<std::string> calls;
  std::vector<MapPos> positions;
};
SCardRecord g_Card;
const SGameUiCardCalls kRecordingCard{
    [](GameUI&, CGuiButton* button) -> INT {
      g_Card.calls.push_back(std::string("command ") + button->GetName().GetText());
      return 1;
    },
    [](GameUI&, CGuiButton* button) -> INT {
      g_Card.calls.push_back(std::string("special ") + button->GetName().GetText());
      return 1;
    },
    [](GameUI&, SEntity*, const MapPos& pos) {
      g_Card.calls.emplace_back("map command");
      g_Card.positions.push_back(pos);
    },
};

class GameUiHudTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    // The scroll areas read the angle tables.
    InitFastMathTables();
    g_Card = SCardRecord{};
    SetGameUiCardCalls(&kRecordingCard);
  }
  void TearDown() override {
    SetGameUiCardCalls(nullptr);
    GameUiFixture::TearDown();
  }

  void PutLayout(const std::string& text) { m_Files.Put(kGameUiLayoutFile, std::vector<BYTE>(text.begin(), text.end())); }
  static CGuiObject* Find(const char* name) { return GuiGetActiveDesktop()->FindChild(name, true); }
  static CGuiButton* Button(const char* name) { return dynamic_cast<CGuiButton*>(Find(name)); }
  static SGuiMouseEvent Mouse() { return SGuiMouseEvent{}; }
  static CGuiObject* Detached(GameUI& ui, const char* name) {
    const SGameUiHud& hud = ui.Hud();
    for (CGuiObject* object : {hud.pQuestWindow, hud.pAllyWindow, hud.pChatLog, hud.pChatInput}) {
      if (object != nullptr && std::strcmp(object->GetName().GetText(), name) == 0) return object;
    }
    return nullptr;
  }
};

TEST_F(GameUiHudTest, WithoutTheLayoutEveryControlHasItsDefaults) {
  GameUI& ui = MakeUi();
  const std::vector<SControlRow>& rows = ControlTable();
  ASSERT_EQ(rows.size(), 64u);
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  for (const SControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The dialogs and the chat input are on the desktop only while shown.
    CGuiObject* object = row.parent == nullptr ? Detached(ui, row.name) : desktop->FindChild(row.name, true);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName().GetText(), row.name);
    EXPECT_TRUE(row.isClass(object));
    if (row.parent == nullptr) {
      EXPECT_EQ(object->GetParent(), nullptr);
    } else if (*row.parent == '\0') {
      EXPECT_EQ(object->GetParent(), desktop);
    } else {
      ASSERT_NE(object->GetParent(), nullptr);
      EXPECT_STREQ(object->GetParent()->GetName().GetText(), row.parent);
    }
    if (row.rect != kOwn) { EXPECT_EQ(object->GetObjectRect(), row.rect); }
  }
  // The interface keeps them.
  const SGameUiHud& hud = ui.Hud();
  EXPECT_EQ(hud.pMinimap, Find("Minimap"));
  EXPECT_EQ(hud.pMinimap2, Find("Minimap2"));
  EXPECT_EQ(hud.pCameraWheel, Find("CameraWheel"));
  const char* labels[4] = {"Wood", "Gold", "Gem", "Head"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hud.apResourceLabels[i], Find(labels[i])) << labels[i];
  const char* areas[4] = {"MapScrollLeft", "MapScrollRight", "MapScrollUp", "MapScrollDown"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hud.apScrollAreas[i], Find(areas[i])) << areas[i];
  for (int k = 0; k < 12; ++k) EXPECT_EQ(hud.apSpecButtons[k], Find(("Spec" + std::to_string(k + 1)).c_str())) << k;
  EXPECT_FALSE(hud.pMinimap2->IsVisible());
  EXPECT_EQ(hud.iPressedCommand, -1);
  EXPECT_EQ(hud.iPressedSpec, -1);
  EXPECT_FALSE(hud.bSpecSecondPage);
}

TEST_F(GameUiHudTest, CommandButtonsStandUnderTheirSlotsWithTheirCommands) {
  GameUI& ui = MakeUi();
  struct SRow {
    int slot;
    const char* name;
    bool target;
    const char* command;
  };
  const SRow rows[] = {
      {1, "Attack", true, "cmd_Attack"},        {9, "ATG", true, "cmd_ForceAttack"},
      {5, "Garrison", true, "cmd_Garrison"},    {6, "Rally", true, "cmd_SetRally"},
      {10, "DropTo", true, "cmd_DropTo"},       {11, "UnGarrison", false, "cmd_Ungarrison"},
      {12, "HoldPos", false, "cmd_HoldPos"},    {13, "Stop", false, "cmd_Stop"},
      {14, "Cancel", false, "cmd_Cancel"},      {3, "REP", true, "cmd_Repair"},
      {4, "PAT", true, "cmd_Patrol"},           {15, "B2W", false, "cmd_BackToWork"},
      {8, "GAR", true, "cmd_GarrisonTo"},
  };
  int made = 0;
  for (CGuiButton* button : ui.Hud().apCommandButtons) made += button != nullptr ? 1 : 0;
  EXPECT_EQ(made, 13);
  for (int slot : {0, 2, 7}) {
    CGuiButton* none = ui.Hud().apCommandButtons[slot];
    EXPECT_EQ(none, nullptr) << slot << " " << (none != nullptr ? none->GetName().GetText() : "");
  }
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto* button = dynamic_cast<CCommandButton*>(ui.Hud().apCommandButtons[row.slot]);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->GetName().GetText(), row.name);
    EXPECT_EQ(button->GetUserValue(), row.slot);
    EXPECT_EQ(button->GetBackgroundColor(), 0x444444u);
    EXPECT_STREQ(button->GetCommand().GetText(), row.command);
    EXPECT_EQ(GameUiCommandWaitsForTarget(row.slot), row.target);
    EXPECT_STREQ(GameUiCommandText(row.slot), row.command);
  }
  EXPECT_FALSE(GameUiCommandWaitsForTarget(kCommandSlotPutSignal));
  EXPECT_STREQ(GameUiCommandText(2), "");
}

TEST_F(GameUiHudTest, SpecAndMinimapModeButtonsAreEmptyOnTopAndNumbered) {
  GameUI& ui = MakeUi();
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    CGuiButton* button = ui.Hud().apSpecButtons[k];
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsAlwaysOnTop());
    EXPECT_EQ(button->GetBackground(), nullptr);
    EXPECT_STREQ(button->GetText().GetText(), "");
    EXPECT_STREQ(button->PropertyToTextByName("SinkSize").GetText(), "2");
    // Only the page switch holds a code from the start.
    EXPECT_EQ(button->GetUserValue(), k == 11 ? 5 : 0);
  }
  for (int i = 0; i < 5; ++i) {
    CGuiButton* button = ui.Hud().apMinimapModeButtons[i];
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetUserValue(), i);
    EXPECT_TRUE(button->IsAlwaysOnTop());
    EXPECT_STREQ(button->GetText().GetText(), "");
  }
  EXPECT_EQ(ui.Hud().pSetFormationButton, ui.Hud().apMinimapModeButtons[4]);
}

TEST_F(GameUiHudTest, TheSampleLayoutPlacesTheControlsByName) {
  const std::string sample = ReadSource("data/gui/GameUi/GameUi.xml");
  ASSERT_FALSE(sample.empty());
  PutLayout(sample);
  GameUI& ui = MakeUi();
  struct SRow {
    const char* name;
    SRect rect;
  };
  const SRow rows[] = {
      {"Spec1", {763, 24, 817, 79}},        {"Spec12", {956, 148, 1010, 203}},  {"Attack", {555, 88, 609, 143}},
      {"Cancel", {615, 148, 669, 203}},     {"Minimap", {1013, 17, 1257, 213}}, {"Quest", {222, 2, 290, 22}},
      {"SetFormation", {1218, 1, 1255, 19}}, {"UnitPortrait", {16, 858, 208, 1018}},
      // Not named by the layout: the default stays.
      {"ClientMessages", {200, 476, 1279, 776}}, {"MapScrollDown", {0, 1022, 1279, 1023}},
  };
  for (const SRow& row : rows) {
    CGuiObject* object = Find(row.name);
    ASSERT_NE(object, nullptr) << row.name;
    EXPECT_EQ(object->GetObjectRect(), row.rect) << row.name;
  }
  // The desktop keeps its name and the interface its controls.
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "GameUi");
  EXPECT_EQ(ui.Hud().apSpecButtons[0], Find("Spec1"));
  EXPECT_STREQ(Button("Menu")->GetText().GetText(), "Menu");
  // The bars and minimaps have no title bar: one would cover the top of
  // their controls (the resource figures, the top bar's buttons).
  for (const char* name : {"TopBar", "BottomBar", "Minimap", "Minimap2"}) {
    auto* window = dynamic_cast<CGuiWindow*>(Find(name));
    ASSERT_NE(window, nullptr) << name;
    EXPECT_EQ(window->GetTitleBarHeight(), 0) << name;
  }
}

namespace {

// The four numbers of the ObjectRect attribute that follows the name in a
// sample layout's text.
std::vector<int> HudSampleRect(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("Name=\"" + name + "\"");
  if (at == std::string::npos) return {};
  const std::size_t rect = text.find("ObjectRect=\"", at);
  if (rect == std::string::npos) return {};
  std::istringstream numbers(text.substr(rect + 12, text.find('"', rect + 12) - rect - 12));
  std::vector<int> values(4, 0);
  for (int& v : values) numbers >> v;
  return values;
}

}  // namespace

TEST_F(GameUiHudTest, TheSampleInfoPanelLiesWithinTheBottomBarOnTheScreen) {
  const std::vector<int> bar = HudSampleRect(ReadSource("data/gui/GameUi/GameUi.xml"), "BottomBar");
  const std::vector<int> panel = HudSampleRect(ReadSource("data/gui/GameUi/InfoPanel.xml"), "InfoPanel");
  ASSERT_EQ(bar.size(), 4u);
  ASSERT_EQ(panel.size(), 4u);
  // The panel's rectangle is the bar's client place: its lowest row (the
  // third row of icons) must not fall below the bar, which ends at the
  // screen's last row.
  EXPECT_EQ(bar[3], 1023);
  EXPECT_GE(panel[1], 0);
  EXPECT_LE(panel[3], bar[3] - bar[1]);
  EXPECT_LE(panel[2], bar[2] - bar[0]);
}

TEST_F(GameUiHudTest, ALayoutNamingNoControlAddsNothing) {
  PutLayout(
      "<Dialog Class=\"CGuiDesktop\" Name=\"Elsewhere\" ObjectRect=\"5 5 50 50\"><Children>"
      "<Object Class=\"Button\" Name=\"Ghost\" ObjectRect=\"1 2 3 4\"/>"
      "<Object Class=\"Window\" Name=\"BottomBar\"><Children>"
      "<Object Class=\"Button\" Name=\"Phantom\" ObjectRect=\"1 2 3 4\"/>"
      "<Object Class=\"Button\" Name=\"Stop\" ObjectRect=\"10 20 64 75\"/>"
      "</Children></Object></Children></Dialog>");
  GameUI& ui = MakeUi();
  EXPECT_EQ(Find("Ghost"), nullptr);
  EXPECT_EQ(Find("Phantom"), nullptr);
  EXPECT_EQ(Find("Stop")->GetObjectRect(), (SRect{10, 20, 64, 75}));
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  EXPECT_STREQ(desktop->GetName().GetText(), "GameUi");
  EXPECT_NE(desktop->GetObjectRect(), (SRect{5, 5, 50, 50}));
  EXPECT_EQ(ui.Hud().apCommandButtons[13], Find("Stop"));
}

TEST_F(GameUiHudTest, ALayoutThatDoesNotParseLeavesTheDefaults) {
  PutLayout("<Dialog Class=\"CGuiDesktop\"><Children><Object Name=\"Stop\" ObjectRect=\"1 1 9 9\">");
  MakeUi();
  EXPECT_EQ(Find("Stop")->GetObjectRect(), Cell(1, 0));
}

// A bar picture drawn texel for texel: clear above row 40, solid below.
std::vector<BYTE> BarPicture(int width, int height) {
  return gui_test::MakeTga(width, height, [](int, int y) { return y < 40 ? 0x00000000u : 0xFF203040u; });
}

TEST_F(GameUiHudTest, ClicksOnTheBarsClearPartsReachTheMapView) {
  m_Files.Put("Gui\\Hud\\TestBar.tga", BarPicture(2048, 256));
  PutLayout(
      "<Dialog Class=\"CGuiDesktop\" Name=\"GameUi\"><Children>"
      "<Object Class=\"Window\" Name=\"BottomBar\"><Property Name=\"Background\">Gui\\Hud\\TestBar.tga</Property>"
      "<Property Name=\"FrameSize\">0</Property></Object>"
      "<Object Class=\"Window\" Name=\"TopBar\"><Property Name=\"Background\">Gui\\Hud\\TestBar.tga</Property>"
      "</Object></Children></Dialog>");
  GameUI& ui = MakeUi();
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  struct SRow {
    SPoint at;
    CGuiObject* expected;
  };
  const SRow rows[] = {
      {{530, 810 + 10}, ui.Hud().pMapView},   // clear part of the bottom bar (no control there)
      {{530, 810 + 39}, ui.Hud().pMapView},   // its last clear row
      {{530, 810 + 40}, ui.Hud().pBottomBar},  // its first solid row
      {{1200, 810 + 100}, ui.Hud().pBottomBar},
      {{380, 20}, ui.Hud().pMapView},          // the top bar is clear in its first 40 rows
  };
  for (const SRow& row : rows) {
    EXPECT_EQ(desktop->ChildFromPoint(row.at), row.expected) << row.at.x << "," << row.at.y;
  }
  EXPECT_EQ(ui.Hud().pBottomBar->GetHitMaskWidth(), 2048);
}

TEST_F(GameUiHudTest, APressOnTheMapViewLeavesTheHudInFront) {
  GameUI& ui = MakeUi();
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  CGuiObject* view = ui.Hud().pMapView;
  ASSERT_EQ(desktop->GetChildAt(desktop->GetChildCount() - 1), view);
  const auto send = [](UINT message, WPARAM wParam, INT x, INT y) {
    GuiWindowProc(Window(), message, wParam,
                  static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x)));
  };
  // Presses in the open middle of the screen, which only the view covers; the
  // GUI raises a window that takes a left press.
  for (int i = 0; i < 2; ++i) {
    send(WM_MOUSEMOVE, 0, 600, 400 + i);
    ASSERT_EQ(GuiGetObjectUnderMouse(), view);
    send(WM_LBUTTONDOWN, MK_LBUTTON, 600, 400 + i);
    send(WM_LBUTTONUP, 0, 600, 400 + i);
    EXPECT_EQ(desktop->GetChildAt(desktop->GetChildCount() - 1), view) << "press " << i;
    EXPECT_EQ(desktop->ChildFromPoint(SPoint{1200, 910}), ui.Hud().pBottomBar) << "press " << i;
  }
}

TEST_F(GameUiHudTest, ThePortraitTakesItsHitMask) {
  m_Files.Put(kGameUiPortraitHitMask, gui_test::MakeTga(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0u; }));
  GameUI& ui = MakeUi();
  CGuiObject* portrait = ui.Hud().pUnitPortrait;
  ASSERT_EQ(portrait->GetHitMaskWidth(), 8);
  EXPECT_TRUE(portrait->HitTest(SPoint{3, 3}));
  EXPECT_FALSE(portrait->HitTest(SPoint{4, 3}));
}

TEST_F(GameUiHudTest, WithoutPicturesTheBarsHaveNoHitMask) {
  GameUI& ui = MakeUi();
  EXPECT_EQ(ui.Hud().pBottomBar->GetHitMask(), nullptr);
  EXPECT_EQ(ui.Hud().pTopBar->GetHitMask(), nullptr);
  EXPECT_EQ(ui.Hud().pUnitPortrait->GetHitMask(), nullptr);
}

// ---- bindings -------------------------------------------------------------------

TEST_F(GameUiHudTest, EachSourceRaisesItsHandler) {
  GameUI& ui = MakeUi();
  SGameUiHud& hud = ui.Hud();
  AddRemotePlayer();
  ui.Hud().pMapViewCalls = &m_MapView;
  // The top bar's buttons.
  Button("Menu")->Click();
  EXPECT_TRUE(hud.pIngameMenu->IsVisible());
  // The modal menu closes before the other buttons are reached.
  hud.pIngameMenu->SetVisible(false);
  // The quests open in a game of the scenario's own settings (a campaign's
  // type 0), not in a melee (a skirmish's type 1) or a team melee.
  const int type = g_GameControl.GetGameSettings().GetType();
  for (const int melee : {1, 2}) {
    g_GameControl.GetGameSettings().SetType(melee);
    Button("Quest")->Click();
    EXPECT_FALSE(hud.pQuestWindow->IsVisible()) << melee;
  }
  g_GameControl.GetGameSettings().SetType(0);
  Button("Quest")->Click();
  EXPECT_TRUE(hud.pQuestWindow->IsVisible());
  g_GameControl.GetGameSettings().SetType(type);
  Button("ChatInput")->Click();
  EXPECT_TRUE(hud.pChatLog->IsVisible());
  Button("Restart")->Click();
  EXPECT_TRUE(hud.pAlliedResources->IsVisible());
  for (const char* name : {"Swap", "AllyWin"}) EXPECT_EQ(Button(name)->m_Clicked.GetCount(), 1) << name;
  // The command card's buttons go to its handlers.
  hud.apCommandButtons[13]->Click();
  hud.apSpecButtons[2]->Click();
  EXPECT_EQ(g_Card.calls, (std::vector<std::string>{"command Stop", "special Spec3"}));
  // The minimap-mode buttons.
  hud.apMinimapModeButtons[4]->Click();
  EXPECT_EQ(Value("ui_Formation"), "1");
  // The map view's events.
  auto* view = dynamic_cast<CMapView*>(hud.pMapView);
  ASSERT_NE(view, nullptr);
  g_Card.calls.clear();
  for (auto& listener : view->m_MapCommandEvent) listener(nullptr, MapPos{});
  EXPECT_EQ(g_Card.calls, (std::vector<std::string>{"map command"}));
  hud.iPressedCommand = 1;
  for (auto& listener : view->m_CancelEvent) listener();
  EXPECT_EQ(hud.iPressedCommand, -1);
  EXPECT_FALSE(view->m_MapShownEvent.empty());
  EXPECT_FALSE(view->m_HoverEvent.empty());
  // Both minimaps' events.
  for (CGuiObject* object : {hud.pMinimap, hud.pMinimap2}) {
    auto* minimap = dynamic_cast<CViewportWindow*>(object);
    ASSERT_NE(minimap, nullptr);
    EXPECT_EQ(minimap->m_MoveEvent.size(), 1u);
    EXPECT_EQ(minimap->m_CommandEvent.size(), 1u);
  }
  // Each scroll area.
  for (CGuiObject* object : hud.apScrollAreas) {
    ui.SetEdgeScroll(0.0f, 0.0f);
    SGuiMouseEvent event = Mouse();
    object->OnMouseEvent(event);
    EXPECT_TRUE(ui.GetEdgeScrollX() != 0.0f || ui.GetEdgeScrollY() != 0.0f) << object->GetName().GetText();
  }
  ui.Hud().pMapViewCalls = nullptr;
}

TEST_F(GameUiHudTest, TheToolTipEventIsBoundWhilePlaying) {
  GameUI& ui = MakeUi();
  const INT before = GuiGetToolTipHooks().GetCount();
  ui.OnGameStarted();
  EXPECT_EQ(GuiGetToolTipHooks().GetCount(), before + 1);
  const CXxxString text("Peasant");
  EXPECT_EQ(GuiGetToolTipHooks().Broadcast<CCollectFirstTrue<BYTE>>(&text, ui.Hud().pMapView), 1);
  auto* window = dynamic_cast<CHudToolTipWindow*>(ui.Hud().pToolTipWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTipText(), "Peasant");
  // An animation shows no tip.
  ui.SetAnimationRunning(true);
  GuiGetToolTipHooks().Broadcast<CCollectFirstTrue<BYTE>>(&text, ui.Hud().pMapView);
  EXPECT_EQ(window->GetTipText(), "");
  EXPECT_EQ(window->GetRedrawCount(), 2);
  ui.SetAnimationRunning(false);
  ui.EndGameUi();
  EXPECT_EQ(GuiGetToolTipHooks().GetCount(), before);
}

// The window shows a tip while the frames give it one (each frame hands
// it the tip of the control under the mouse); a pass after a frame that
// gave none, the mouse has left that control, and the window goes.
TEST_F(GameUiHudTest, AToolTipGoesWhenNoFrameGivesItAnyMore) {
  GameUI& ui = MakeUi();
  ui.OnGameStarted();
  auto* window = dynamic_cast<CToolTipWindow*>(ui.Hud().pToolTipWindow);
  ASSERT_NE(window, nullptr);
  const auto frame = [&ui](const char* text) {
    const CXxxString tip(text);
    GuiGetToolTipHooks().Broadcast<CCollectFirstTrue<BYTE>>(&tip, ui.Hud().pMapView);
  };
  frame("Gold Mine 4910");
  ui.ThinkToolTip();
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetText(), "Gold Mine 4910");
  // The next frame's figures replace the text.
  frame("Gold Mine 4900");
  ui.ThinkToolTip();
  EXPECT_EQ(window->GetText(), "Gold Mine 4900");
  // No frame gave a tip since the last pass: gone.
  ui.ThinkToolTip();
  EXPECT_FALSE(window->IsVisible());
  EXPECT_EQ(window->GetText(), "");
  // An empty tip counts as none; a new one shows the window again.
  frame("");
  ui.ThinkToolTip();
  EXPECT_FALSE(window->IsVisible());
  frame("Minimap Mode");
  EXPECT_TRUE(window->IsVisible());
  // The window never stands between the mouse and what it covers.
  const SRect r = window->GetObjectRect();
  EXPECT_FALSE(window->HitTest(SPoint{r.Width() / 2, r.Height() / 2}));
  ui.EndGameUi();
}

// ---- handlers -------------------------------------------------------------------

TEST_F(GameUiHudTest, AlliedColorsRunsThroughItsThreeModesAndTips) {
  GameUI& ui = MakeUi();
  CGuiButton* colours = ui.Hud().apMinimapModeButtons[2];
  EXPECT_STREQ(colours->GetToolTip().GetText(), UiText(105).GetText());
  const struct {
    const char* mode;
    int tip;
  } steps[] = {{"1", 106}, {"2", 107}, {"0", 105}};
  for (const auto& step : steps) {
    colours->Click();
    EXPECT_EQ(Value("ui_AllyColorMode"), step.mode);
    EXPECT_STREQ(colours->GetToolTip().GetText(), UiText(step.tip).GetText()) << step.tip;
  }
  EXPECT_NE(std::string(UiText(106).GetText()), std::string(UiText(105).GetText()));
}

TEST_F(GameUiHudTest, SetFormationTogglesWithItsTips) {
  GameUI& ui = MakeUi();
  CGuiButton* formation = ui.Hud().pSetFormationButton;
  formation->Click();
  EXPECT_EQ(Value("ui_Formation"), "1");
  EXPECT_STREQ(formation->GetToolTip().GetText(), UiText(108).GetText());
  formation->Click();
  EXPECT_EQ(Value("ui_Formation"), "0");
  EXPECT_STREQ(formation->GetToolTip().GetText(), UiText(109).GetText());
}

TEST_F(GameUiHudTest, MinimapViewButtonsToggleTheirVariables) {
  GameUI& ui = MakeUi();
  ui.Hud().apMinimapModeButtons[0]->Click();
  EXPECT_EQ(Value("ui_MinimapView"), "1");
  ui.Hud().apMinimapModeButtons[0]->Click();
  EXPECT_EQ(Value("ui_MinimapView"), "0");
  ui.Hud().apMinimapModeButtons[1]->Click();
  EXPECT_EQ(Value("ui_MinimapView2"), "1");
}

TEST_F(GameUiHudTest, PutSignalEntersTheSignalMode) {
  GameUI& ui = MakeUi();
  ui.Hud().iPressedSpec = 3;
  ui.Hud().apMinimapModeButtons[3]->Click();
  EXPECT_EQ(ui.Hud().iPressedCommand, kCommandSlotPutSignal);
  EXPECT_EQ(ui.Hud().iPressedSpec, -1);
  EXPECT_EQ(m_MapView.mode, MAPVIEW_MODE_BADTARGET);
}

TEST_F(GameUiHudTest, SwapDoesNothingWithoutASecondLevel) {
  GameUI& ui = MakeUi();
  EXPECT_FALSE(ui.CanSwapMinimap());
  const bool portrait = ui.Hud().pUnitPortrait->IsVisible();
  ui.Hud().pSwapButton->Click();
  EXPECT_FALSE(ui.Hud().pMinimap2->IsVisible());
  EXPECT_EQ(ui.Hud().pUnitPortrait->IsVisible(), portrait);
}

// With two levels the switch follows the other level's explored mask: the
// acting player's bit lets it swap, another player's bit does not, and a
// level marked 0x10 does not count as a second level.
TEST_F(GameUiHudTest, SwapNeedsTheOtherLevelExploredByTheActingPlayer) {
  GameUI& ui = MakeUi();
  CScenario scenario(false);
  CMap* first = new CMap(64, 64, &scenario);
  CMap* second = new CMap(64, 64, &scenario);
  second->m_iMapIndex = 1;
  scenario.AppendMap(first);
  scenario.AppendMap(second);
  scenario.SetCurrentMap(first);
  ui::globals::SetHookScenario(&scenario);
  const int local = CPlayer::GetLocalPlayerId();
  EXPECT_FALSE(ui.CanSwapMinimap()) << "not explored";
  second->m_dwExploredMask = 1u << (local + 1);
  EXPECT_FALSE(ui.CanSwapMinimap()) << "another player's bit";
  second->m_dwExploredMask |= 1u << local;
  EXPECT_TRUE(ui.CanSwapMinimap());
  second->m_dwFlags = 0x10;
  EXPECT_FALSE(ui.CanSwapMinimap()) << "one level left to count";
  second->m_dwFlags = 0;
  ui.Hud().pSwapButton->Click();
  EXPECT_TRUE(ui.Hud().pMinimap2->IsVisible());
  ui.Hud().pSwapButton->Click();
  EXPECT_FALSE(ui.Hud().pMinimap2->IsVisible());
  ui::globals::SetHookScenario(nullptr);
}

TEST_F(GameUiHudTest, AMinimapClickOutsideThePlayableAreaGivesNothing) {
  GameUI& ui = MakeUi();
  ui.Hud().iPressedCommand = 1;
  ui.OnMinimapClick(MapPos{});
  EXPECT_TRUE(g_Card.calls.empty());
}

// The bars' controls stand at their rectangles relative to the bar: a click
// in the middle of "Menu" (11, 4, 70, 25 in the top bar) opens the menu, and
// the point of a command button in the bottom bar is that button's.
TEST_F(GameUiHudTest, AClickOnTheTopBarsMenuButtonOpensTheMenu) {
  GameUI& ui = MakeUi();
  const auto send = [](UINT message, WPARAM wParam, INT x, INT y) {
    GuiWindowProc(Window(), message, wParam,
                  static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x)));
  };
  CGuiObject* top = ui.Hud().pTopBar;
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->ChildFromPoint(SPoint{40, 14}), top->FindChild("Menu", false));
  EXPECT_EQ(top->ChildFromPoint(SPoint{12, 5}), top->FindChild("Menu", false));
  CGuiObject* bottom = ui.Hud().pBottomBar;
  CGuiButton* stop = ui.Hud().apCommandButtons[13];
  ASSERT_NE(stop, nullptr);
  stop->SetVisible(true);
  const SRect r = stop->GetObjectRect();
  EXPECT_EQ(bottom->ChildFromPoint(SPoint{r.left + 1, r.top + 1}), stop);
  send(WM_MOUSEMOVE, 0, 40, 14);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 40, 14);
  send(WM_LBUTTONUP, 0, 40, 14);
  ASSERT_NE(ui.Hud().pIngameMenu, nullptr);
  EXPECT_TRUE(ui.Hud().pIngameMenu->IsVisible());
}

TEST_F(GameUiHudTest, TheMenuAndItsQuitAsk) {
  GameUI& ui = MakeUi();
  ui.SetAnimationRunning(true);
  ui.ShowIngameMenu();
  EXPECT_FALSE(ui.Hud().pIngameMenu->IsVisible());
  ui.SetAnimationRunning(false);
  auto* menu = dynamic_cast<CIngameMenu*>(ui.Hud().pIngameMenu);
  ASSERT_NE(menu, nullptr);
  // Hidden, the menu is off the desktop (its "Restart" is not the top bar's).
  EXPECT_EQ(menu->GetParent(), nullptr);
  ui.ShowIngameMenu();
  EXPECT_TRUE(menu->IsVisible());
  EXPECT_EQ(menu->GetParent(), GuiGetActiveDesktop());
  menu->GetButton(INGAMEMENU_RESUME)->Click();
  EXPECT_FALSE(menu->IsVisible());
  ui.ShowIngameMenu();
  menu->GetButton(INGAMEMENU_QUIT)->Click();
  EXPECT_FALSE(menu->IsVisible());
  ASSERT_NE(ui.GetConfirmBox(), nullptr);
  EXPECT_STREQ(ui.GetConfirmBox()->GetName().GetText(), "QuitConfirmBox");
}

int HudReplayMode() { return kDialogModeReplay; }

// The slow step of the think (more than 240 ms of game time apart) refreshes
// the supply window, and the allied-resource window while it shows; a local
// player who has become an observer gets the replay control, the "Restart"
// button and the allied resources' rows again.
TEST_F(GameUiHudTest, TheSlowStepRefreshesTheFiguresAndEquipsAnObserver) {
  CPlayer::SetLocalPlayer(0);
  CPlayer::SetLocalVision(0);
  GameUI& ui = MakeUi();
  SGameUiHud& hud = ui.Hud();
  auto* supply = dynamic_cast<CSupplyWindow*>(hud.pSupplyWindow);
  auto* allied = dynamic_cast<CAlliedResourceWindow*>(hud.pAlliedResources);
  CGuiObject* replay = hud.pReplayControl;
  ASSERT_NE(supply, nullptr);
  ASSERT_NE(allied, nullptr);
  ASSERT_NE(replay, nullptr);
  EXPECT_FALSE(replay->IsVisible());
  EXPECT_TRUE(allied->GetRows().empty());
  SPlayerRecord& record = g_aPlayerRecords[0];
  for (int nation : {0, 2}) {
    record.aiHeadroomUsed[nation] = 1 + nation;
    record.aiHeadroomProvided[nation] = 10;
    record.aiHeadroomMax[nation] = 100;
  }
  m_Loop.gameTime = 0;
  ui.Think();
  EXPECT_TRUE(supply->IsVisible());
  EXPECT_EQ(supply->GetKindsShown(), 2);
  EXPECT_EQ(supply->GetLineText(1), "3/10");
  EXPECT_FALSE(replay->IsVisible());

  // Watching a replay with a second player: the player turns observer.
  struct SModeBack {
    ~SModeBack() { SetDialogGameModeQuery(nullptr); }
  } modeBack;
  SetDialogGameModeQuery(&HudReplayMode);
  AddRemotePlayer();
  record.dwFlags |= kPlayerFlagObserver | kPlayerFlagExisting;
  record.aiHeadroomUsed[2] = 12;
  m_Loop.gameTime = 241;
  ui.Think();
  EXPECT_EQ(supply->GetLineText(1), std::string(SUPPLYWINDOW_RED) + "12/10");
  EXPECT_TRUE(replay->IsVisible());
  EXPECT_TRUE(hud.pRestartButton->IsVisible());
  ASSERT_EQ(allied->GetRows().size(), 1u);
  EXPECT_EQ(allied->GetTextWidth(), 0) << "hidden: not refreshed";

  // Shown, the allied figures follow the slow step.
  allied->SetVisible(true);
  m_Loop.gameTime = 400;
  ui.Think();
  EXPECT_EQ(allied->GetTextWidth(), 0) << "within 240 ms";
  m_Loop.gameTime = 482;
  ui.Think();
  EXPECT_GT(allied->GetTextWidth(), 0);
}

TEST_F(GameUiHudTest, AlliedResourcesToggleOnlyInNetworkGames) {
  GameUI& ui = MakeUi();
  CGuiObject* window = ui.Hud().pAlliedResources;
  ui.Hud().pRestartButton->Click();
  EXPECT_FALSE(window->IsVisible());
  AddRemotePlayer();
  ui.Hud().pRestartButton->Click();
  EXPECT_TRUE(window->IsVisible());
  ui.Hud().pRestartButton->Click();
  EXPECT_FALSE(window->IsVisible());
}

// The edge speeds of a scroll area at a point of the desktop: the angle from
// the desktop's centre to the point clamped into the middle third.
TEST_F(GameUiHudTest, ScrollAreasGiveTheEdgeSpeedsOfTheirAngle) {
  GameUI& ui = MakeUi();
  const float speed = 1.0f * 0.82f;  // ui_MapScrollSpeed x ui_CameraMoveFactor
  // 1280 x 1024: the centre (640, 512), the middle third 427..853 x 342..682.
  // The angle is measured from +y (down the screen) towards +x, and the
  // tables are read half a turn on.
  struct SRow {
    int area;
    SPoint at;  // in the area
    float dx, dy;  // the clamped point less the centre
  };
  const SRow rows[] = {
      {0, {0, 0}, -213.0f, -170.0f},        // top-left corner
      {1, {1, 0}, 213.0f, -170.0f},         // top-right corner
      {3, {0, 1}, -213.0f, 170.0f},         // bottom-left corner
      {3, {1279, 1}, 213.0f, 170.0f},       // bottom-right corner
      {2, {640, 0}, 0.0f, -170.0f},         // straight up
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.area);
    SGuiMouseEvent event = Mouse();
    event.x = row.at.x;
    event.y = row.at.y;
    ui.Hud().apScrollAreas[row.area]->OnMouseEvent(event);
    const double angle = std::atan2(static_cast<double>(row.dx), static_cast<double>(row.dy)) * 180.0 / M_PI;
    const double turn = (angle + 180.0) * M_PI / 180.0;
    EXPECT_NEAR(ui.GetEdgeScrollX(), speed * std::cos(turn), 2e-3);
    EXPECT_NEAR(ui.GetEdgeScrollY(), -speed * std::sin(turn), 2e-3);
  }
  // Hand-computed for the top-left corner: the angle -128.6 degrees, read
  // at 51.4 degrees: cos 0.624, sin 0.781.
  SGuiMouseEvent corner = Mouse();
  ui.Hud().apScrollAreas[0]->OnMouseEvent(corner);
  EXPECT_NEAR(ui.GetEdgeScrollX(), 0.82f * 0.624f, 2e-3);
  EXPECT_NEAR(ui.GetEdgeScrollY(), -0.82f * 0.781f, 2e-3);
}

TEST_F(GameUiHudTest, CameraWheelTurnsZoomsAndAlwaysRestoresRotateToCenter) {
  GameUI& ui = MakeUi();
  ui.Hud().pMapViewCalls = &m_MapView;
  if (g_pConsole->FindVariable("cam_RotateToCenter") <= 0) {
    g_pConsole->RegisterVariable("cam_RotateToCenter", "1", 0, nullptr, nullptr, nullptr);
  }
  CGuiObject* wheel = ui.Hud().pCameraWheel;
  SGuiMouseEvent press = Mouse();
  press.bMiddlePressed = 1;
  press.bMiddleHeld = 1;
  EXPECT_EQ(wheel->OnMouseEvent(press), 1);
  EXPECT_EQ(Value("cam_RotateToCenter"), "0");
  EXPECT_EQ(GuiGetCapture(), wheel);
  EXPECT_TRUE(CHudCameraWheel::IsRotating());
  SGuiMouseEvent drag = Mouse();
  drag.bMiddleHeld = 1;
  drag.nDx = 8;
  drag.nDy = -4;
  wheel->OnMouseEvent(drag);
  EXPECT_EQ(m_MapView.calls, (std::vector<std::string>{"Rotate 2 -1"}));
  SGuiMouseEvent release = Mouse();
  EXPECT_EQ(wheel->OnMouseEvent(release), 1);
  EXPECT_EQ(Value("cam_RotateToCenter"), "1");
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // The right button zooms by the sideways movement.
  m_MapView.calls.clear();
  SGuiMouseEvent right = Mouse();
  right.bRightPressed = 1;
  right.bRightHeld = 1;
  wheel->OnMouseEvent(right);
  EXPECT_FALSE(CHudCameraWheel::IsRotating());
  SGuiMouseEvent zoom = Mouse();
  zoom.bRightHeld = 1;
  zoom.nDx = 250;
  wheel->OnMouseEvent(zoom);
  EXPECT_EQ(m_MapView.calls, (std::vector<std::string>{"Zoom 2"}));
  wheel->OnMouseEvent(Mouse());
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(Value("cam_RotateToCenter"), "1");
  ui.Hud().pMapViewCalls = nullptr;
}

}  // namespace
