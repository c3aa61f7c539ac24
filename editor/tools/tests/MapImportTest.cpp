// The map import in a headless editor, from scenario files the scenario
// writer made: the location clash check, replacing and adding a map,
// merging locations, lights and triggers into a smaller map, the question
// before the undo list goes, and files that cannot be loaded.
#include "editor/tools/MapImport.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EntityRecords.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace fs = std::filesystem;

namespace {

// Runs the import command without any window: the dialog, the error report, the trigger hand-over
// and the message boxes are replaced by functions that answer from globals or record into them. A
// test writes a scenario file, fills g_Chosen through Choose, runs ImportMapCommand, then compares
// the document, the view and the records. The globals outlive a test, so SetUp installs the
// replacements and TearDown removes them and clears the records. A derived fixture adds units and
// a trigger text that refers to them, to follow how entity numbers change on import.
struct SReport {
  std::string title;
  std::string text;
};
// Stays empty when an import finds nothing to complain about, which several tests use as their
// sign of success.
std::vector<SReport> g_Reports;
void RecordReport(const char* title, const char* text, HWND) { g_Reports.push_back({title, text}); }

struct STriggerImport {
  std::string text;
  bool overwrite;
};
// One entry per hand-over, so an empty list means the import left the triggers alone.
std::vector<STriggerImport> g_TriggerImports;
void RecordTriggers(const char* text, bool overwrite) { g_TriggerImports.push_back({text, overwrite}); }

SMapImportSettings g_Chosen;
bool g_bDialogOk = true;
// Takes the dialog's place: fills in the prepared choices and returns at once. The settings are
// written whatever the return value is.
bool ScriptedDialog(CEditorView*, SMapImportSettings& settings) {
  settings = g_Chosen;
  return g_bDialogOk;
}
int g_iAnswer = IDYES;
std::vector<std::string> g_Questions;
// Gives the same answer to every box. Tests in which two questions need different answers install
// AnswerNoTriggersBox instead.
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR caption, UINT) {
  g_Questions.push_back(std::string(caption) + ": " + text);
  return g_iAnswer;
}

// The map id is the one used by the scenario the location is put in: 0 or 1 in a source file, the
// document's own ids otherwise. A name too long for the field is cut, still terminated.
SMapLocation Location(const char* name, LONG x, LONG y, DWORD mapId) {
  SMapLocation location;
  location.iX = x;
  location.iY = y;
  location.ucRange = 2;
  location.dwMapId = mapId;
  std::snprintf(location.szName, sizeof(location.szName), "%s", name);
  return location;
}

// Lights run along negative z where cells count upward in y: (10, 2, -10) lies over cell 10,10 at
// height 2.
MapLight Light(float x, float y, float z) {
  MapLight light;
  light.afPos[0] = x;
  light.afPos[1] = y;
  light.afPos[2] = z;
  light.fMinRadius = 0.5f;
  light.fMaxRadius = 2.0f;
  light.dwDiffuse = 0xFF336699u;
  light.dwSpecular = 0xFF112233u;
  // Comes last because it works from the fields set above.
  light.ComputeDerived();
  return light;
}

class MapImportTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetMapImportSettings();
    SetMapImportDialog(&ScriptedDialog);
    SetMapImportReport(&RecordReport);
    // While this is installed the trigger text ends in g_TriggerImports and does not reach the
    // trigger editor.
    SetMapImportTriggers(&RecordTriggers);
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
    folder = fs::temp_directory_path() / ("vorna-map-import-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "Source.scn").string();
    document->GetMap(0)->SetName("Home");
  }
  void TearDown() override {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    SetMapImportDialog(nullptr);
    SetMapImportReport(nullptr);
    SetMapImportTriggers(nullptr);
    ResetMapImportSettings();
    g_Reports.clear();
    g_TriggerImports.clear();
    g_Questions.clear();
    // Back to defaults, so a test that forgets Choose does not import with the previous test's
    // path and options.
    g_Chosen = SMapImportSettings();
    g_bDialogOk = true;
    g_iAnswer = IDYES;
    fs::remove_all(folder);
    ToolSessionTest::TearDown();
  }
  // A scenario of two maps (ids 0 and 1), the second 96 by 80 with the
  // locations and lights given, and a trigger text, saved by the writer.
  void WriteSource(const std::vector<SMapLocation>& locations, const std::vector<MapLight>& lights,
                   const std::vector<BYTE>& entities = {}, const char* triggers = "// imported triggers\n") {
    CScenario scenario(false);
    // Width and height differ on the second map, so swapping them would show, and both exceed the
    // 64 by 64 of the open map, which the merge test relies on.
    const LONG sizes[2][2] = {{16, 16}, {96, 80}};
    const char* names[] = {"First", "Wide"};
    for (int i = 0; i < 2; ++i) {
      auto* map = new CEditorMap(sizes[i][0], sizes[i][1], &scenario);
      map->SetName(names[i]);
      // Locations and entity records name their map by this id, so it has to match the 0 and 1
      // that the tests put into them.
      map->m_dwMapId = static_cast<DWORD>(i);
      scenario.AppendMap(map);
    }
    scenario.m_Locations = locations;
    // The lights belong to the map itself, unlike the locations, which the scenario holds for all
    // its maps. This can only work once both maps are appended.
    if (std::vector<MapLight>* into = MapLightsOf(scenario.GetMap(1))) *into = lights;
    scenario.SetTriggerScript(triggers);
    // Already serialized by WriteEntityList; the default is an empty list, meaning no placed
    // entities.
    scenario.m_PlacedEntities = entities;
    ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  }
  // The source is fixed to index 1, the "Wide" map. The target is a map index in the document, or
  // -1 for a new map. All other fields return to their defaults, so a test that needs the
  // overwrite option sets it after this call.
  void Choose(bool map, bool locations, bool lights, bool triggers, int target) {
    g_Chosen = SMapImportSettings();
    g_Chosen.path = path;
    g_Chosen.map = map;
    g_Chosen.locations = locations;
    g_Chosen.lights = lights;
    g_Chosen.triggers = triggers;
    g_Chosen.source = 1;
    g_Chosen.target = target;
  }
  std::vector<std::string> LocationNames() const {
    std::vector<std::string> names;
    for (const SMapLocation& location : document->m_Locations) names.push_back(location.szName);
    return names;
  }

  fs::path folder;
  std::string path;
};

TEST_F(MapImportTest, AClashListsEachClashingNameOnceAndImportsNothing) {
  // "A" and "b" on the source map (and "a" once more), "a" on another map
  // here; the "A" of the source file's other map is not imported.
  WriteSource({Location("A", 3, 3, 1), Location("b", 4, 4, 1), Location("a", 5, 5, 1), Location("A", 9, 9, 0)}, {});
  auto* second = new CEditorMap(32, 32, document);
  second->SetName("Second");
  // An id unlike the map's index, so mixing up the two would make the clash go unnoticed.
  second->m_dwMapId = 5;
  document->AppendMap(second);
  // The view keeps its own record of each map beside the document's list, so a map added by hand
  // has to be entered in both.
  view->AddMapRecord(-1, second);
  document->m_Locations.push_back(Location("a", 1, 1, 5));
  document->m_Locations.push_back(Location("b2", 1, 1, 0));
  const int maps = document->GetMapCount();
  Choose(true, true, true, true, 0);
  const std::uint32_t entries = document->undoCount;
  ImportMapCommand(view);
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].title, "Can't import map");
  EXPECT_EQ(g_Reports[0].text, "Error: Maplocation 'A' already exist. Rename it!");
  // The refusal comes before any change: map count, locations, triggers and the name of map 0 are
  // all as before.
  EXPECT_EQ(document->GetMapCount(), maps);
  EXPECT_EQ((std::vector<std::string>{"a", "b2"}), LocationNames());
  EXPECT_TRUE(g_TriggerImports.empty());
  EXPECT_STREQ(document->GetMap(0)->m_szName, "Home");
  // The question came first and was answered Yes.
  ASSERT_EQ(g_Questions.size(), 1u);
  EXPECT_EQ(g_Questions[0].rfind("Importing map: This is not undoable", 0), 0u);
  EXPECT_EQ(document->undoCount, 0u);
}

