// The game server's debug component and the client frame information panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "gameserver/commands/tests/CommandTestSupport.h"
#include "files/DebugCentre.h"
#include "files/DebugMonitor.h"
#include "gameserver/debug/DebugPanels.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServerComponent.h"
#include "files/DebugGfxElement.h"
#include "gameserver/server/GameServerDebug.h"
#include "platform/win32/Win32Time.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"

namespace {

// Answers the debug component from plain fields that a test sets, and counts the questions, so a
// test can show that on some frames nothing was asked at all.
class CGSDebugTestView : public IGameServerDebugView {
 public:
  // Writes the stored id even when it returns false, so a caller has to go by the return value and
  // not by the content of out.
  bool GetCurrentSelection(EntityId* out) override {
    ++selectionReads;
    *out = selection;
    return hasSelection;
  }
  bool GetMouseMapPos(MapPos* out) override {
    ++mouseReads;
    *out = mouse;
    return hasMouse;
  }
  // The fixed land id and the lean value below turn up in the expected mouse line as "(LandId 3)
  // Lean 2".
  int GetLandId(const MapPos&) override { return 3; }
  bool IsChessMode() override { return chessMode; }
  // Packs a cell into one number for easy comparison: (21, 19) becomes 21 * 1000 + 19 = 21019.
  // Unambiguous while y stays below 1000.
  void ShowChessMove(const MapPos& pos) override { chessMoves.push_back(pos.sp.x * 1000 + pos.sp.y); }
  bool GetMapCellValues(const MapPos&, SCellValues* out) override {
    out->lean = 2;
    out->terrainType = 5;
    out->averageHeight = 1.25f;
    return true;
  }

