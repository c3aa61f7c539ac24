// The players' check before a save on an editor world of the test's own:
// the report dialog answered by a pump hook, the scenario-mode question by
// the message-box answerer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/PlayerSettingsCheck.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

namespace {

// What a shown report held, and the button the user pressed.
struct SShownReport {
  // The window title. It tells the two kinds of report apart: invalid settings or missing start
  // locations.
  std::string caption;
  std::string text;
  std::string button;
  // Read from the live dialog, because a disabled second button still has its label.
  bool buttonEnabled = false;
};
// The pump hook and the box answerer are plain functions, so what they see and reply lives at file
// scope. SetUp empties all four lists, and answers are used up front first.
std::vector<SShownReport> g_Reports;
std::vector<int> g_ReportAnswers;
std::vector<std::string> g_Boxes;
std::vector<int> g_BoxAnswers;

// Runs from the message pump while the check waits in its modal dialog. It does nothing until a
// dialog is up, then copies its texts and presses a button, so Check() can return without a user.
void AnswerReport(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr) return;
  SShownReport report;
  char text[2048] = "";
  GetWindowTextA(dialog, text, sizeof text);
  report.caption = text;
  GetDlgItemTextA(dialog, kPlayerReportText, text, sizeof text);
  report.text = text;
  GetDlgItemTextA(dialog, kPlayerReportSecondButton, text, sizeof text);
  report.button = text;
  report.buttonEnabled = IsWindowEnabled(GetDlgItem(dialog, kPlayerReportSecondButton)) != FALSE;
  g_Reports.push_back(report);
  // With no scripted answer the report is simply acknowledged, so a test that leaves the list
  // empty exercises the OK path.
  int answer = IDOK;
  if (!g_ReportAnswers.empty()) {
    answer = g_ReportAnswers.front();
    g_ReportAnswers.erase(g_ReportAnswers.begin());
  }
  // The click goes to the dialog as a command and not through the button, so it arrives even when
  // that button is disabled. The "nothing counted" case below relies on this: the press must not
  // create a location.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

// Stands in for the user at a message box. An unscripted question gets No, so an unexpected one
// declines the switch and still leaves its text in g_Boxes.
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.emplace_back(text != nullptr ? text : "");
  int answer = IDNO;
  if (!g_BoxAnswers.empty()) {
    answer = g_BoxAnswers.front();
    g_BoxAnswers.erase(g_BoxAnswers.begin());
  }
  return answer;
}

// Counts the follow-up actions of the check. The property sheet is only counted and never opened,
// while the switch to scenario settings is also passed on to the base, so the document really
// changes.
class CRecordingActions : public IPlayerCheckActions {
 public:
  void EditPlayerProperties(CEditorDocument&) override { ++propertySheets; }
  void UseScenarioSettings(CEditorDocument& document) override {
    ++switches;
    IPlayerCheckActions::UseScenarioSettings(document);
  }
  int propertySheets = 0;
  int switches = 0;
};

CellPos CheckCell(int x, int y) {
  CellPos c;
  c.x = static_cast<SHORT>(x);
  c.y = static_cast<SHORT>(y);
  return c;
}

// Types: 1 a main base, 2 a start building, 3 a plain building, 4 a unit,
// 5 a piece that is placed but not counted (0x40000), 6 one that is not
// placed (0x4000).
constexpr WORD kMainBase = 1;
// These values are indexes into m_Types, so they must keep step with the id and kind tables in the
// fixture's constructor.
constexpr WORD kStartBuilding = 2;
constexpr WORD kBuilding = 3;
constexpr WORD kUnit = 4;
constexpr WORD kUncounted = 5;
constexpr WORD kUnplaced = 6;
// Given to the test's grid and to the start locations set by hand; a generated location must carry
// the same id.
constexpr DWORD kCheckMapId = 77;