TEST_F(MapImportTest, ReplacingAMapTakesItsPlaceAndDropsItsLocationsCamerasAndStartSlots) {
  WriteSource({Location("Harbour", 3, 3, 1), Location("Gate", 50, 60, 1)}, {Light(10.0f, 2.0f, -10.0f)});
  CMap* home = document->GetMap(0);
  const DWORD homeId = home->m_dwMapId;
  // Same-named locations on the replaced map are no clash.
  document->m_Locations.push_back(Location("harbour", 2, 2, homeId));
  SScenarioCamera camera;
  camera.strName = "Overview";
  camera.dwMapId = homeId;
  document->m_Cameras.push_back(camera);
  // A start slot names its map by id, so it would point at a map that is gone if it were not
  // cleared with it.
  document->m_aStartLocations[2].iX = 5;
  document->m_aStartLocations[2].iY = 6;
  document->m_aStartLocations[2].dwMapId = homeId;
  Choose(true, true, true, false, 0);
  ImportMapCommand(view);
  EXPECT_TRUE(g_Reports.empty());
  ASSERT_EQ(document->GetMapCount(), 1);
  CMap* imported = document->GetMap(0);
  EXPECT_STREQ(imported->m_szName, "Wide");
  EXPECT_EQ(imported->m_iWidth, 96);
  // The replaced map was the first in the chain, so the chain's head has to move to the new one as
  // well as the indexed entry.
  EXPECT_EQ(document->GetFirstMap(), imported);
  EXPECT_EQ(view->GetMap(), imported);
  // The map was loaded by a temporary scenario, and its owner pointer must now lead to the
  // document. The cast selects the base that the pointer refers to.
  EXPECT_EQ(imported->m_pScenario, static_cast<SMapChainOwner*>(document));
  EXPECT_NE(EditorMapGrid(imported, false), nullptr);
  EXPECT_EQ((std::vector<std::string>{"Harbour", "Gate"}), LocationNames());
  // The file says map 1; the ids are rewritten to the one the map received here.
  for (const SMapLocation& location : document->m_Locations) EXPECT_EQ(location.dwMapId, imported->m_dwMapId);
  EXPECT_TRUE(document->m_Cameras.empty());
  // A cleared slot reads -1, as 0 would be a valid cell.
  EXPECT_EQ(document->m_aStartLocations[2].iX, -1);
  ASSERT_EQ(MapLightsOf(imported)->size(), 1u);
  EXPECT_FLOAT_EQ((*MapLightsOf(imported))[0].afPos[0], 10.0f);
  // Without "Import triggers" the triggers are not touched.
  EXPECT_TRUE(g_TriggerImports.empty());
}

TEST_F(MapImportTest, ANewMapIsAppendedWithANewIdAndWithoutLightsUnlessAsked) {
  WriteSource({Location("Harbour", 3, 3, 1)}, {Light(10.0f, 2.0f, -10.0f)});
  const DWORD homeId = document->GetMap(0)->m_dwMapId;
  Choose(true, true, false, true, -1);
  // After Choose, which would reset it.
  g_Chosen.overwrite = true;
  ImportMapCommand(view);
  ASSERT_EQ(document->GetMapCount(), 2);
  CMap* imported = document->GetMap(1);
  EXPECT_STREQ(imported->m_szName, "Wide");
  EXPECT_NE(imported->m_dwMapId, homeId);
  EXPECT_EQ(view->GetMap(), imported);
  // Its own entity grid in the editor's world, under its new id.
  DimensionGrid* grid = EditorMapGrid(imported, false);
  ASSERT_NE(grid, nullptr);
  EXPECT_NE(grid, EditorMapGrid(document->GetMap(0), false));
  // The file holds one light on this map. Bringing the map does not bring its lights; they have
  // their own option.
  EXPECT_TRUE(MapLightsOf(imported)->empty());
  ASSERT_EQ(document->m_Locations.size(), 1u);
  EXPECT_EQ(document->m_Locations[0].dwMapId, imported->m_dwMapId);
  ASSERT_EQ(g_TriggerImports.size(), 1u);
  EXPECT_EQ(g_TriggerImports[0].text, "// imported triggers\n");
  EXPECT_TRUE(g_TriggerImports[0].overwrite);
  // The map stays after the temporary scenario has gone.
  EXPECT_EQ(view->SelectMap(0, true, true, false), true);
  EXPECT_EQ(view->SelectMap(1, true, true, false), true);
  EXPECT_EQ(imported->m_iHeight, 80);
}