  EntityId selection;
  bool hasSelection = false;
  MapPos mouse;
  bool hasMouse = false;
  int selectionReads = 0;
  int mouseReads = 0;
  bool chessMode = false;
  std::vector<int> chessMoves;
};

// A global, because the tick source is a plain function pointer and cannot reach a fixture. It
// moves only when a test moves it.
DWORD g_dwGSDebugTicks = 0;
DWORD GSDebugTestTicks() { return g_dwGSDebugTicks; }

// Builds console, debug centre and monitor first and the world last, because the server's debug
// component puts its variable, nodes and lines into them while it is constructed. TearDown goes
// the opposite way.
class GameServerDebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT here ends SetUp early and leaves w empty, which is why TearDown tests both w and
    // the console pointer.
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(CreateDebugCenter(), 0);
    ASSERT_EQ(CreateDebugMonitor(), 0u);
    GameServerDebug::SetView(&view);
    // Held by pointer so that it can be made after the debug services, and so that a test can
    // destroy it early and look at what it took down.
    w = std::make_unique<CAttributeTestWorld>();
    // The map side answers the size of the map entity's grid, so that
    // positions on it are valid.
    SOnShelterData* shelter = w->World().MapEntity()->GetOnShelter();
    // Used only if the map entity has no grid yet. The token's address just has to be non-null and
    // the same in the shelter data and the map side; there is no grid behind it.
    if (shelter->pMapGrid == nullptr) shelter->pMapGrid = reinterpret_cast<CMapGrid*>(&m_GridToken);
    m_Side.m_pGrid = shelter->pMapGrid;
    m_Side.m_pMap = w->World().Map();
    m_Side.m_eidMap = w->World().MapEntity()->Id;
    GetEntityWorldAccess().SetMapSide(&m_Side);
  }
  void TearDown() override {
    // The map side is a fixture member holding pointers into the world, so it is taken out of the
    // access object before the world goes.
    GetEntityWorldAccess().SetMapSide(nullptr);
    // Empty when a test has already reset the world or SetUp stopped early.
    if (w != nullptr) {
      SOnShelterData* shelter = w->World().MapEntity()->GetOnShelter();
      // Takes back only the fixture's own token, so the world's teardown does not meet a pointer
      // to something that is no grid. A real grid is left alone.
      if (shelter->pMapGrid == reinterpret_cast<CMapGrid*>(&m_GridToken)) shelter->pMapGrid = nullptr;
      w.reset();
    }
    GameServerDebug::SetView(nullptr);
    ReleaseDebugMonitor();
    ReleaseDebugCenter();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
  }
  GameServerDebug* Debug() { return w->Server()->m_pGameServerDebug; }
  // Steps only the debug component, not the whole server, so the test picks exactly the frames the
  // component sees.
  void RunFrame(LONG frame) {
    w->SetFrame(frame);
    Debug()->Think();
  }
  void SetShowMousePos(int value) {
    // An ASSERT failing here leaves only this helper; the calling test goes on with the old value.
    const int index = g_pConsole->FindVariable("cl_ShowMousePos");
    ASSERT_GE(index, 0);
    // A tester variable reads its default outside the tester mode, whose
    // switch the test console does not have: the test opens the gate.
    g_pConsole->RemoveVariableFlags(index, CONSOLE_FLAG_TESTER);
    ASSERT_EQ(g_pConsole->SetVariable(index, "%d", value), 0u);
  }
  // Looks the line up by its id at every call, so callers need not keep a pointer across frames.
  const CDebugMonitor::SLine* MouseLine() {
    return g_pDebugMonitor->GetLine(Debug()->GetTextLine(GameServerDebug::kMouseLine));
  }

  CGSDebugTestView view;
  CTestMapSide m_Side;
  int m_GridToken = 0;
  // Declared last and therefore destroyed first, before the view, the map side and the grid token
  // it may refer to.
  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(GameServerDebugTest, ConstructionMakesItsLinesNodesAndVariable) {
  EXPECT_EQ(g_pGameServerDebug, Debug());
  // Left, top, right, bottom; the five boxes are 1000 by 1000 and differ only in their corner, as
  // 50 + 1000 = 1050 and 75 + 1000 = 1075.
  const LONG rects[5][4] = {{50, 75, 1050, 1075}, {150, 700, 1150, 1700}, {1000, 300, 2000, 1300},
                            {1000, 30, 2000, 1030}, {50, 40, 1050, 1040}};
  int lines[5];
  for (int i = 0; i < 5; ++i) {
    // The ids are kept because the component can no longer be asked for them once the world is
    // gone.
    lines[i] = Debug()->GetTextLine(i);
    const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(lines[i]);
    ASSERT_NE(line, nullptr) << i;
    EXPECT_EQ(line->left, rects[i][0]);
    EXPECT_EQ(line->top, rects[i][1]);
    EXPECT_EQ(line->right, rects[i][2]);
    EXPECT_EQ(line->bottom, rects[i][3]);
  }
  ASSERT_NE(Debug()->GetVectorPage(), nullptr);
  EXPECT_STREQ(Debug()->GetVectorPage()->GetName(), "VectorDebug");
  const char* names[4] = {"GroundOcc", "AirOcc", "SpellSelect", "DebugGfxBridge"};
  CDebugNode* misc = nullptr;
  for (const char* name : names) {
    CDebugElement* element = Debug()->GetSwitch(name);
    ASSERT_NE(element, nullptr) << name;
    // SpellSelect is the one switch that starts enabled.
    EXPECT_EQ(element->enabled, std::string(name) == "SpellSelect" ? 1 : 0) << name;
    EXPECT_STREQ(element->owner->GetName(), "Misc");
    misc = element->owner;
  }
  EXPECT_EQ(Debug()->GetSwitch("DebugGfxBridge")->kind, CDebugElement::kKindGfx);
  EXPECT_EQ(Debug()->GetSwitch("DebugGfxBridge"), Debug()->GetBridgeMarks());
  // The elements stand on the page in creation order.
  std::string order;
  for (CXxxLinkItem* item = misc->GetElements().GetHead(); item != nullptr; item = item->next)
    order += std::string(static_cast<CDebugElement*>(item)->name) + ",";
  EXPECT_EQ(order, "GroundOcc,AirOcc,SpellSelect,DebugGfxBridge,");
  const int variable = g_pConsole->FindVariable("cl_ShowMousePos");
  ASSERT_GE(variable, 0);
  EXPECT_STREQ(g_pConsole->GetVariableDefault(variable), "0");
  EXPECT_EQ(g_pConsole->GetVariableFlags(variable) & 64u, 64u);

  // Monitor and console outlive the world, so they can be asked whether the component cleaned up:
  // the global is null again and its five lines are no longer valid.
  w.reset();
  EXPECT_EQ(g_pGameServerDebug, nullptr);
  for (int line : lines) EXPECT_FALSE(g_pDebugMonitor->IsLineValid(line));
}

