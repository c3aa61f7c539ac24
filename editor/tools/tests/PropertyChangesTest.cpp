// The property sheets' changes as undo actions, with scripted sheets: the
// map's properties and its resize, the players with the rescaled hit
// points and the trigger renames, the scenario's properties with "Use
// scenario settings", and the refusals that change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/PlayerSettingsCheck.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/PropertyChanges.h"
#include "editor/tools/tests/ToolSession.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// Runs the editor's property commands with callbacks in place of dialogs, then compares the map,
// players, units and undo list with what they were before. A command calls the installed sheet,
// the callback edits either the set it is handed or the live player table, and the ok field
// decides between OK and Cancel. The fixture installs the sheets before a command can run and
// takes them out first in teardown. It also puts back player 1 and the type maxima, which are
// shared tables.
class CScriptedSheets : public IPropertySheets {
 public:
  bool MapSheet(CEditorView*, MapPropertySet& set) override {
    ++mapSheets;
    // An empty callback leaves the set untouched, which is how a sheet closed without a change is
    // played.
    if (editMap) editMap(set);
    return ok;
  }
  bool MapSheetResize(CEditorView*, const MapPropertySet& set) override {
    // Notes the requested width and reports success but leaves the map's size alone, so a test can
    // still compare with the old width afterwards.
    resizedTo.push_back(set.width);
    return true;
  }
  bool PlayersSheet(CEditorView*) override {
    // This sheet is handed no set: the callback writes straight into the live players and types.
    // Edits therefore exist before OK or Cancel is known, and a cancelled or refused command has
    // to take them back.
    if (editPlayers) editPlayers();
    return ok;
  }
  bool ScenarioSheet(CEditorView*, ScenarioPropertySet& set, bool) override {
    if (editScenario) editScenario(set);
    return ok;
  }
  void SoundEditor(CEditorView*) override { ++soundEditors; }
  void RenameTriggerItem(const std::string& from, const std::string& to) override {
    renames.push_back(from + " > " + to);
  }
  void RenameTriggerReferences(const std::vector<std::string>& from, const std::vector<std::string>& to) override {
    // Writes down the number of names and the first pair, so both lists must hold at least one
    // entry.
    renames.push_back(std::to_string(from.size()) + " " + from[0] + " > " + to[0]);
  }

  bool ok = true;
  int mapSheets = 0, soundEditors = 0;
  std::vector<LONG> resizedTo;
  std::vector<std::string> renames;
  std::function<void(MapPropertySet&)> editMap;
  std::function<void()> editPlayers;
  std::function<void(ScenarioPropertySet&)> editScenario;
};

class PropertyChangesTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    SetPropertySheets(&sheets);
    map = view->GetMap();
    // The undo count before the test, against which the tests measure how many entries a command
    // added.
    entries = document->undoCount;
    CPlayer& player = CPlayer::s_aTable[1];
    name = player.GetName();
    colour = player.GetColorId();
    nation = player.GetNationId();
  }
  void TearDown() override {
    // The sheets are a member of this fixture, so the pointer to them is withdrawn before the
    // fixture goes away.
    SetPropertySheets(nullptr);
    CPlayer& player = CPlayer::s_aTable[1];
    player.SetName(name.c_str());
    player.SetColorId(colour);
    player.SetNationId(nation);
    for (auto& [type, hp] : savedHp) type->fP.MaxHp = hp;
    for (auto& [type, mana] : savedMana) type->fP.MaxMana = mana;
    ToolSessionTest::TearDown();
  }
  void Run(UINT command) { EditorCommandTargets().RunCommand(command); }
  std::string UndoName() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }
  // A unit of player 1 whose type has hp maximum hit points, at hit points.
  SEntity* PlaceUnit(float hp, float maximum) {
    SEntity* entity = nullptr;
    // Goes on to the next type when one cannot be created at the spot. Types tried in vain have
    // their maximum changed too, so each is saved before it is written. Call this once per test: a
    // second call would save the already changed maxima, and teardown, which restores in order,
    // would end on those.
    for (WORD i = 3; i <= g_wEntityTypeCount && entity == nullptr; ++i) {
      SEntityType* type = GetEditorPlayerEntityType(1, i);
      if (type == nullptr || type->cType != 1 || (type->dwFlags & kTypeFlagNotEdited) != 0) continue;
      savedHp.emplace_back(type, type->fP.MaxHp);
      savedMana.emplace_back(type, type->fP.MaxMana);
      // The game's own type as well: a restored player table starts from it.
      savedHp.emplace_back(&g_pEntityTypes[i], g_pEntityTypes[i].fP.MaxHp);
      unitType = type;
      type->fP.MaxHp = maximum;
      g_pEntityTypes[i].fP.MaxHp = maximum;
      entity = EditorCreateEntity(EditorMapGrid(map, true), i, 20.0f, 20.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
    }
    if (entity != nullptr) {
      // Written after creation, so the unit has these gauges whatever its type starts it with.
      entity->fMaxHp = maximum;
      entity->fHp = hp;
    }
    return entity;
  }

  CScriptedSheets sheets;
  CMap* map = nullptr;
  std::uint32_t entries = 0;
  std::string name;
  LONG colour = 0, nation = 0;
  std::vector<std::pair<SEntityType*, float>> savedHp, savedMana;
  SEntityType* unitType = nullptr;
};

