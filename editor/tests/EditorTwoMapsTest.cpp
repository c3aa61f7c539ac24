// A scenario of two maps made in the editor and saved through its writer:
// on the first map (64 by 64) two units, a building and an object, on the
// second (16 by 16, the building-base tool's size) a unit of the same type
// and a building of another owner. The editor opens the file again and its
// entity properties dialog counts the units of both maps; the game's
// headless runner plays it with both maps and every unit in place; and a
// base painted on the building in the building-base editor and saved into
// a copy of the data folder is the ground the game gives both buildings
// (the file is the one editor/tests/fixtures/TwoMapsBuildingBase.xml holds,
// written by hand from its layout in docs/formats.md).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "editor/dialogs/BuildingBaseDlg.h"
#include "editor/dialogs/EntityPropertiesDlg.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/shell/NewScenarioDialog.h"
#include "editor/tests/GameProgramRun.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/tests/UnitToolSession.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace edtwomaps {

namespace fs = std::filesystem;

std::function<void(CEntityPropertiesDlg&)> g_TwoMapsUser;
bool g_bTwoMapsUserRan = false;
void TwoMapsPlayUser(void*) {
  HWND running = XxxRunningModalDialog();
  if (running == nullptr || g_bTwoMapsUserRan) return;
  auto* dialog = dynamic_cast<CEntityPropertiesDlg*>(CWnd::FromHandlePermanent(running));
  if (dialog == nullptr) return;
  g_bTwoMapsUserRan = true;
  g_TwoMapsUser(*dialog);
}

std::vector<std::string> g_TwoMapsBoxes;
int TwoMapsAnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_TwoMapsBoxes.emplace_back(text);
  return IDOK;
}

// A placed entity as the test made it: its map (0 or 1), type index,
// owner and cell.
struct STwoMapsPlaced {
  int map;
  WORD type;
  BYTE owner;
  float x, y;
};

class EditorTwoMapsTest : public UnitToolSessionTest {
 protected:
  void SetUp() override {
    UnitToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    XxxSetMessageBoxAnswerer(&TwoMapsAnswerBox, nullptr);
    home = fs::temp_directory_path() / ("vorna-twomaps-" + std::to_string(getpid()));
    fs::remove_all(home);
    scenarios = home / "Documents" / "Morventa" / "Save" / "Scenario";
    fs::create_directories(scenarios);
    SEditorNewScenario values;
    values.width = 16;
    values.height = 16;
    ASSERT_EQ(EditorAddMap(*document, values), XXX_OK);
    ASSERT_EQ(document->GetMapCount(), 2);
    maps[0] = document->GetMap(0);
    maps[1] = document->GetMap(1);
    ASSERT_TRUE(maps[0] != nullptr && maps[1] != nullptr);
    // (Slot 0, the one player of a new scenario, owns them: the game
    // leaves out what a slot without a player owns.)
    placed = {{0, unit, 0, 20.0f, 20.0f}, {0, unit, 0, 24.0f, 20.0f}, {0, building, 0, 30.0f, 30.0f},
              {0, object, 0, 40.0f, 40.0f}, {1, unit, 0, 5.0f, 5.0f},    {1, building, 0, 8.0f, 9.0f}};
    for (const STwoMapsPlaced& p : placed) {
      DimensionGrid* on = EditorMapGrid(maps[p.map], true);
      ASSERT_NE(on, nullptr);
      ASSERT_NE(EditorCreateEntity(on, p.type, p.x, p.y, 0.0f, true, 0.0f, p.owner, 0, 0, nullptr), nullptr)
          << "map " << p.map << " type " << p.type;
    }
    saved = scenarios / "TwoMaps.scn";
    ASSERT_EQ(document->SaveScenarioFile(saved.c_str()), XXX_OK);
  }
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_TwoMapsUser = nullptr;
    g_TwoMapsBoxes.clear();
    std::error_code error;
    fs::remove_all(home, error);
    UnitToolSessionTest::TearDown();
  }

  // The live entities of the editor's world on a map, in slot order.
  static std::vector<SEntity*> EntitiesOn(CMap* map) {
    std::vector<SEntity*> found;
    const DimensionGrid* on = EditorMapGrid(map, false);
    for (DWORD slot = kEditorFirstSlot; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
      SEntity* entity = g_pEditorWorld->GetAt(slot);
      if (entity != nullptr && g_pEditorWorld->IsInUse(entity) && entity->Id.kind >= 1 && entity->Id.kind <= 4 &&
          on != nullptr && g_pEditorWorld->GetEntityGrid(entity) == on)
        found.push_back(entity);
    }
    return found;
  }
  // The game's run of the saved scenario with the data folder given.
  std::pair<int, std::string> PlayGame(const fs::path& data, int frames, const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"-data", data.string(), "-simulate", "TwoMaps.scn", "-frames",
                                       std::to_string(frames)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return editortest::RunGameProgram(home, arguments, 120);
  }
  // The build's data folder as the game finds it, made of links to its
  // parts, with the data archive beside it (nothing of the build's folder
  // is written to).
  fs::path LinkedDataFolder() {
    const fs::path build = VORNA_BUILD_DIR;
    const fs::path data = home / "data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(build / "data"))
      fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(build / "data.ork", home / "data.ork");
    return data;
  }

  fs::path home, scenarios, saved;
  CMap* maps[2] = {nullptr, nullptr};
  std::vector<STwoMapsPlaced> placed;
};