// The map, command and player controls hang their pages into the debug
// centre and take them down with them; the player control drains its
// build-order listener on each of its runs.
TEST_F(GameServerDebugTest, TheControlsMakeTheirPanelsAndThePlayerControlDrainsItsListener) {
  GameServer* server = w->Server();
  ASSERT_NE(server->m_pMapControl->GetDebugPanel(), nullptr);
  EXPECT_STREQ(server->m_pMapControl->GetDebugPanel()->GetName(), "MapControlDebug");
  ASSERT_NE(w->Commands()->GetDebugPanel(), nullptr);
  EXPECT_STREQ(w->Commands()->GetDebugPanel()->GetName(), "CommandControlDebug");
  ASSERT_NE(server->m_pPlayerControl->m_pInfoPanel, nullptr);
  EXPECT_STREQ(server->m_pPlayerControl->m_pInfoPanel->GetName(), "PlayersInfo");
  ASSERT_NE(server->m_pPlayerControl->m_pMessages, nullptr);
  EXPECT_TRUE(server->m_pPlayerControl->m_pMessages->IsSubscribed(server->m_pMessageControl, 15));
  EXPECT_TRUE(server->m_pPlayerControl->m_pMessages->IsSubscribed(server->m_pMessageControl, 20));

  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 10, 1);
  // Done before the statistics are fetched, so that the lookup by player number works on this
  // server's player control.
  server->m_pPlayerControl->MakeCurrent();
  PlayerStatistics* statistics = GetPlayerStatisticsTarget(1);
  ASSERT_NE(statistics, nullptr);
  const size_t before = statistics->m_BuildOrder.Items().size();
  // Posting only queues the message: the build order is unchanged until the control's next Think
  // reads it, as the two size checks show.
  server->m_pMessageControl->PostMessage(15, &unit->Id, nullptr, 0, 0, nullptr);
  EXPECT_EQ(statistics->m_BuildOrder.Items().size(), before);
  server->m_pPlayerControl->Think();
  ASSERT_EQ(statistics->m_BuildOrder.Items().size(), before + 1);
  EXPECT_EQ(statistics->m_BuildOrder.Items().back().dwType, DWORD(TT_SOLDIER));
  // Asks the listener directly once more; false means Think emptied the queue and did not stop
  // after one message.
  EXPECT_FALSE(server->m_pPlayerControl->m_pMessages->GetNextMessage(server->m_pMessageControl));
}