TEST_F(PropertyChangesTest, TheActionsAreReachedOnlyThroughTheirCommands) {
  EXPECT_FALSE(MapPropertiesAction().IsAvailable(view));
  EXPECT_FALSE(PlayerPropertiesAction().IsAvailable(view));
  EXPECT_FALSE(ScenarioPropertiesAction().IsAvailable(view));
  Run(kSoundEditorCommand);
  EXPECT_EQ(sheets.soundEditors, 1);
  // OK without a change records nothing, on each sheet.
  Run(kMapPropertiesCommand);
  Run(kPlayerPropertiesCommand);
  Run(kScenarioPropertiesCommand);
  // Shows that the map's sheet really opened, so the unchanged undo count below does not come from
  // a command that did nothing.
  EXPECT_EQ(sheets.mapSheets, 1);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(PropertyChangesTest, OneMapEntryUndoesNameFlagsAreaAndPreviewAtOnceAndARefusedOneAppliesNothing) {
  const MapPropertySet before = MapPropertySet::FromMap(map);
  // The flags are toggled rather than set, so they differ from the map's whatever it starts with.
  // The area is given as x0, y0, x1, y1.
  sheets.editMap = [](MapPropertySet& set) {
    set.name = "Ridge";
    set.flags ^= 0x20;
    set.playableArea = SPlayableRect{3, 4, 40, 41};
    set.previewOptions ^= 0x1;
  };
  CMemoryControl* saved = g_pMemoryControl;
  auto refusing = std::make_unique<CRefusingMemoryControl>(saved);
  // The refusing control replaces the global one just for this command, so that the undo step
  // cannot get its memory. The saved control is back before anything is checked and before the
  // refusing one is destroyed.
  g_pMemoryControl = refusing.get();
  refusing->failing = true;
  Run(kMapPropertiesCommand);
  g_pMemoryControl = saved;
  EXPECT_FALSE(MapPropertiesDiffer(before, MapPropertySet::FromMap(map)));
  EXPECT_EQ(document->undoCount, entries);

  // The same callback runs again. As the refused run left the map alone, the toggles start from
  // the same values and the results can be compared with before.
  Run(kMapPropertiesCommand);
  EXPECT_STREQ(map->m_szName, "Ridge");
  EXPECT_EQ(map->m_PlayRect.x1, 40);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(UndoName(), "&Undo: Map properties editing");
  document->Undo();
  EXPECT_FALSE(MapPropertiesDiffer(before, MapPropertySet::FromMap(map)));
  document->Redo();
  EXPECT_STREQ(map->m_szName, "Ridge");
  EXPECT_EQ(map->m_dwFlags, before.flags ^ 0x20);
  EXPECT_EQ(map->m_PlayRect.y0, 4);
  EXPECT_EQ(map->m_dwPreviewRenderFlags, before.previewOptions ^ 0x1);
}

TEST_F(PropertyChangesTest, ANewSizeAsksAndClearsTheUndoListWithoutAnEntry) {
  sheets.editMap = [](MapPropertySet& set) { set.width += 16; };
  session.boxAnswers = {IDNO};
  Run(kMapPropertiesCommand);
  EXPECT_TRUE(sheets.resizedTo.empty());
  ASSERT_FALSE(session.boxes.empty());
  EXPECT_EQ(session.boxes.back().caption, "Resizing map");
  // An ordinary change first puts an entry on the undo list; without it, the emptying after the
  // resize would prove nothing.
  sheets.editMap = [](MapPropertySet& set) { set.name = "Small"; };
  Run(kMapPropertiesCommand);
  ASSERT_GT(document->undoCount, 0u);
  sheets.editMap = [](MapPropertySet& set) { set.width += 16; };
  session.boxAnswers = {IDYES};
  Run(kMapPropertiesCommand);
  EXPECT_EQ(sheets.resizedTo, (std::vector<LONG>{map->m_iWidth + 16}));
  EXPECT_EQ(document->undoCount, 0u);
}

TEST_F(PropertyChangesTest, LoweringTheMaximumRescalesHitPointsAndUndoGivesTheExactValuesNamesAndReferencesBack) {
  SEntity* unit = PlaceUnit(200.0f, 400.0f);
  ASSERT_NE(unit, nullptr);
  SEntityType* type = unitType;
  // The maximum falls from 400 to 300, so 200 hit points become 200 * 300 / 400 = 150. The name
  // changes in the same step, and one undo has to take back both.
  sheets.editPlayers = [&] {
    type->fP.MaxHp = 300.0f;
    CPlayer::s_aTable[1].SetName("Bram");
  };
  Run(kPlayerPropertiesCommand);
  EXPECT_EQ(unit->fHp, 150.0f);
  EXPECT_EQ(unit->fMaxHp, 300.0f);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(UndoName(), "&Undo: Player properties editing");
  // The trigger item is renamed first, by its path with the player's number at the end. The
  // references follow as a list of one, matched by a name with a leading angle bracket.
  const std::string item = "Players\\" + name + "-1 > Players\\Bram-1";
  EXPECT_EQ(sheets.renames, (std::vector<std::string>{item, "1 <" + name + " > <Bram"}));
  // Emptied so that the count after the undo covers the renames back alone.
  sheets.renames.clear();
  document->Undo();
  EXPECT_EQ(unit->fHp, 200.0f);
  EXPECT_EQ(unit->fMaxHp, 400.0f);
  EXPECT_EQ(type->fP.MaxHp, 400.0f);
  EXPECT_STREQ(CPlayer::s_aTable[1].GetName(), name.c_str());
  EXPECT_EQ(sheets.renames.size(), 2u);
  document->Redo();
  EXPECT_EQ(unit->fHp, 150.0f);
  EXPECT_STREQ(CPlayer::s_aTable[1].GetName(), "Bram");
}

// A unit below its type's maximum (a type that starts its units at half
// their hit points) keeps its gauges when the sheet changes no maximum.
TEST_F(PropertyChangesTest, AUnitBelowItsMaximumKeepsItsGaugesWhenNoMaximumChanges) {
  SEntity* unit = PlaceUnit(40.0f, 80.0f);
  ASSERT_NE(unit, nullptr);
  unit->fMaxMana = unitType->fP.MaxMana;
  // Three quarters may leave a fraction, which a needless rescale would round away: 37.5 of 50
  // would come back as 38.
  unit->fMana = unit->fMaxMana * 0.75f;
  const float mana = unit->fMana;
  sheets.editPlayers = [&] { CPlayer::s_aTable[1].SetName("Bram"); };
  Run(kPlayerPropertiesCommand);
  EXPECT_EQ(unit->fHp, 40.0f);
  EXPECT_EQ(unit->fMaxHp, 80.0f);
  EXPECT_EQ(unit->fMana, mana);
  EXPECT_STREQ(CPlayer::s_aTable[1].GetName(), "Bram");
}

TEST_F(PropertyChangesTest, ACancelledSheetPutsColourRaceAndNameBackAndLeavesNoStep) {
  sheets.ok = false;
  sheets.editPlayers = [&] {
    CPlayer& player = CPlayer::s_aTable[1];
    player.SetName("Bram");
    // Picks a value other than the present one in either case, so the sheet makes a real change
    // that has to be put back.
    player.SetColorId(colour == 3 ? 4 : 3);
    player.SetNationId(nation == 1 ? 2 : 1);
  };
  Run(kPlayerPropertiesCommand);
  const CPlayer& player = CPlayer::s_aTable[1];
  EXPECT_STREQ(player.GetName(), name.c_str());
  EXPECT_EQ(player.GetColorId(), colour);
  EXPECT_EQ(player.GetNationId(), nation);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(PropertyChangesTest, AHandMadePlayerBlockSwapsTheGaugesOfItsRecords) {
  SEntity* unit = PlaceUnit(50.0f, 400.0f);
  ASSERT_NE(unit, nullptr);
  unit->fMaxMana = unitType->fP.MaxMana = 100.0f;
  unit->fMana = 10.0f;
  // No stream copies, two records: the unit to 120 / 999 (clamped to 100),
  // then a unique number that no entity has.
  std::vector<BYTE> block(PlayerUndoBlockSize(2), 0);
  const std::uint32_t count = 2;
  std::memcpy(block.data() + offsetof(SPlayerUndoHeader, count), &count, 4);
  const DWORD id = unit->Id.uqId;
  // Each record takes 12 bytes: the unique number, lowest byte first, then the hit points and the
  // second gauge. The number comes from the placed unit, so that the first record finds it.
  const BYTE records[24] = {BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24), 0x00, 0x00, 0xF0, 0x42,
                            0x00, 0xC0, 0x79, 0x44, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
  std::memcpy(block.data() + sizeof(SPlayerUndoHeader), records, sizeof records);
  // Applying swaps: the unit takes the record's gauges and the record keeps the unit's former
  // ones, so the same block can serve the opposite direction next. The checks below look at both
  // sides.
  EXPECT_TRUE(PlayerPropertiesAction().ApplyUndoData(view, block.data(), 0, kUndoBlock));
  EXPECT_EQ(unit->fHp, 120.0f);
  EXPECT_EQ(unit->fMana, 100.0f);
  const SGaugeRecord* first = reinterpret_cast<SPlayerUndoHeader*>(block.data())->Records();
  EXPECT_EQ(first[0].hitPoints, 50.0f);
  EXPECT_EQ(first[0].secondGauge, 10.0f);
  EXPECT_EQ(first[1].hitPoints, 1.0f);  // not found: left as it was
  EXPECT_EQ(RescaleGauge(200.0f, 400.0f, 300.0f), 150.0f);
  EXPECT_EQ(RescaleGauge(1.0f, 3.0f, 2.0f), 1.0f);   // 0.67 + 0.5
  EXPECT_EQ(RescaleGauge(7.0f, 0.0f, 5.0f), 5.0f);   // no old maximum: clamped
}

TEST_F(PropertyChangesTest, UseScenarioSettingsIsOneActionOfTwoBlocksThatOneUndoRestores) {
  ASSERT_EQ(document->m_ucUseScenarioSettings, 0);
  const CXxxString author = document->m_strAuthor;
  // The author is changed in an entry of its own, so the first undo below can show that it takes
  // back the switch and leaves the author alone.
  sheets.editScenario = [](ScenarioPropertySet& set) { set.author = "Ilse"; };
  Run(kScenarioPropertiesCommand);
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), "Ilse");
  EXPECT_EQ(UndoName(), "&Undo: Scenario properties editing");
  // As the check before saving switches it.
  IPlayerCheckActions().UseScenarioSettings(*document);
  EXPECT_EQ(document->m_ucUseScenarioSettings, 1);
  EXPECT_EQ(document->undoCount, entries + 2);
  ASSERT_NE(document->undoPosition, nullptr);
  // Both blocks belong to one action, which is why a single undo is enough to clear the setting.
  EXPECT_EQ(document->undoPosition->blockCount, 2);
  document->Undo();
  EXPECT_EQ(document->m_ucUseScenarioSettings, 0);
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), "Ilse");
  document->Undo();
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), static_cast<const char*>(author));
  document->Redo();
  document->Redo();
  EXPECT_EQ(document->m_ucUseScenarioSettings, 1);
}