// Builds a small world with six entity types and every checked slot set to None, so a test
// describes only the slots it cares about.
class PlayerSettingsCheckTest : public ::testing::Test {
 protected:
  PlayerSettingsCheckTest() : m_Types(7) {
    // Entry 0 is a filler, which lets the type constants index directly. The first three types
    // share kind 2, so only their unique ids tell main base, start building and plain building
    // apart.
    const DWORD ids[7] = {0, kMainBaseTypeIndex, 50, 7301, 7302, 7303, 7304};
    const BYTE kinds[7] = {0, 2, 2, 2, 1, 3, 3};
    for (WORD i = 1; i <= 6; ++i) {
      m_Types[i].etiIndex.dwUniqueId = ids[i];
      m_Types[i].cType = kinds[i];
    }
    m_Types[kUncounted].dwFlags = kCountedEntityExcludedFlag;
    m_Types[kUnplaced].dwFlags = kPlacedEntityExcludedFlag;
    // The count is 6 although the vector holds 7, because index 0 is not a type.
    SetGlobalEntityTypes(m_Types.data(), 6);
  }
  // The world goes first, then the tables and the hash made from the types, and the type table
  // last. All of this happens before m_Types itself is destroyed.
  ~PlayerSettingsCheckTest() override {
    m_Holder.Release();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  void SetUp() override {
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    ASSERT_EQ(m_Holder.Create(false), 0);
    SEntity* dimension = World().CreateMapDimension(64, 64);
    ASSERT_NE(dimension, nullptr);
    m_pGrid = World().GetDimensionGrid(dimension);
    m_pGrid->SetMap(nullptr, kCheckMapId);
    for (int i = 0; i < kPlayerCheckSlots; ++i) {
      SPlayerSetup& setup = CPlayer::Get(i)->ScenarioDefinition();
      // The setups belong to the global player table and outlive the fixture, so each is copied
      // before it is changed and put back in TearDown.
      m_SavedSetups[i] = setup;
      setup.dwType = kPlayerTypeNoneKind;
      // Names count from 1 and slots from 0: slot 3 appears in a report as 'Player 4'.
      std::snprintf(setup.szName, sizeof setup.szName, "Player %d", i + 1);
    }
    // Scenario settings are on by default; tests of the stricter mode, with one main base and
    // nothing else, set this to 0.
    m_Document.m_ucUseScenarioSettings = 1;
    g_Reports.clear();
    g_ReportAnswers.clear();
    g_Boxes.clear();
    g_BoxAnswers.clear();
    XxxSetPumpHook(AnswerReport, nullptr);
    XxxSetMessageBoxAnswerer(AnswerBox, nullptr);
    SetPlayerCheckActions(&m_Actions);
  }
  void TearDown() override {
    // m_Actions is a member of the fixture, so it is unregistered before the fixture goes away.
    SetPlayerCheckActions(nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetPumpHook(nullptr, nullptr);
    for (int i = 0; i < kPlayerCheckSlots; ++i) CPlayer::Get(i)->ScenarioDefinition() = m_SavedSetups[i];
    WXShutdown();
  }
  CEditorWorld& World() { return *m_Holder.GetWorld(); }
  SEntity* Place(WORD type, int x, int y, BYTE owner) {
    return World().CreateEntityAt(m_pGrid, CheckCell(x, y), type, owner, nullptr, 0.0f, 0.0f);
  }
  // A playable slot with its main base and its start location.
  void Playable(int slot, int x) {
    CPlayer::Get(slot)->ScenarioDefinition().dwType = kEditorUserKindA;
    // A failed assertion here leaves only this helper, before the start location is set; the
    // calling test goes on.
    ASSERT_NE(Place(kMainBase, x, 10, static_cast<BYTE>(slot)), nullptr);
    m_Document.m_aStartLocations[slot] = {x, 10, kCheckMapId};
  }
  bool Check() { return CheckPlayerSettings(nullptr, m_Document); }

  std::vector<SEntityType> m_Types;
  CEditorWorldHolder m_Holder;
  DimensionGrid* m_pGrid = nullptr;
  CEditorDocument m_Document;
  CRecordingActions m_Actions;
  SPlayerSetup m_SavedSetups[kPlayerCheckSlots];
};

// Uses the stricter mode, so passing shows that one main base and a start location satisfy both
// sets of rules. A passing check must also leave the document unmodified.
TEST_F(PlayerSettingsCheckTest, PlayableSlotsWithOneMainBaseAndAStartLocationPassWithoutADialog) {
  m_Document.m_ucUseScenarioSettings = 0;
  Playable(0, 10);
  Playable(5, 30);
  EXPECT_TRUE(Check());
  EXPECT_TRUE(g_Reports.empty());
  EXPECT_TRUE(g_Boxes.empty());
  EXPECT_FALSE(m_Document.IsModified());
}

// Slot 0 is in order and must not appear in the text. Acknowledging the report does not let the
// save through and opens no player properties.
TEST_F(PlayerSettingsCheckTest, ANoneSlotWithOnlyAStartLocationIsReportedAndOkStillFails) {
  Playable(0, 10);
  m_Document.m_aStartLocations[3] = {20, 20, kCheckMapId};
  EXPECT_FALSE(Check());
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].caption, "Invalid player settings");
  EXPECT_EQ(g_Reports[0].button, "Change now");
  EXPECT_TRUE(g_Reports[0].buttonEnabled);
  EXPECT_EQ(g_Reports[0].text,
            "'Player 4' has start location, but its type is set to None. (Has no units or buildings: possibly a "
            "useless start location.)");
  EXPECT_EQ(m_Actions.propertySheets, 0);
}