TEST_F(GameServerDebugTest, MouseLineIsEmptiedOnceUntilSwitchedOnAgain) {
  view.hasMouse = true;
  view.mouse.FromCell(w->World().MapEntity()->Id, 10, 12);
  // The exact position is set apart from the cell, with fractions, so the two halves of the
  // printed line can be told apart.
  view.mouse.fp = {10.5f, 12.25f, 0.0f};
  // Some old text has to be there, or the clearing could not be seen.
  ASSERT_EQ(g_pDebugMonitor->PrintLine(Debug()->GetTextLine(GameServerDebug::kMouseLine), "old"), 0u);
  // Three frames on which the component works, yet the clear counter ends at 1: the line is
  // emptied on the first and then left alone, so other text is not wiped frame after frame.
  for (LONG frame : {3, 6, 9}) RunFrame(frame);
  EXPECT_EQ(Debug()->GetMouseLineClears(), 1u);
  EXPECT_EQ(MouseLine()->text, "");
  EXPECT_FALSE(MouseLine()->visible);

  SetShowMousePos(1);
  RunFrame(12);
  EXPECT_EQ(MouseLine()->text, "Mouse, x: 10 z: 12   x: 10.50 z: 12.25  (LandId 3) Lean 2");
  EXPECT_TRUE(MouseLine()->visible);
  SetShowMousePos(0);
  // Printing in between has armed the clearing again, so switching off costs exactly one more
  // clear and the counter reaches 2.
  for (LONG frame : {15, 18}) RunFrame(frame);
  EXPECT_EQ(Debug()->GetMouseLineClears(), 2u);
  EXPECT_EQ(MouseLine()->text, "");
}

TEST_F(GameServerDebugTest, InChessModeTheMouseGoesToTheMoveDisplayAndNothingIsPrinted) {
  view.chessMode = true;
  SetShowMousePos(1);
  ASSERT_EQ(g_pDebugMonitor->PrintLine(Debug()->GetTextLine(GameServerDebug::kMouseLine), "old"), 0u);
  // Off the map: nothing to show.
  RunFrame(3);
  EXPECT_TRUE(view.chessMoves.empty());
  view.hasMouse = true;
  view.mouse.FromCell(w->World().MapEntity()->Id, 21, 19);
  RunFrame(6);
  EXPECT_EQ(view.chessMoves, (std::vector<int>{21019}));
  // The line is neither printed nor emptied in this mode, although the variable is on, so the old
  // text stays and the clear counter remains 0.
  EXPECT_EQ(MouseLine()->text, "old");
  EXPECT_EQ(Debug()->GetMouseLineClears(), 0u);
}

TEST_F(GameServerDebugTest, FramesNotDivisibleByThreeOnlyStepTheHolder) {
  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 10);
  view.selection = unit->Id;
  view.hasSelection = true;
  SetShowMousePos(1);
  view.hasMouse = true;
  // A mark drawn while the page "Misc" was shown; the centre then goes off.
  CDebugGfxElement* marks = Debug()->GetBridgeMarks();
  ASSERT_NE(marks, nullptr);
  // The mark is taken up only with its element enabled, the centre on and its page current, hence
  // the preparation before AddText.
  marks->enabled = 1;
  g_pDebugControl->SwitchOn();
  g_pDebugControl->SetCurrentPage(marks->owner);
  marks->AddText(nullptr, 1.0f, 2.0f, 3.0f, 0xFF000000u, "old mark");
  g_pDebugControl->SetCurrentPage(nullptr);
  g_pDebugControl->SwitchOff();
  // None of these divides by three: the holder steps four times, but the view is not asked and the
  // old mark is still there.
  for (LONG frame : {1, 2, 4, 5}) RunFrame(frame);
  EXPECT_EQ(marks->GetDrawables().size(), 1u);
  EXPECT_EQ(Debug()->GetSelectionHolder().steps, 4u);
  EXPECT_EQ(Debug()->GetSelectionHolder().follows, 0u);
  EXPECT_EQ(view.selectionReads, 0);
  EXPECT_EQ(view.mouseReads, 0);
  // The first frame divisible by three: the selection is followed, and the leftover mark is
  // removed although the centre is off.
  RunFrame(6);
  EXPECT_EQ(Debug()->GetSelectionHolder().steps, 5u);
  EXPECT_EQ(Debug()->GetSelectionHolder().follows, 1u);
  EXPECT_TRUE(Debug()->GetSelectionHolder().id.SameEntity(unit->Id));
  EXPECT_EQ(Debug()->GetSelectedEntity(), unit);
  EXPECT_TRUE(marks->GetDrawables().empty());
  // A selection whose entity is gone is not taken.
  view.selection.uqId += 1000;
  RunFrame(9);
  EXPECT_EQ(Debug()->GetSelectionHolder().follows, 1u);
  EXPECT_TRUE(Debug()->GetSelection().SameEntity(unit->Id));
}