std::string TwoMapsRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TwoMapsLines(const std::string& output, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, start.size(), start) == 0) lines.push_back(line);
  return lines;
}

TEST_F(EditorTwoMapsTest, TheEditorOpensBothMapsAndTheDialogCountsTheUnitsOfTheOtherMap) {
  tool.Activate(view, false);
  // The made document goes without a question; the saved file comes back.
  document->QuerySaveChanges(true, false, true);
  ASSERT_EQ(g_pActiveDocument, nullptr);
  ASSERT_EQ(EditorOpenScenario(saved.c_str()), 0);
  document = g_pActiveDocument;
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->GetMapCount(), 2);
  view = document->GetView();
  window = view->GetWindow();
  ASSERT_EQ(document->GetMap(0)->m_iWidth, 64);
  ASSERT_EQ(document->GetMap(1)->m_iWidth, 16);
  ASSERT_EQ(document->GetMap(1)->m_iHeight, 16);
  // Every entity back on its map, with its type, owner and cell.
  for (int m = 0; m < 2; ++m) {
    std::vector<SEntity*> read = EntitiesOn(document->GetMap(m));
    std::vector<std::string> got, expected;
    for (const SEntity* e : read)
      got.push_back(std::to_string(e->wTypeIndex) + " " + std::to_string(e->pType->cType == 3 ? 0 : e->Owner) + " " +
                    std::to_string(e->spPos.x) + "," + std::to_string(e->spPos.y));
    for (const STwoMapsPlaced& p : placed)
      if (p.map == m)
        expected.push_back(std::to_string(p.type) + " " + std::to_string(p.owner) + " " +
                           std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "map " << m;
  }
  ASSERT_TRUE(view->SelectMap(view->FindMapRecord(document->GetMap(0)), true, false, false));
  ASSERT_EQ(view->GetMap(), document->GetMap(0));
  grid = EditorMapGrid(view->GetMap(), true);
  tool.Activate(view, true);
  // Both units of the first map selected with the unit of the second: the
  // type lists two here and three in all.
  std::vector<SEntity*> selection;
  for (SEntity* e : EntitiesOn(document->GetMap(0)))
    if (e->wTypeIndex == unit) selection.push_back(e);
  ASSERT_EQ(selection.size(), 2u);
  std::vector<SEntity*> elsewhere;
  for (SEntity* e : EntitiesOn(document->GetMap(1)))
    if (e->wTypeIndex == unit) elsewhere.push_back(e);
  ASSERT_EQ(elsewhere.size(), 1u);
  SetEntityPropertiesDialog(&EntityPropertiesRunner());
  // The entity filter list of the properties dialog on the selection.
  auto listedFor = [&](bool withElsewhere) {
    tool.ClearSelection(view);
    for (SEntity* e : selection) SetEditorEntitySelected(e, true);
    SetEditorEntitySelected(elsewhere[0], withElsewhere);
    std::vector<std::string> listed;
    g_TwoMapsUser = [&](CEntityPropertiesDlg& d) {
      for (int i = 0; i < d.m_Entities.GetItemCount(); ++i)
        listed.emplace_back(d.m_Entities.GetItemText(i, 0).GetString());
      d.EndDialog(IDCANCEL);
    };
    g_bTwoMapsUserRan = false;
    XxxSetPumpHook(TwoMapsPlayUser, nullptr);
    tool.OnKeyDown(view, VK_RETURN);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_bTwoMapsUserRan);
    return listed;
  };
  const std::string name = selection[0]->pType->szShowName.GetText();
  EXPECT_EQ(listedFor(true), std::vector<std::string>{name + ": 2 (3)"});
  EXPECT_EQ(listedFor(false), std::vector<std::string>{name + ": 2"});
}