TEST_F(MapImportTest, AnImportedMapBringsTheEntitiesThatStoodOnIt) {
  // A plain unit type of the sample data.
  const SEntityType* type = nullptr;
  // Stops at the first type that passes the filter; if none does, the assertion below ends the
  // test before the pointer is used.
  for (WORD i = 3; i <= g_wEntityTypeCount && type == nullptr; ++i) {
    const SEntityType* candidate = GetEditorPlayerEntityType(1, i);
    if (candidate != nullptr && candidate->cType == 1 && candidate->cTerrainIndex == 0 &&
        (candidate->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0)
      type = candidate;
  }
  ASSERT_NE(type, nullptr);
  SEntityRecordData onWide;
  onWide.dwTypeUniqueId = type->etiIndex.dwUniqueId;
  onWide.id = {1, 3, 40};
  onWide.ucOwner = 1;
  onWide.dwMapId = 1;
  // Cell and position describe the same spot: 20.5 and 30.5 are the middle of cell 20,30.
  onWide.cell = {20, 30, 0};
  onWide.position = {20.5f, 30.5f, 0.0f};
  // Same type and owner, but its own number, map and cell, so only the map id decides that it
  // stays behind.
  SEntityRecordData onFirst = onWide;
  onFirst.id.uqId = 41;
  onFirst.dwMapId = 0;
  onFirst.cell = {4, 4, 0};
  onFirst.position = {4.5f, 4.5f, 0.0f};
  // The two map ids and both records go into one list, as in a scenario whose maps share a single
  // entity store.
  WriteSource({}, {}, WriteEntityList(1, {}, {0, 1}, {onWide, onFirst}));
  Choose(true, false, false, false, -1);
  ImportMapCommand(view);
  ASSERT_EQ(document->GetMapCount(), 2);
  DimensionGrid* grid = EditorMapGrid(document->GetMap(1), false);
  ASSERT_NE(grid, nullptr);
  std::vector<SEntity*> standing;
  for (SEntity* entity : grid->GetRegistered())
    if (entity->Id.kind != kEntityMapKind) standing.push_back(entity);
  ASSERT_EQ(standing.size(), 1u);
  EXPECT_EQ(standing[0]->spPos.x, 20);
  EXPECT_EQ(standing[0]->spPos.y, 30);
  EXPECT_EQ(standing[0]->Owner, 1);
  EXPECT_EQ(standing[0]->pType->etiIndex.dwUniqueId, type->etiIndex.dwUniqueId);
  // The home map gained nothing.
  if (DimensionGrid* home = EditorMapGrid(document->GetMap(0), false))
    for (SEntity* entity : home->GetRegistered()) EXPECT_EQ(entity->Id.kind, kEntityMapKind);
}

// A plain unit type of the sample data.
const SEntityType* PlainUnitType() {
  // Uses the same filter as the test above. It returns null when the sample data has no such type,
  // so a caller has to check before reading the type's id.
  for (WORD i = 3; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* candidate = GetEditorPlayerEntityType(1, i);
    if (candidate != nullptr && candidate->cType == 1 && candidate->cTerrainIndex == 0 &&
        (candidate->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0)
      return candidate;
  }
  return nullptr;
}

// Two units on the source's wide map, numbered 40 and 41 there, and a
// trigger text that names both by those numbers (one of them twice) and
// one entity that is not imported.
constexpr char kReferencingTriggers[] =
    "TRIGGER_START Guards\nKill <40-Old_Name at 1,1> <41-Old_Name at 2,2>\nKill <40-Old_Name at 1,1> "
    "<900-Elsewhere at 3,3>\nTRIGGER_END Guards\n";

// The search goes on behind the inserted text, so a replacement that contains the pattern ends
// too: turning "<40-" into "<40-", as the default ids do, would otherwise find the same place
// forever.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Adds two units on "Wide" and a trigger text naming them. References have the form "<number-name
// at x,y>", and the expected ones are built from the units found in the document after the import,
// not from fixed numbers.
class MapImportReferenceTest : public MapImportTest {
 protected:
  // The ids are parameters so that a test can give the units numbers that collide with those the
  // next import hands out. An assertion in here leaves only this helper, so callers test
  // HasFatalFailure afterwards.
  void WriteReferencingSource(DWORD firstId = 40, DWORD secondId = 41) {
    const SEntityType* type = PlainUnitType();
    ASSERT_NE(type, nullptr);
    SEntityRecordData first;
    first.dwTypeUniqueId = type->etiIndex.dwUniqueId;
    first.id = {1, 3, firstId};
    first.ucOwner = 1;
    first.dwMapId = 1;
    first.cell = {20, 30, 0};
    first.position = {20.5f, 30.5f, 0.0f};
    SEntityRecordData second = first;
    second.id = {1, 4, secondId};
    second.cell = {24, 12, 0};
    second.position = {24.5f, 12.5f, 0.0f};
    std::string triggers = kReferencingTriggers;
    // The bracket and the dash are part of the pattern, so coordinates and longer numbers are not
    // hit: "<40-" does not match inside "<140-".
    triggers = ReplaceAll(triggers, "<40-", "<" + std::to_string(firstId) + "-");
    triggers = ReplaceAll(ReplaceAll(triggers, "<41-", "<#-"), "<#-", "<" + std::to_string(secondId) + "-");
    WriteSource({}, {}, WriteEntityList(1, {}, {0, 1}, {first, second}), triggers.c_str());
  }
  // The reference text of the imported unit standing on the cell.
  std::string ReferenceAt(SHORT x, SHORT y) const {
    // A new map is appended at the end, so the last map is the latest import. Call this after
    // ImportMapCommand.
    DimensionGrid* grid = EditorMapGrid(document->GetMap(document->GetMapCount() - 1), false);
    if (grid == nullptr) return {};
    for (SEntity* entity : grid->GetRegistered())
      if (entity->Id.kind != kEntityMapKind && entity->spPos.x == x && entity->spPos.y == y) {
        // The name comes from the type, with spaces turned into underscores. A unit 57 whose type
        // is called "Big Cart" on cell 20,30 gives "<57-Big_Cart at 20,30>".
        std::string name = entity->pType->szName.GetText();
        for (char& c : name)
          if (c == ' ') c = '_';
        return "<" + std::to_string(entity->Id.uqId) + "-" + name + " at " + std::to_string(x) + "," +
               std::to_string(y) + ">";
      }
    // Nothing on the cell gives an empty string. Tests assert against that first, or Expected
    // would compare with gaps in the text.
    return {};
  }
  // The whole reference is renewed, with name and coordinates as well as the number, and in both
  // places where the first unit occurs. Entity 900 is not among the imported ones, so its
  // reference stays as written.
  std::string Expected() const {
    const std::string first = ReferenceAt(20, 30);
    const std::string second = ReferenceAt(24, 12);
    return "TRIGGER_START Guards\nKill " + first + " " + second + "\nKill " + first +
           " <900-Elsewhere at 3,3>\nTRIGGER_END Guards\n";
  }
};

TEST_F(MapImportReferenceTest, ImportedTriggersNameTheImportedEntitiesByTheirNewNumbers) {
  WriteReferencingSource();
  if (HasFatalFailure()) return;
  Choose(true, false, false, true, -1);
  g_Chosen.overwrite = true;
  ImportMapCommand(view);
  ASSERT_EQ(document->GetMapCount(), 2);
  ASSERT_FALSE(ReferenceAt(20, 30).empty());
  ASSERT_FALSE(ReferenceAt(24, 12).empty());
  ASSERT_EQ(g_TriggerImports.size(), 1u);
  EXPECT_EQ(g_TriggerImports[0].text, Expected());
  EXPECT_TRUE(g_TriggerImports[0].overwrite);
}

TEST_F(MapImportReferenceTest, TheTriggerEditorGetsTheRenewedTextAndNothingWithoutTriggers) {
  WriteReferencingSource();
  if (HasFatalFailure()) return;
  // With no recorder set, the text takes the route to the trigger editor's data, which this test
  // examines.
  SetMapImportTriggers(nullptr);
  ASSERT_EQ(CreateTriggerEditorData(), 0);
  // Destroys the editor data on every way out, including the early return of a failed assertion.
  // It is declared only after the creation succeeded.
  struct SDestroy {
    ~SDestroy() { DestroyTriggerEditorData(); }
  } destroy;
  TriggerEditorData& data = *g_pTriggerEditorData;
  // Gives the scenario a trigger of its own before the texts are copied, so that losing it would
  // show.
  ASSERT_EQ(data.TriggerLoadText("TRIGGER_START Mine\nTRIGGER_END Mine\n"), 0);
  // Copies of both texts, to be compared after each of the two imports.
  const std::string scenario = data.GetDialog()->scenario.GetText();
  const std::string library = data.GetDialog()->userDefined.GetText();

  // Without triggers, neither the scenario's triggers nor the library move.
  Choose(true, false, false, false, -1);
  ImportMapCommand(view);
  ASSERT_EQ(document->GetMapCount(), 2);
  EXPECT_EQ(data.GetDialog()->scenario.GetText(), scenario);
  EXPECT_EQ(data.GetDialog()->userDefined.GetText(), library);
  EXPECT_STREQ(data.GetImportText().GetText(), "");

  // With triggers appended, the text renewed for the new units reaches the
  // user-defined triggers and the scenario's stay.
  Choose(true, false, false, true, -1);
  g_Chosen.overwrite = false;
  ImportMapCommand(view);
  // Home plus one "Wide" from each import. ReferenceAt now reads the units of the second one.
  ASSERT_EQ(document->GetMapCount(), 3);
  ASSERT_FALSE(ReferenceAt(20, 30).empty());
  EXPECT_EQ(data.GetImportText().GetText(), Expected());
  EXPECT_EQ(data.GetDialog()->scenario.GetText(), scenario);
  const std::string joined = data.GetDialog()->userDefined.GetText();
  // Looks for the part before the first space, such as "<57-Big_Cart", so only number and name
  // have to be found in the library's text.
  EXPECT_NE(joined.find(ReferenceAt(20, 30).substr(0, ReferenceAt(20, 30).find(' '))), std::string::npos) << joined;
  EXPECT_EQ(joined.find("<40-"), std::string::npos) << joined;
  EXPECT_EQ(joined.find("<41-"), std::string::npos) << joined;
}

// The units' new numbers are the ones the other unit had in its file: each
// reference still ends at its own unit.
TEST_F(MapImportReferenceTest, NewNumbersThatWereOldOnesAreNotRenamedTwice) {
  WriteReferencingSource();
  if (HasFatalFailure()) return;
  Choose(true, false, false, true, -1);
  ImportMapCommand(view);
  ASSERT_EQ(document->GetMapCount(), 2);
  const std::string placed = ReferenceAt(24, 12);
  ASSERT_FALSE(placed.empty());
  // Skips the "<" and lets stoul stop at the dash: "<57-..." gives 57.
  const DWORD highest = static_cast<DWORD>(std::stoul(placed.substr(1)));
  // The next import's map entity takes the number after the last unit's
  // and its units the two after that: the first unit comes with the
  // number the second gets, the second with the one the first gets.
  WriteReferencingSource(highest + 3, highest + 2);
  if (HasFatalFailure()) return;
  // Drops the first import's entry, so the single entry expected below belongs to the second.
  g_TriggerImports.clear();
  // g_Chosen is unchanged; the same path now holds the rewritten file.
  ImportMapCommand(view);
  ASSERT_EQ(document->GetMapCount(), 3);
  ASSERT_EQ(g_TriggerImports.size(), 1u);
  // Two equal references would let a mix-up of the units pass the comparison that follows.
  EXPECT_NE(ReferenceAt(20, 30), ReferenceAt(24, 12));
  EXPECT_EQ(g_TriggerImports[0].text, Expected());
}

TEST_F(MapImportTest, AMergeFromALargerMapDropsWhatLiesOutsideTheTarget) {
  // The open map is 64 by 64; the source 96 by 80.
  WriteSource({Location("Inside", 10, 63, 1), Location("East", 64, 5, 1), Location("South", 5, 70, 1)},
              {Light(63.5f, 3.0f, -63.5f), Light(70.0f, 3.0f, -2.0f), Light(2.0f, 3.0f, -64.5f)});
  CMap* home = document->GetMap(0);
  // A light already on the target: the single light expected afterwards shows that merging
  // replaces the list and does not add to it.
  MapLightsOf(home)->push_back(Light(1.0f, 1.0f, -1.0f));
  // The current light is an index into that list, so it has to become -1 when the list is
  // replaced, or it would select an unrelated light.
  static_cast<CEditorMap*>(home)->m_lCurrentLight = 0;
  Choose(false, true, true, false, 0);
  const char* before = document->GetTriggerScript();
  // Copied before the import, as the pointer need not stay valid across it; null counts as empty
  // text.
  const std::string triggersBefore = before != nullptr ? before : "";
  ImportMapCommand(view);
  EXPECT_TRUE(g_Reports.empty());
  EXPECT_EQ(document->GetMapCount(), 1);
  EXPECT_EQ(document->GetMap(0), home);
  EXPECT_EQ((std::vector<std::string>{"Inside"}), LocationNames());
  EXPECT_EQ(document->m_Locations[0].dwMapId, home->m_dwMapId);
  const std::vector<MapLight>& lights = *MapLightsOf(home);
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_FLOAT_EQ(lights[0].afPos[0], 63.5f);
  EXPECT_FALSE(IsLightSelected(lights[0]));
  EXPECT_EQ(static_cast<CEditorMap*>(home)->m_lCurrentLight, -1);
  // Rebased on this map's terrain.
  float offset = 0.0f;
  // The stored DWORD carries the bits of a float; memcpy reads them without breaking the aliasing
  // rules.
  std::memcpy(&offset, &lights[0].adwStored[1], sizeof offset);
  // The stored value is the light's height above the ground: on terrain of height 1.25 a light at
  // 3.0 stores 1.75. Kept from the source map, it would refer to ground the light no longer stands
  // over.
  EXPECT_FLOAT_EQ(offset, 3.0f - home->GetCell(63, 63)->pVertex->fHeight);
  // Without "Import triggers" the text stays as it was, byte for byte.
  EXPECT_TRUE(g_TriggerImports.empty());
  const char* after = document->GetTriggerScript();
  EXPECT_EQ(after != nullptr ? std::string(after) : std::string(), triggersBefore);
}

TEST_F(MapImportTest, AReservedLocationNameRefusesTheImport) {
  // "Fine" precedes the reserved name and still does not arrive: all names are checked before the
  // first location or light is merged.
  WriteSource({Location("Fine", 3, 3, 1), Location("AnyWhere", 4, 4, 1)}, {Light(10.0f, 2.0f, -10.0f)});
  Choose(false, true, true, true, 0);
  ImportMapCommand(view);
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].title, "Can't import map");
  // The message repeats the name in the file's own spelling.
  EXPECT_EQ(g_Reports[0].text, "Error: Maplocation 'AnyWhere' is a reserved name. Rename it!");
  EXPECT_TRUE(document->m_Locations.empty());
  EXPECT_TRUE(MapLightsOf(document->GetMap(0))->empty());
  EXPECT_TRUE(g_TriggerImports.empty());
}