// The entity panel: its line, made switched off, and the toggle command
// that the panel registers and takes away again.
TEST_F(GameServerDebugTest, EntityPanelStartsOffAndOwnsItsCommand) {
  DebugEntityPanel& panel = Debug()->GetEntityPanel();
  const int line = panel.GetLine();
  const CDebugMonitor::SLine* record = g_pDebugMonitor->GetLine(line);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->left, 50);
  EXPECT_EQ(record->top, 130);
  EXPECT_EQ(record->right, 50 + 1100);
  EXPECT_EQ(record->bottom, 130 + 950);
  EXPECT_FALSE(panel.IsEnabled());
  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 10);
  panel.Select(unit->Id);
  // Counting prints shows that a disabled panel does not touch its line at all, even with an
  // entity selected; comparing the text alone would miss a print of empty text.
  const DWORD prints = g_pDebugMonitor->GetPrintCount();
  panel.Think();
  EXPECT_EQ(g_pDebugMonitor->GetPrintCount(), prints);
  EXPECT_EQ(record->text, "");
  EXPECT_TRUE(panel.HasRegisteredCommand());
  // FindCommand reports an unknown name as 0, whereas the checks on FindVariable accept 0 as a
  // valid index.
  EXPECT_NE(g_pConsole->FindCommand(DebugEntityPanel::kToggleCommand), 0);
  {
    // A second panel finds the name taken: it neither registers nor, when
    // it goes, removes the first one's command.
    DebugEntityPanel second;
    EXPECT_FALSE(second.HasRegisteredCommand());
    EXPECT_NE(second.GetLine(), line);
  }
  EXPECT_NE(g_pConsole->FindCommand(DebugEntityPanel::kToggleCommand), 0);
  g_pConsole->Execute("%s", DebugEntityPanel::kToggleCommand);
  EXPECT_TRUE(panel.IsEnabled());
  // Toggling writes a single blank at once; the entity's text follows with the next Think.
  EXPECT_EQ(record->text, " ");
  // Destroys the panel and its line, so the references panel and record must not be used from here
  // on. Only the saved line id is still good.
  w.reset();
  EXPECT_EQ(g_pConsole->FindCommand(DebugEntityPanel::kToggleCommand), 0);
  EXPECT_FALSE(g_pDebugMonitor->IsLineValid(line));
}

TEST_F(GameServerDebugTest, EntityPanelShowsTheSelectionUntilItsSlotIsReused) {
  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 10);
  view.selection = unit->Id;
  view.hasSelection = true;
  // Frame 3 is needed because the selection is read only on frames divisible by three. The panel
  // itself refreshes on 4 and 5 as well.
  RunFrame(3);  // the component stores the selection
  DebugEntityPanel& panel = Debug()->GetEntityPanel();
  const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(panel.GetLine());
  ASSERT_NE(line, nullptr);
  panel.Toggle();
  EXPECT_EQ(line->text, " ");
  RunFrame(4);
  // The entity's text as of this frame.
  auto dumpNow = [&] {
    // Built anew at every comparison, as the entity's text may change from frame to frame.
    std::string dump;
    unit->Dump(dump);
    return "Entity: " + dump;
  };
  EXPECT_EQ(line->text, dumpNow());
  // Toggled twice: blank and still on, until the next think refreshes it.
  panel.Toggle();
  panel.Toggle();
  EXPECT_TRUE(panel.IsEnabled());
  EXPECT_EQ(line->text, " ");
  RunFrame(5);
  EXPECT_EQ(line->text, dumpNow());
  // The entity goes and another one takes its slot.
  view.hasSelection = false;
  // Copied before the release, because the slot's record is about to be reused.
  const EntityId old = unit->Id;
  w->World().Manager().ReleaseEntitySlot(unit);
  EntityId next = old;
  // Keeps the slot number and changes only the unique id; reserving it makes the next spawn take
  // the same slot.
  next.uqId = old.uqId + 100;
  w->World().Manager().SetReservedId(next);
  SEntity* other = w->Spawn(TT_WORKER, 12, 12);
  // The new entity sits at the very same address, so a panel that kept a pointer or compared slot
  // numbers would show the worker as if it were the soldier.
  ASSERT_EQ(other, unit);
  ASSERT_EQ(other->Id.uqId, next.uqId);
  RunFrame(6);
  EXPECT_EQ(line->text, DebugEntityPanel::kNoEntityText);
  // Switched off, the line keeps its blank.
  panel.Toggle();
  RunFrame(7);
  EXPECT_EQ(line->text, " ");
  EXPECT_FALSE(panel.IsEnabled());
}

