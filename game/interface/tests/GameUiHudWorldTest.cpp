// The HUD's handlers that act on a map: the markers of a minimap click and
// the cursor over a hovered entity, on the small test world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/interface/GameUiHud.h"
#include "gamedata/entities/EntityType.h"
#include "game/interface/UiCommander.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/tests/TestWorld.h"

namespace {

using gameui_test::GameUiFixture;

// Stand-ins for the four signal objects: only their addresses are used.
alignas(16) char g_HudSignalStandIns[4][16];
CW3Object* HudSignal(int i) { return reinterpret_cast<CW3Object*>(g_HudSignalStandIns[i]); }

int g_nMapCommands = 0;
const SGameUiCardCalls kCountingCard{nullptr, nullptr, [](GameUI&, SEntity*, const MapPos&) { ++g_nMapCommands; }};

class GameUiHudWorldTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    m_pWorld = std::make_unique<CTestWorld>();
    InstallGameMapSide();
    g_nMapCommands = 0;
    SetGameUiCardCalls(&kCountingCard);
  }
  void TearDown() override {
    SetGameUiCardCalls(nullptr);
    g_UiCommander.Reset();
    ui::globals::DeleteGameUi();
    RemoveGameMapSide();
    m_pWorld.reset();
    GameUiFixture::TearDown();
  }
  MapPos Place(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(m_pWorld->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  GameUI& Ui() {
    GameUI& ui = MakeUi();
    for (int i = 0; i < 4; ++i) ui.SetSignalObject(i, HudSignal(i));
    return ui;
  }
  // The object of the last marker (null: none).
  CW3Object* LastMarker() const {
    const SMapSignal* signal = m_pWorld->Map()->m_Signals.m_pActiveTail;
    return signal != nullptr ? signal->pObject : nullptr;
  }
  DWORD Markers() const { return m_pWorld->Map()->m_Signals.m_dwActiveCount; }

  std::unique_ptr<CTestWorld> m_pWorld;
};

TEST_F(GameUiHudWorldTest, AMinimapClickWithoutSelectionOrOutsideGivesNothing) {
  GameUI& ui = Ui();
  const MapPos inside = Place(20, 20);
  ASSERT_TRUE(inside.IsInPlayableArea(0));
  // Nothing selected and no group: no order and no marker, whatever is
  // pressed but the signal mode.
  for (int slot : {-1, 1, 9}) {
    ui.Hud().iPressedCommand = slot;
    ui.OnMinimapClick(inside);
  }
  EXPECT_EQ(g_nMapCommands, 0);
  EXPECT_EQ(Markers(), 0u);
  // Outside the playable area not even the signal mode gives an order.
  ui.Hud().iPressedCommand = kCommandSlotPutSignal;
  ui.OnMinimapClick(Place(-5, 20));
  EXPECT_EQ(g_nMapCommands, 0);
  EXPECT_EQ(Markers(), 0u);
}

TEST_F(GameUiHudWorldTest, TheSignalModeGivesItsOrderWithoutASelection) {
  GameUI& ui = Ui();
  ui.Hud().iPressedCommand = kCommandSlotPutSignal;
  ui.OnMinimapClick(Place(20, 20));
  EXPECT_EQ(g_nMapCommands, 1);
  EXPECT_EQ(Markers(), 0u);
}

// With a unit selected a minimap click marks its place by the order that
// waits: the attack (slot 1 without a "Spec" item) and "ATG" with signal
// kind 2, nothing pressed with kind 3 (kind 2 while a right click
// attack-moves); any other waiting order, or a "Spec" item, marks nothing.
// The order is given in every case. Kind k shows the signal object of
// index k mod 4 (kind 2 the array's third, kind 3 its fourth).
TEST_F(GameUiHudWorldTest, AMinimapClickWithASelectionMarksItsPlaceByTheWaitingOrder) {
  GameUI& ui = Ui();
  m_pWorld->Type(TT_SOLDIER).SelectShell = std::make_unique<SelectShell>();
  SEntity* unit = m_pWorld->Spawn(TT_SOLDIER, static_cast<BYTE>(CPlayer::GetLocalPlayerId()), 10, 10);
  ASSERT_NE(unit, nullptr);
  SEntityIdGroup selection;
  selection.AddEntity(unit);
  g_UiCommander.SetSelection(selection);
  ASSERT_EQ(g_UiCommander.GetSelection().iCount, 1);
  struct SRow {
    int command, pressedItem;
    const char* attackMove;
    int signal;  // -1 none
  };
  const SRow rows[] = {
      {1, -1, "0", 2}, {9, -1, "0", 2}, {-1, -1, "0", 3}, {-1, -1, "1", 2},
      {1, 0, "0", -1}, {-1, 0, "0", -1}, {4, -1, "0", -1}, {13, -1, "1", -1},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.command) + " " + std::to_string(row.pressedItem) + " " + row.attackMove);
    Run((std::string("ui_RightClickAttackMove ") + row.attackMove).c_str());
    ui.Hud().iPressedCommand = row.command;
    ui.Hud().iPressedSpec = row.pressedItem;
    const DWORD before = Markers();
    const int commands = g_nMapCommands;
    ui.OnMinimapClick(Place(20, 20));
    EXPECT_EQ(g_nMapCommands, commands + 1);
    if (row.signal < 0) {
      EXPECT_EQ(Markers(), before);
    } else {
      EXPECT_EQ(Markers(), before + 1);
      EXPECT_EQ(LastMarker(), HudSignal(row.signal));
    }
  }
  Run("ui_RightClickAttackMove 0");
  ui.Hud().iPressedCommand = -1;
  ui.Hud().iPressedSpec = -1;
}