TEST_F(PropertyChangesTest, WhenTheUndoListRefusesThePlayerAndScenarioSheetsChangeNothing) {
  SEntity* unit = PlaceUnit(200.0f, 400.0f);
  ASSERT_NE(unit, nullptr);
  SEntityType* type = unitType;
  // The undo list refuses from the moment each sheet is closed.
  CRefusingMemoryScope scope;
  CRefusingMemoryControl& refusing = scope.Control();
  sheets.editPlayers = [&] {
    CPlayer& player = CPlayer::s_aTable[1];
    player.SetName("Bram");
    player.SetColorId(colour == 3 ? 4 : 3);
    type->fP.MaxHp = 300.0f;
    // Refusal begins inside the callback, so the work done before the sheet opens still gets its
    // memory and what fails is the step after OK.
    refusing.failing = true;
  };
  const CXxxString author = document->m_strAuthor;
  sheets.editScenario = [&](ScenarioPropertySet& set) {
    set.author = "Ilse";
    refusing.failing = true;
  };
  Run(kPlayerPropertiesCommand);
  refusing.failing = false;
  const CPlayer& player = CPlayer::s_aTable[1];
  EXPECT_STREQ(player.GetName(), name.c_str());
  EXPECT_EQ(player.GetColorId(), colour);
  // With the new maximum of 300 a rescale would have left 150 here.
  EXPECT_EQ(unit->fHp, 200.0f);
  EXPECT_EQ(unit->fMaxHp, 400.0f);
  EXPECT_TRUE(sheets.renames.empty());
  Run(kScenarioPropertiesCommand);
  refusing.failing = false;
  EXPECT_STREQ(static_cast<const char*>(document->m_strAuthor), static_cast<const char*>(author));
  // No sheet is involved in this switch, so the refusal is turned on directly before the call.
  refusing.failing = true;
  IPlayerCheckActions().UseScenarioSettings(*document);
  refusing.failing = false;
  EXPECT_EQ(document->m_ucUseScenarioSettings, 0);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FALSE(document->IsRecordingUndo());
}

}  // namespace