TEST_F(GameServerDebugTest, MousePositionIsReadOncePerFrame) {
  view.hasMouse = true;
  view.mouse.FromCell(w->World().MapEntity()->Id, 4, 6);
  view.mouse.fp = {4.5f, 6.5f, 0.0f};
  // Sets the frame without a Think; the getters fetch the position on demand.
  w->SetFrame(7);
  EXPECT_EQ(Debug()->GetMouseMapPos().x, 4.5f);
  ASSERT_NE(Debug()->GetMousePosIfValid(), nullptr);
  EXPECT_EQ(view.mouseReads, 1);
  // Changed within frame 7, so it must go unnoticed: the answer already read holds until the frame
  // number changes.
  view.hasMouse = false;
  EXPECT_NE(Debug()->GetMousePosIfValid(), nullptr);
  w->SetFrame(8);
  EXPECT_EQ(Debug()->GetMousePosIfValid(), nullptr);
  // The failed read of frame 8 is kept as well: two questions, but only one more read, which makes
  // 2 in total.
  EXPECT_EQ(Debug()->GetMouseMapGrid(), nullptr);
  EXPECT_EQ(view.mouseReads, 2);
}

TEST_F(GameServerDebugTest, MapInfoPanelShowsTheCellUnderTheMouse) {
  // A panel made on its own, beside the one of the map control, so that Update and Output can be
  // called by hand.
  GSMapInfoPanel panel(nullptr);
  EXPECT_STREQ(panel.GetName(), "MapControlDebug");
  std::string text;
  panel.Update();  // switched off: nothing
  panel.GetInfo()->Output(text);
  EXPECT_EQ(text, "");
  panel.GetInfo()->enabled = 1;
  panel.Update();  // no mouse position: nothing
  panel.GetInfo()->Output(text);
  EXPECT_EQ(text, "");
  view.hasMouse = true;
  view.mouse.FromCell(w->World().MapEntity()->Id, 10, 12);
  view.mouse.fp = {10.5f, 12.25f, 0.0f};
  // The position is read once per frame, so the update above may have settled on none for the
  // current frame. A new frame number forces a fresh read.
  w->SetFrame(40);
  panel.Update();
  panel.GetInfo()->Output(text);
  EXPECT_EQ(text,
            "GSMapConrolDebug\nCursor pos: 10.50, 12.25 (5 6) HighestLeanAngle 2  TerrainType 5  AverageHeight 1.25\n");
}