// Slots 2 and 3 are wrong in different ways, so the report has two lines in slot order. Even after
// the properties were opened the check fails, so the save does not go on in the same call.
TEST_F(PlayerSettingsCheckTest, ANoneSlotOwningEntitiesIsReportedAndChangeNowOpensThePlayers) {
  Playable(0, 10);
  ASSERT_NE(Place(kUnit, 40, 40, 2), nullptr);
  m_Document.m_aStartLocations[3] = {20, 20, kCheckMapId};
  g_ReportAnswers = {kPlayerReportSecondButton};
  EXPECT_FALSE(Check());
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].text,
            "'Player 3' has units or buildings, but its type is set to None.\r\n'Player 4' has start location, but "
            "its type is set to None. (Has no units or buildings: possibly a useless start location.)");
  EXPECT_EQ(m_Actions.propertySheets, 1);
}

// Slot 1 owns nothing a location could be taken from, so the second button is shown but disabled.
TEST_F(PlayerSettingsCheckTest, ASlotWithoutStartLocationOrEntitiesCannotBeGenerated) {
  Playable(0, 10);
  CPlayer::Get(1)->ScenarioDefinition().dwType = kEditorUserKindB;
  EXPECT_FALSE(Check());
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].caption, "The following players have no start locations");
  EXPECT_EQ(g_Reports[0].button, "Generate");
  EXPECT_FALSE(g_Reports[0].buttonEnabled);
  EXPECT_EQ(g_Reports[0].text,
            "'Player 2' has no start location!\r\n\r\nCan't generate start locations for the player(s) listed "
            "above.\r\nYou should place manually, or remove the player(s) in player properties.");
}

TEST_F(PlayerSettingsCheckTest, GenerateTakesAStartBuildingFirstThenABuildingThenAnyEntity) {
  struct SCase {
    const char* name;
    std::vector<WORD> types;  // placed at x = 20, 22, 24, ... in this order
    // The column expected for the new location, or -1 when none can be made.
    LONG x;
  };
  // The column follows from the place in the list, 20 + 2 * i. In the first case the start
  // building is third, so 24 wins over the building at 20. In the second the earlier of two
  // buildings wins, at 22. In the third the uncounted piece at 20 is passed over for the unit at
  // 22.
  const SCase cases[] = {
      {"start building after a building", {kBuilding, kUnit, kStartBuilding}, 24},
      {"building after a unit", {kUnit, kBuilding, kBuilding}, 22},
      {"a unit only", {kUncounted, kUnit}, 22},
      {"nothing counted", {kUncounted, kUnplaced}, -1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one world and document, so locations and entities of the previous case are
    // cleared first. A default location has iX -1, which the last case expects to find unchanged.
    for (int i = 0; i < kPlayerCheckSlots; ++i) m_Document.m_aStartLocations[i] = SStartLocation{};
    CEditorSlotIterator clear(nullptr);
    // Entities are gathered first and removed afterwards, so the walk never runs over slots that
    // are being emptied.
    std::vector<SEntity*> old;
    while (SEntity* e = clear.Next())
      if (e->Id.kind >= 1 && e->Id.kind <= 4) old.push_back(e);
    for (SEntity* e : old) World().RemoveEntity(e);
    Playable(0, 10);
    CPlayer::Get(1)->ScenarioDefinition().dwType = kEditorUserKindA;
    for (std::size_t i = 0; i < c.types.size(); ++i)
      ASSERT_NE(Place(c.types[i], 20 + 2 * static_cast<int>(i), 30, 1), nullptr);
    g_Reports.clear();
    g_ReportAnswers = {kPlayerReportSecondButton};
    // The check fails even when it has just generated a location; the new position takes effect
    // for a later save.
    EXPECT_FALSE(Check());
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].buttonEnabled, c.x != -1);
    if (c.x == -1) {
      EXPECT_EQ(m_Document.m_aStartLocations[1].iX, -1);
      continue;
    }
    EXPECT_EQ(m_Document.m_aStartLocations[1].iX, c.x);
    EXPECT_EQ(m_Document.m_aStartLocations[1].iY, 30);
    EXPECT_EQ(m_Document.m_aStartLocations[1].dwMapId, kCheckMapId);
    EXPECT_TRUE(m_Document.IsModified());
    // The slot that had one keeps it.
    EXPECT_EQ(m_Document.m_aStartLocations[0].iX, 10);
  }
}