TEST_F(MapImportTest, NoToTheQuestionChangesNothingAndKeepsTheUndoList) {
  WriteSource({Location("Harbour", 3, 3, 1)}, {});
  // One undoable edit to keep: a light added with the light tool.
  SelectEditTool(kLightToolButton);
  const POINT at{320, 240};
  LightTool().OnLButtonDownEx(view, &at, at.x, at.y, kEditKeyLeftButton, false);
  // Press and release together complete the edit.
  LightTool().OnLButtonUpEx(view, &at, at.x, at.y, 0, true);
  const std::uint32_t entries = document->undoCount;
  // Without an entry in the list, finding it unchanged later would prove nothing.
  ASSERT_GT(entries, 0u);
  g_iAnswer = IDNO;
  Choose(true, true, true, true, -1);
  ImportMapCommand(view);
  EXPECT_EQ(g_Questions.size(), 1u);
  EXPECT_EQ(document->GetMapCount(), 1);
  EXPECT_TRUE(document->m_Locations.empty());
  EXPECT_EQ(document->undoCount, entries);
  // The choices are kept for the next import all the same.
  EXPECT_TRUE(MapImportSettings().map);
  // Yes: the list goes.
  g_iAnswer = IDYES;
  // Same choices once more, only the answer differs; the new map makes two.
  ImportMapCommand(view);
  EXPECT_EQ(document->GetMapCount(), 2);
  EXPECT_EQ(document->undoCount, 0u);
}