TEST_F(GameUiHudWorldTest, TheHoverCursorFollowsTheRelation) {
  GameUI& ui = Ui();
  // The local player and the player it acts as see 1 as an ally, 2 as
  // neutral and 3 as an enemy.
  const BYTE savedLocal = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 0;
  const int local = CPlayer::GetLocalPlayerId();
  for (int viewer : {local, static_cast<int>(CPlayer::Get(local)->GetImpersonated())}) {
    CPlayer::SetRelation(viewer, 1, kRelationAlly, false, false);
    CPlayer::SetRelation(viewer, 2, kRelationNeutral, false, false);
    CPlayer::SetRelation(viewer, 3, kRelationEnemy, false, false);
  }
  ASSERT_EQ(CPlayer::GetRelation(local, 3), kRelationEnemy) << local;
  SEntity* entity = m_pWorld->MapEntity();
  const BYTE owner = entity->Owner;
  struct SRow {
    BYTE owner;
    int cursor;
  };
  const SRow rows[] = {{1, kCursor2}, {2, kCursor3}, {3, kCursor1}};
  for (const SRow& row : rows) {
    entity->Owner = row.owner;
    ui.OnEntityHovered(entity);
    EXPECT_EQ(ui.GetHoverCursor(), row.cursor) << int(row.owner);
    EXPECT_EQ(ui.GetLastCursor(), row.cursor);
  }
  // The entity's tip is the map view's tool tip (the frames show it): the
  // owner's name and the figures of the moment (the map's entity takes no
  // damage; its mana changes).
  entity->Owner = 3;
  entity->fMaxMana = 80.0f;
  entity->fMana = 50.0f;
  ui.OnEntityHovered(entity);
  const std::string first = ui.Hud().pMapView->GetToolTip().GetText();
  EXPECT_NE(first.find("\nMana: 50 /80"), std::string::npos) << first;
  entity->fMana = 20.0f;
  ui.OnEntityHovered(entity);
  EXPECT_NE(std::string(ui.Hud().pMapView->GetToolTip().GetText()).find("\nMana: 20 /80"), std::string::npos);
  entity->fMaxMana = 0.0f;
  entity->fMana = 0.0f;
  // The map view marking an impossible target keeps the cursor.
  m_MapView.mode = MAPVIEW_MODE_BADTARGET;
  entity->Owner = 1;
  ui.OnEntityHovered(entity);
  EXPECT_EQ(ui.GetHoverCursor(), kCursor1);
  entity->Owner = owner;
  g_ucLocalPlayerSlot = savedLocal;
}

}  // namespace