TEST_F(PlayerSettingsCheckTest, WithoutScenarioSettingsASlotWithTwoEntitiesAsksAndYesSwitches) {
  struct SCase {
    int answer;
    bool result;
    BYTE settings;
  };
  for (const SCase& c : {SCase{IDYES, true, 1}, SCase{IDNO, false, 0}}) {
    SCOPED_TRACE(c.answer);
    m_Document.m_ucUseScenarioSettings = 0;
    g_Boxes.clear();
    // Entities are placed in the first round only. Its Yes raises the switch count to 1, so the
    // second round finds them still standing and asks about the same world.
    if (m_Actions.switches == 0) {
      Playable(0, 10);
      ASSERT_NE(Place(kUnit, 12, 12, 0), nullptr);
      // A second playable slot that is also wrong: asked once only.
      Playable(4, 40);
      ASSERT_NE(Place(kUnit, 42, 42, 4), nullptr);
    }
    g_BoxAnswers = {c.answer};
    EXPECT_EQ(Check(), c.result);
    EXPECT_TRUE(g_Reports.empty());
    // Slots 0 and 4 both break the rule, yet one question covers them.
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0],
              "In non use scenario mode each playable players must have one nation main base entity and nothing "
              "else.\nChange scenario to use scenario settings?");
    EXPECT_EQ(m_Document.m_ucUseScenarioSettings, c.settings);
  }
}

// The passive slot is playable with a unit but no start location, and the hostile one is None with
// a unit and a location. Either would be reported for an ordinary slot.
TEST_F(PlayerSettingsCheckTest, TheNeutralSlotsAreNeverListed) {
  m_Document.m_ucUseScenarioSettings = 0;
  Playable(0, 10);
  for (int slot : {kNeutralPassiveSlot, kNeutralHostileSlot})
    CPlayer::Get(slot)->ScenarioDefinition().dwType = kEditorUserKindA;
  ASSERT_NE(Place(kUnit, 30, 30, kNeutralPassiveSlot), nullptr);
  CPlayer::Get(kNeutralHostileSlot)->ScenarioDefinition().dwType = kPlayerTypeNoneKind;
  ASSERT_NE(Place(kUnit, 32, 30, kNeutralHostileSlot), nullptr);
  m_Document.m_aStartLocations[kNeutralHostileSlot] = {5, 5, kCheckMapId};
  EXPECT_TRUE(Check());
  EXPECT_TRUE(g_Reports.empty());
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(PlayerSettingsCheckTest, TheWalksPassOverUnplacedUncountedAndHiddenEntities) {
  ASSERT_NE(Place(kUnit, 10, 10, 0), nullptr);
  ASSERT_NE(Place(kBuilding, 14, 10, 0), nullptr);
  ASSERT_NE(Place(kUncounted, 18, 10, 0), nullptr);
  ASSERT_NE(Place(kUnplaced, 22, 10, 0), nullptr);
  // Each call starts a new iterator, so every count covers the whole world.
  auto count = [](bool counted, bool skipHidden) {
    SEntitySlotIterator walk(nullptr);
    int n = 0;
    while ((counted ? NextCountedEntity(walk, skipHidden) : NextPlacedEntity(walk, skipHidden)) != nullptr) ++n;
    return n;
  };
  // Four entities stand in the world. The placed walk drops only the unplaced one, giving 3; the
  // counted walk also drops the uncounted one, giving 2.
  EXPECT_EQ(count(false, false), 3);
  EXPECT_EQ(count(true, false), 2);
  const EntityDrawMode saved = g_DrawModeBuildings;
  // With buildings hidden, each walk that skips hidden entities loses one: 3 becomes 2 and 2
  // becomes 1. A walk that does not skip them ignores the draw mode and still finds 2.
  g_DrawModeBuildings = kDrawNone;
  EXPECT_EQ(count(false, true), 2);
  EXPECT_EQ(count(true, true), 1);
  EXPECT_EQ(count(true, false), 2);
  // The draw mode is global. The expectations above do not end the test on failure, so this line
  // is reached.
  g_DrawModeBuildings = saved;
}

}  // namespace