TEST_F(EditorTwoMapsTest, TheGamePlaysBothMapsWithEveryEntityInPlace) {
  const fs::path entities = home / "entities.txt";
  const auto [status, output] =
      PlayGame(fs::path(VORNA_BUILD_DIR) / "data", 30, {"-weather", "-entities", entities.string()});
  ASSERT_EQ(status, 0) << output;
  // A weather line per map of the scenario at the gathering of frame 30.
  EXPECT_EQ(TwoMapsLines(output, "weather 30: map ").size(), 2u) << output;
  EXPECT_EQ(TwoMapsLines(output, "weather 30: map 1 ").size(), 1u) << output;
  // Every placed entity by its type index, owner and position, in the
  // game's half cells at the middle of its cell (an entities line is
  // "number slot type owner x y ..." with the floats as bits); objects
  // belong to slot 12.
  auto bits = [](float value) {
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(word));
    return std::string(text);
  };
  std::vector<std::string> expected;
  for (const STwoMapsPlaced& p : placed)
    expected.push_back(std::to_string(p.type) + " " + std::to_string(GetEntityType(p.type)->cType == 3 ? 12 : p.owner) +
                       " " + bits(p.x * 2.0f + 0.5f) + " " + bits(p.y * 2.0f + 0.5f));
  std::ifstream in(entities);
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    unsigned number = 0, slot = 0, type = 0, owner = 0;
    std::string x, y;
    fields >> number >> slot >> type >> owner >> x >> y;
    if (type == unit || type == building || type == object)
      got.push_back(std::to_string(type) + " " + std::to_string(owner) + " " + x + " " + y);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected) << output;
}

// The building type listed in the building-base editor's tree for the
// test (a group of its own, shown, not flagged out), and the game data's
// table as it was, put back afterwards.
struct STwoMapsListedType {
  SEntityType& type;
  std::string group;
  BYTE show;
  DWORD flags;
  std::vector<BYTE> bases;
  explicit STwoMapsListedType(WORD index)
      : type(g_pEntityTypes[index]),
        group(type.strGroupName.GetText() != nullptr ? type.strGroupName.GetText() : ""),
        show(type.bShowGroupInScenarioEditor),
        flags(type.dwFlags),
        bases(g_BuildingBases.SaveToMemory()) {
    type.strGroupName = "Test\\Bases";
    type.bShowGroupInScenarioEditor = 1;
    type.dwFlags &= ~kBaseTypeNotListed;
    g_BuildingBases.Clear();
  }
  ~STwoMapsListedType() {
    type.strGroupName = group.c_str();
    type.bShowGroupInScenarioEditor = show;
    type.dwFlags = flags;
    g_BuildingBases.Clear();
    if (!bases.empty()) g_BuildingBases.LoadFromMemory(bases.data(), static_cast<DWORD>(bases.size()));
  }
};