TEST_F(MapImportTest, AFileThatCannotBeLoadedIsReportedAndChangesNothing) {
  {
    std::ofstream out(path, std::ios::binary);
    out << "not a scenario";
  }
  Choose(true, true, true, true, -1);
  ImportMapCommand(view);
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].title, "Error at loading scenario");
  // Only the fixed beginning and the closing bracket are compared, as the reason between them
  // comes from the loader.
  EXPECT_EQ(g_Reports[0].text.rfind("Error at loading scenario '" + path + "'.\n(Error: ", 0), 0u);
  EXPECT_EQ(g_Reports[0].text.back(), ')');
  EXPECT_EQ(document->GetMapCount(), 1);
  // A source index past the file's maps.
  g_Reports.clear();
  WriteSource({}, {});
  // Calls the action directly, past the dialog and the undo question. The file has sources 0 and
  // 1, so 2 is the first index out of range; the file itself loads, hence the other title.
  EXPECT_FALSE(MapImportAction().ImportMap(view, path.c_str(), 2, -1, nullptr));
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0].title, "Can't import map");
  EXPECT_EQ(document->GetMapCount(), 1);
}

}  // namespace

namespace {

int g_iNoTriggersAnswer = IDNO;
// Tells the boxes apart by their text. The undo question gets Yes whatever the other answer is,
// since a No there would end the import before the triggers are considered.
int AnswerNoTriggersBox(void*, HWND, LPCSTR text, LPCSTR caption, UINT) {
  g_Questions.push_back(std::string(caption) + ": " + text);
  return std::strcmp(text, kImportMapNoTriggersQuestion) == 0 ? g_iNoTriggersAnswer : IDYES;
}

// Overwriting the scenario's triggers with a map that has none is asked
// first: No keeps them, Yes empties them.
TEST_F(MapImportTest, AMapWithoutTriggersAsksBeforeTheScenariosTriggersGo) {
  // An empty trigger text; the default argument would write one.
  WriteSource({}, {}, {}, "");
  // Takes the place of the answerer from SetUp; TearDown removes whichever is installed.
  XxxSetMessageBoxAnswerer(&AnswerNoTriggersBox, nullptr);
  for (int answer : {IDNO, IDYES}) {
    g_iNoTriggersAnswer = answer;
    g_Questions.clear();
    g_TriggerImports.clear();
    Choose(true, false, false, true, -1);
    g_Chosen.overwrite = true;
    ImportMapCommand(view);
    // The undo question, then the one about the triggers. The streamed answer tells which pass
    // failed.
    ASSERT_EQ(g_Questions.size(), 2u) << answer;
    EXPECT_EQ(g_Questions[1], std::string(kImportMapCaption) + ": " + kImportMapNoTriggersQuestion);
    if (answer == IDNO) {
      EXPECT_TRUE(g_TriggerImports.empty());
    } else {
      // Yes hands over an empty text with overwrite set, which is how the scenario's triggers are
      // emptied.
      ASSERT_EQ(g_TriggerImports.size(), 1u);
      EXPECT_EQ(g_TriggerImports[0].text, "");
      EXPECT_TRUE(g_TriggerImports[0].overwrite);
    }
  }
  // Appended, nothing is asked.
  g_Questions.clear();
  Choose(true, false, false, true, 0);
  g_Chosen.overwrite = false;
  ImportMapCommand(view);
  // Only the undo question is left: appending an empty text removes nothing, so there is nothing
  // to confirm.
  EXPECT_EQ(g_Questions.size(), 1u);
}

}  // namespace