TEST_F(GameServerDebugTest, CommandPanelCountsTheCommandsByType) {
  CommandControl* control = w->Commands();
  CommandDebugPanel panel("Commands", nullptr, control);
  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 10);
  // The unit needs command data, because the panel shows its figures only for a followed entity.
  ASSERT_NE(unit->apData[ED_COMMAND], nullptr);
  panel.GetInfo()->enabled = 1;
  // The control owns its commands and deletes them with itself.
  for (BYTE type : {3, 3, 27}) new CTestCmd(type);
  // Three commands exist already, but without a followed entity the panel writes no lines at all.
  panel.Update();  // nothing followed yet
  EXPECT_EQ(panel.GetInfo()->GetLineCount(), 0);
  view.selection = unit->Id;
  view.hasSelection = true;
  RunFrame(3);
  panel.Update();
  std::string text;
  panel.GetInfo()->Output(text);
  // rfind with position 0 tests for the start of the text, without searching further.
  EXPECT_EQ(text.rfind("NumCommands: active ", 0), 0u);
  EXPECT_NE(text.find("\nType: 3  num: 2\n"), std::string::npos);
  EXPECT_NE(text.find("\nType: 27  num: 1\n"), std::string::npos);
  // Types without commands are listed too, with a count of 0.
  EXPECT_NE(text.find("\nType: 0  num: 0\n"), std::string::npos);
  EXPECT_EQ(panel.GetInfo()->GetLineCount(), 29);
}

// Adds a clock under the test's control to the debug fixture and a frame information panel that
// belongs to the test and not to the server.
class ClientFrameInfoTest : public GameServerDebugTest {
 protected:
  void SetUp() override {
    GameServerDebugTest::SetUp();
    XxxSetTickCountSource(&GSDebugTestTicks);
    g_dwGSDebugTicks = 50000;
    // Has to come after the base SetUp, which creates the services the panel works with.
    info.Ini();
  }
  void TearDown() override {
    XxxSetTickCountSource(nullptr);
    // The panel is a fixture member and outlives the monitor, so its line is deleted here, before
    // the base TearDown releases the monitor.
    if (info.GetLine() != 0) g_pDebugMonitor->DeleteLine(info.GetLine());
    GameServerDebugTest::TearDown();
  }
  ClientFrameInfo info;
};

TEST_F(ClientFrameInfoTest, LineFollowsTheScreenWidth) {
  struct SCase {
    LONG width;
    float x, y;
    LONG right, bottom;
  };
  // Top edge and size scale with width / 1024: at 800 the factor is 0.78125, so 40 gives 31.25,
  // 264 gives 206 and 560 gives 437, fractions dropped. The left edge does not follow that factor,
  // which would give 625 and not 576.25. The box uses the truncated corner: 576 + 206.
  const SCase cases[] = {{1024, 800.0f, 40.0f, 800 + 264, 40 + 560},
                         {800, 576.25f, 31.25f, 576 + 206, 31 + 437},
                         {1280, 1050.0f, 50.0f, 1050 + 330, 50 + 700}};
  for (const SCase& c : cases) {
    // More than the 100 ms limit between two runs, or Think would return with the line still in
    // its old place.
    g_dwGSDebugTicks += 1000;
    info.SetScreenWidth(c.width);
    info.Think();
    EXPECT_EQ(info.GetLineX(), c.x) << c.width;
    EXPECT_EQ(info.GetLineY(), c.y) << c.width;
    const CDebugMonitor::SLine* line = g_pDebugMonitor->GetLine(info.GetLine());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->right, c.right) << c.width;
    EXPECT_EQ(line->bottom, c.bottom) << c.width;
  }
}

TEST_F(ClientFrameInfoTest, RunWithinHundredMillisecondsChangesNothing) {
  info.SetSwitch(ClientFrameInfo::kRealTime, 1);
  // 61000 ms is 1 minute and 1 second, shown as "1: 1": seconds are padded to two places with a
  // blank, not with a zero.
  info.Clocks().realTime = 61000;
  info.Think();
  EXPECT_EQ(info.GetText(), "\nReal Time: 1: 1");
  const int line = info.GetLine();
  info.Clocks().realTime = 125000;
  info.SetScreenWidth(800);
  // One millisecond short of the limit, so neither the new time nor the new width may take effect;
  // the line stays at 800, its place for a width of 1024.
  g_dwGSDebugTicks += 99;
  info.Think();
  EXPECT_EQ(info.GetText(), "\nReal Time: 1: 1");
  EXPECT_EQ(info.GetLine(), line);
  EXPECT_EQ(g_pDebugMonitor->GetLine(line)->left, 800);
  // A skipped run does not move the time of the last one. If it did, calling Think often enough
  // would keep the panel from ever refreshing.
  EXPECT_EQ(info.GetLastRun(), 50000u);
  // Exactly 100 ms since the last run is enough. 125000 ms then shows as 2 minutes and 5 seconds.
  g_dwGSDebugTicks += 1;
  info.Think();
  EXPECT_EQ(info.GetText(), "\nReal Time: 2: 5");
  EXPECT_EQ(g_pDebugMonitor->GetLine(info.GetLine())->text, "\nReal Time: 2: 5");
}