TEST_F(EditorTwoMapsTest, ABasePaintedInTheBuildingBaseEditorIsTheGroundTheGameGivesBothBuildings) {
  const fs::path data = LinkedDataFolder();
  // Without the editor's file no building of the sample data has a base.
  const auto [plainStatus, plainOutput] = PlayGame(data, 3, {"-bases"});
  ASSERT_EQ(plainStatus, 0) << plainOutput;
  EXPECT_TRUE(TwoMapsLines(plainOutput, "base ").empty()) << plainOutput;

  const DWORD uniqueId = g_pEntityTypes[building].etiIndex.dwUniqueId;
  {
    STwoMapsListedType listed(building);
    // The panel over the second map's vertices, as the tool makes it.
    const int side = static_cast<int>(maps[1]->m_iWidth) + 1;
    CBuildingBaseDlg dialog(side, side, 0, nullptr);
    dialog.m_strDataFolder = data.string() + "/";
    ASSERT_TRUE(dialog.Create());
    int record = -1;
    for (std::size_t i = 0; i < dialog.m_Model.Items().size(); ++i)
      if (dialog.m_Model.Items()[i].kind == kBaseItemBuilding && dialog.m_Model.Items()[i].type == building)
        record = static_cast<int>(i);
    ASSERT_GT(record, 0);
    // Summer, "Pos.": three vertices around the placement cell.
    const int leaf = dialog.m_Model.Leaf(record, 0, 0);
    ASSERT_GT(leaf, 0);
    dialog.m_Tree.SelectItem(dialog.TreeItemOf(leaf));
    ASSERT_EQ(dialog.SelectedRecord(), leaf);
    const POINT origin = dialog.m_Model.Origin();
    std::vector<BYTE> cells(static_cast<std::size_t>(side * side), 0);
    for (const POINT offset : {POINT{0, 0}, POINT{2, -1}, POINT{-1, 1}})
      cells[static_cast<std::size_t>(origin.x + offset.x + (origin.y + offset.y) * side)] = 0xFF;
    dialog.StoreBase(cells.data(), side, side);
    EXPECT_EQ(dialog.StateOf(record), kBuildingBaseMarkedState);
    SendDlgItemMessageA(dialog.GetSafeHwnd(), kBuildingBaseSave, BM_CLICK, 0, 0);
    EXPECT_TRUE(g_TwoMapsBoxes.empty());
    ASSERT_TRUE(fs::is_regular_file(data / kBuildingBaseFileName));
    // The file as its layout has it (written by hand: one item, the sample
    // data's first building, its Summer "Pos" list of Human ground with the
    // three cells row by row, a 0 left out).
    EXPECT_EQ(uniqueId, 40u) << "the sample data's first building, which the expected file names";
    EXPECT_EQ(TwoMapsRead(data / kBuildingBaseFileName),
              TwoMapsRead(VornaSourcePath("/editor/tests/fixtures/TwoMapsBuildingBase.xml")));
    dialog.DestroyWindow();
  }

  // The game's start-up reads the file from the data folder: each of the
  // two buildings (one on each map) has the painted cells, row by row,
  // from its origin.
  const auto [status, output] = PlayGame(data, 3, {"-bases"});
  ASSERT_EQ(status, 0) << output;
  const std::vector<std::string> lines = TwoMapsLines(output, "base ");
  ASSERT_EQ(lines.size(), 2u) << output;
  // (The sample data has none of the overlay terrains of the base kinds:
  // its ground takes no weight there, "-".)
  std::vector<std::string> got;
  for (const std::string& line : lines) got.push_back(line.substr(line.find(':')));
  std::sort(got.begin(), got.end());
  const std::string type = ": type " + std::to_string(uniqueId);
  EXPECT_EQ(got, (std::vector<std::string>{type + " origin 30 30 variant 0 terrain 1 cells 32,29=- 30,30=- 29,31=-",
                                           type + " origin 8 9 variant 0 terrain 1 cells 10,8=- 8,9=- 7,10=-"}));
}

}  // namespace edtwomaps