TEST_F(ClientFrameInfoTest, SectionsStayOffUntilSwitchedOn) {
  info.Think();
  // With no section switched on, the text is empty and the line is hidden, though it exists.
  EXPECT_EQ(info.GetText(), "");
  EXPECT_FALSE(g_pDebugMonitor->GetLine(info.GetLine())->visible);
  // Amounts are rounded to whole numbers, not cut: 1234.4 shows as 1234 and 56.6 as 57.
  g_aPlayerRecords[2].afResources[0] = 1234.4f;
  g_aPlayerRecords[2].afResources[1] = 56.6f;
  g_aPlayerRecords[2].afQueuedResources[0] = 10.0f;
  info.SetSwitch(ClientFrameInfo::kResources, 1);
  info.SetSwitch(ClientFrameInfo::kTriggerAndGameTime, 1);
  // Times are cut to whole seconds: 59999 ms is 0:59, not 1:00.
  info.Clocks().triggerTime = 59999;
  info.Clocks().gameTime = 600000;
  // Needed for the second run, as the first Think has just used the current tick.
  g_dwGSDebugTicks += 100;
  info.Think();
  EXPECT_EQ(info.GetText(),
            "Trig Time: 0:59\nGame Time: 10: 0"
            "\n\nResource:  Gold Wood\nstore   :  1234   57\nqueued  :    10    0\nusing   :     0    0\n"
            "unit\\sec:   0.0  0.0");
}

TEST_F(ClientFrameInfoTest, EntityInformationOfAFixtureUnit) {
  SEntity* unit = w->Spawn(TT_SOLDIER, 10, 12);
  // The positions get different values, so each number in the text can be traced to its field: 21
  // 25 comes from here, 10 12 from the map position.
  unit->spPos.x = 21;
  unit->spPos.y = 25;
  unit->fpPos = {10.5f, 12.5f, 1.0f};
  // 10.75 and 12.25 are exact ties at one decimal, and the expected text rounds them to the even
  // digit: 10.8 and 12.2.
  unit->fpCenterPos = {10.75f, 12.25f, 0.5f};
  view.selection = unit->Id;
  view.hasSelection = true;
  // The panel takes its entity from the server component's stored selection, so a frame divisible
  // by three must run first.
  RunFrame(3);
  info.SetSwitch(ClientFrameInfo::kEntityInfo, 1);
  info.Think();
  char head[160];
  std::snprintf(head, sizeof head, "\nId %d  UId %d\n%d, 10 12 fp,%.1f %.1f reg,21 25\n", int(unit->Id.wId),
                int(unit->Id.uqId), int(unit->mpPos.eidMap.uqId), double(unit->mpPos.fp.x), double(unit->mpPos.fp.y));
  // An attacker without weapons: its experience, then no standard weapon
  // and an empty damage list.
  EXPECT_EQ(info.GetText(), std::string(head) +
                                "10.5 12.5 1.0 10.8 12.2 0.5 \n"
                                "(0,0) xp, 0 level, 0 Kill, 0NonStandardWeapon\n\nDamage");
  // Confirms that the 10 written out in the expected text is the unit's real cell.
  EXPECT_EQ(unit->mpPos.sp.x, 10);
  // A stale reference gives no text.
  std::string text;
  // A null entity is allowed and leaves the text as it was.
  AppendEntityInfoText(text, nullptr);
  EXPECT_EQ(text, "");
}

}  // namespace
