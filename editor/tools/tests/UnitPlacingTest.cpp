// The unit placing tool: alignment and mouse turning, the selection's draws
// (facing range, random shell member, variants), and painting on the real
// view: the brush's free squares in row order, one undo entry per stroke
// that undo clears from the grid and redo brings back with the same
// numbers, and a single placement at the aligned pick.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/TerrainShapes.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/UnitPlacing.h"
#include "core/controlkit/SpinControl.h"
#include "editor/shell/tests/SavePathShell.h"
#include "editor/tools/tests/ToolSession.h"
#include "game/players/Player.h"
#include "gamedata/entities/EconomyShells.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32TreeView.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/Scenario.h"
#include "world/shapes/EntityAreaBox.h"
#include "world/shapes/WallPlacement.h"

namespace {

// The cases fix how ties and negative values fall: a tie goes up, so 10.25 gives 10.5 on half
// squares and 10.5 gives 11 on squares. -0.3 gives -0.5, which cutting towards zero after adding
// the half step would not: -0.6 + 0.5 = -0.1 has to fall to -1, then halve. An unaligned value
// comes back unchanged.
TEST(UnitPlacingMath, AlignmentRoundsToSquaresOrHalfSquares) {
  const struct {
    float value;
    int alignment;
    float expected;
  } cases[] = {
      {10.3f, kAlignToHalfSquares, 10.5f}, {10.2f, kAlignToHalfSquares, 10.0f}, {10.25f, kAlignToHalfSquares, 10.5f},
      {10.74f, kAlignToHalfSquares, 10.5f}, {10.5f, kAlignToSquares, 11.0f},    {10.49f, kAlignToSquares, 10.0f},
      {-0.3f, kAlignToHalfSquares, -0.5f}, {10.3f, kDontAlign, 10.3f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(AlignPlacingCoordinate(c.value, c.alignment), c.expected) << c.value << " " << c.alignment;
}

// The result is a whole degree from 0 to 359, cut down after the wrap: 350 + 20 x 0.9 = 368 gives
// 8, and 0 - 0.9 wraps to 359.1 and gives 359. 359 + 0.9 stays 359, so a single pixel to the right
// can be lost, and a sum of exactly 360 gives 0.
TEST(UnitPlacingMath, TurningTakesNineTenthsOfADegreeAPixelTruncated) {
  const struct {
    float facing;
    int dx;
    int expected;
  } cases[] = {{350.0f, 20, 8}, {0.0f, -1, 359}, {10.0f, 0, 10}, {359.0f, 1, 359}, {0.0f, 400, 0}, {90.0f, -100, 0}};
  for (const auto& c : cases) EXPECT_EQ(TurnPlacingFacing(c.facing, c.dx), c.expected) << c.facing << " " << c.dx;
}

// Types: 3 turnable with a random shell of 4, 5 and 6; 4 to 6 plain
// objects with three variants; 7 with its own facing steps; 8 the hole.
class UnitPlacingSelectionTest : public ::testing::Test {
 protected:
  // Nine elements for eight types: the table is read by index from 1, so element 0 stays blank and
  // the count handed over below is the highest index, not the vector's size.
  UnitPlacingSelectionTest() : m_Types(9) {
    for (WORD i = 1; i <= 8; ++i) {
      // The ids differ from the indices on purpose: the shell's members are named by id (9204 to
      // 9206) and have to come out of Decode as indices 4 to 6.
      m_Types[i].etiIndex.dwUniqueId = 9200u + i;
      m_Types[i].cType = 3;
      m_Types[i].vsDefault.items.resize(3);
      for (DWORD k = 0; k < 3; ++k) m_Types[i].vsDefault.items[k].dwUniqueId = 100 + k;
      m_Types[i].dwFlags = kTypeFlagTurnable;
    }
    // Type 3 keeps its own variants and turnable flag, but a selection of it must end as one of
    // the members.
    m_Types[3].RandomEntityTypeShell = std::make_unique<RandomEntityTypeShell>();
    for (WORD member : {4, 5, 6}) {
      SRandomEntityType item;
      item.eti.dwUniqueId = 9200u + member;
      m_Types[3].RandomEntityTypeShell->items.push_back(item);
    }
    // Assigned and not or-ed, so the turnable flag set in the loop is gone. Steps of 45 from 90 to
    // 270 leave five facings: 90, 135, 180, 225 and 270.
    m_Types[7].dwFlags = 0x40000000u;  // its own steps, not turnable
    m_Types[7].iRandomRotate_Delta = 45;
    m_Types[7].iRandomRotate_RangeMin = 90;
    m_Types[7].iRandomRotate_RangeMax = 270;
    // The id changes before the table is handed over below, so that the table is registered with
    // the hole's id and not with 9208.
    m_Types[8].etiIndex.dwUniqueId = kHoleTypeId;
    SetGlobalEntityTypes(m_Types.data(), 8);
    // A fixed seed makes each test's draws repeatable. The random shell test seeds with the same
    // number again and compares, so nothing may draw between this line and its first Decode.
    XxxSrand(4242);
  }
  // The hash and the global pointer are let go in the destructor's body, while m_Types still
  // exists: members are destroyed after the body has run.
  ~UnitPlacingSelectionTest() override {
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  std::vector<SEntityType> m_Types;
};

TEST_F(UnitPlacingSelectionTest, ARandomFacingStaysBetweenMinAndMaxGivenEitherWay) {
  // The same bounds must hold for both orders, so a draw that took minFacing as the lower end
  // without comparing would fail on the second pair.
  for (const auto& range : {std::pair<int, int>{30, 120}, std::pair<int, int>{120, 30}}) {
    SUnitPlacingOptions options;
    options.randomFacing = true;
    options.minFacing = range.first;
    options.maxFacing = range.second;
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
      SEntitySelection selection;
      // Item data holds the type's index plus one in its low word, so 5 means type 4 and 0 is left
      // to mean that nothing is selected.
      selection.itemData = 4 + 1;
      selection.Decode(options, nullptr, 0);
      EXPECT_GE(selection.facing, 30.0f);
      EXPECT_LE(selection.facing, 120.0f);
      seen.insert(static_cast<int>(selection.facing));
    }
    // A constant facing would pass both bounds. 50 draws from 30 to 120 must give more than ten
    // different whole degrees.
    EXPECT_GT(seen.size(), 10u);
  }
  // Off: the page's facing; a type that does not turn: 0.
  SUnitPlacingOptions fixed;
  // A negative facing inside the page's limits is taken as it is: -45 stays -45 and is not wrapped
  // to 315.
  fixed.facing = -45;
  SEntitySelection selection;
  selection.itemData = 5;
  selection.Decode(fixed, nullptr, 0);
  EXPECT_EQ(selection.facing, -45.0f);
  // The flag is cleared in the table after the selection was decoded once, so the next Decode must
  // read the type again and overwrite the -45 it left behind.
  m_Types[4].dwFlags = 0;
  selection.Decode(fixed, nullptr, 0);
  EXPECT_EQ(selection.facing, 0.0f);
  // Own steps: 90 + 45 x k, k from 0 to 4.
  selection.itemData = 8;
  // The options still hold a fixed facing of -45 with random facing off. A result from 90 to 270
  // therefore shows that a type's own steps win over the page's setting.
  for (int i = 0; i < 20; ++i) {
    selection.Decode(fixed, nullptr, 0);
    EXPECT_EQ(static_cast<int>(selection.facing) % 45, 0) << selection.facing;
    EXPECT_GE(selection.facing, 90.0f);
    EXPECT_LE(selection.facing, 270.0f);
  }
}

TEST_F(UnitPlacingSelectionTest, ARandomShellDrawsAMemberAndAVariantForEachEntity) {
  // One selection is decoded again and again. That works because Decode writes the draw to
  // typeIndex and leaves itemData on the shell; if it stored the member there, later draws would
  // stay on the first member.
  SEntitySelection selection;
  selection.itemData = 3 + 1;
  // The members are kept in drawing order for the comparison after the second seeding; for the
  // variants it is enough that more than one turns up.
  std::vector<int> members;
  std::set<int> variants;
  for (int i = 0; i < 30; ++i) {
    selection.Decode(SUnitPlacingOptions(), nullptr, 0);
    EXPECT_TRUE(selection.typeIndex >= 4 && selection.typeIndex <= 6) << selection.typeIndex;
    members.push_back(selection.typeIndex);
    variants.insert(selection.variant);
  }
  EXPECT_EQ(std::set<int>(members.begin(), members.end()).size(), 3u);
  EXPECT_GT(variants.size(), 1u);
  // The same seed draws the same members again.
  XxxSrand(4242);
  // The variant is drawn from the same random sequence as the member, so this also fails if Decode
  // begins to take a different number of draws per entity.
  for (int i = 0; i < 30; ++i) {
    selection.Decode(SUnitPlacingOptions(), nullptr, 0);
    EXPECT_EQ(selection.typeIndex, members[static_cast<size_t>(i)]) << i;
  }
  // A chosen variant in the high word is kept.
  selection.itemData = (3u << 16) | 5u;
  // Both halves count from one: the low word 5 is type 4 and the high word 3 is variant 2. In the
  // cases above the high word is 0, which leaves the variant to the draw.
  selection.Decode(SUnitPlacingOptions(), nullptr, 0);
  EXPECT_EQ(selection.typeIndex, 4);
  EXPECT_EQ(selection.variant, 2);
}

TEST_F(UnitPlacingSelectionTest, TheHoleTakesItsVariantFromTheMapsCaveFlags) {
  // The owner is declared before the map that takes its address, so it is destroyed after the map.
  SMapChainOwner owner;
  CMap map{16, 16, &owner};
  SEntitySelection selection;
  selection.itemData = 8 + 1;
  const struct {
    DWORD flags;
    int variant;
  } cases[] = {{0, 0}, {0x2, 1}, {0x40, 1}, {0x4, 0}};
  // The four cases share one selection, so the last one, which expects 0 after a 1, also shows
  // that Decode sets the variant anew and does not keep the former one. Flag 0x4 stands for the
  // flags that must not matter.
  for (const auto& c : cases) {
    map.m_dwFlags = c.flags;
    selection.Decode(SUnitPlacingOptions(), &map, 0);
    EXPECT_EQ(selection.variant, c.variant) << c.flags;
  }
}

// Runs a tool of its own, not the palette's, on the session's view with a plain type from the
// sample data. The placing options and the brush are globals shared with the palette's tool, which
// is why both SetUp and TearDown put them back.
class UnitPlacingTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone. Without this check the
    // lines below would use a view that may not have been made.
    if (HasFatalFailure()) return;
    UnitPlacingOptions() = SUnitPlacingOptions();
    BrushOptions().entityType = kBrushSquare;
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    // The stroke places for the view's player; the tests look for owner 1 and read the type from
    // player 1's table.
    view->Settings().player = 1;
    // The search stops at the first match, so index 0 doubles as "none found" and is checked after
    // the loop.
    for (WORD i = 3; i <= g_wEntityTypeCount && tree == 0; ++i) {
      const SEntityType* type = GetEditorPlayerEntityType(1, i);
      // A type with a random shell would be swapped for one of its members by Decode, and the
      // tests could no longer tell which type they had placed.
      if (type != nullptr && type->cType == 3 && type->RandomEntityTypeShell == nullptr &&
          (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker | kTypeFlagNeutralObject)) == 0)
        tree = i;
    }
    ASSERT_NE(tree, 0);
    tool.Activate(view, true);
    tool.Select(view, static_cast<DWORD>(tree + 1));
  }
  void TearDown() override {
    tool.Activate(view, false);
    // The tests point this global at a lock on their own stack. Left set, it would reach into the
    // next test and fix its picks.
    g_pPickLock = nullptr;
    UnitPlacingOptions() = SUnitPlacingOptions();
    // SetUp does not set the entity brush size. The tests that expect a single entity per stroke
    // rely on this 1, so a test that enlarges the brush may leave it so.
    BrushOptions().entitySize = 1;
    ToolSessionTest::TearDown();
  }
  // Plays one whole stroke: a move with no button held, the press, a move with the button held for
  // each drag, and the release at the starting square. The pixel stays at 320, 240 throughout; a
  // wide brush works from the squares given here, while brush size 1 places at the picked point,
  // so such tests set g_pPickLock first.
  void Stroke(int x, int y, const std::vector<std::pair<int, int>>& drags = {}) {
    POINT point{320, 240};
    tool.OnMouseMoveEx(view, &point, x, y, 0, 0, 0, true);
    tool.OnLButtonDownEx(view, &point, x, y, kEditKeyLeftButton, false);
    for (const auto& d : drags) tool.OnMouseMoveEx(view, &point, d.first, d.second, 1, 1, kEditKeyLeftButton, true);
    tool.OnLButtonUpEx(view, &point, x, y, 0, true);
  }
  // A snapshot of the number of entities on each square of the 64 x 64 map, row by row, so that
  // two states of the whole map can be compared with one EXPECT_EQ.
  std::vector<int> Counts() {
    std::vector<int> counts;
    for (LONG y = 0; y < 64; ++y)
      for (LONG x = 0; x < 64; ++x) counts.push_back(grid->CountCell(x, y));
    return counts;
  }

  CUnitPlacingTool tool;
  DimensionGrid* grid = nullptr;
  WORD tree = 0;
};

TEST_F(UnitPlacingTest, ABrushFillsItsFreeSquaresInRowOrder) {
  // One of the nine squares is taken beforehand: the stroke has to step over it without placing
  // there and without stopping.
  SEntity* standing = EditorCreateEntity(grid, tree, 31.0f, 31.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr);
  ASSERT_NE(standing, nullptr);
  BrushOptions().entitySize = 2;  // squares 31..33 both ways
  const std::uint32_t entries = document->undoCount;
  // Read after the standing entity was made, so this is the number the stroke's first entity has
  // to get.
  const DWORD first = g_pEditorWorld->GetUniqueCounter() + 1;
  Stroke(32, 32);
  EXPECT_EQ(tool.PlacedCount(), 8);
  EXPECT_EQ(document->undoCount, entries + 1);
  // Numbers follow the order of placing, rows outside and columns inside. With 31,31 taken, 32,31
  // gets the first number and 33,33 the first plus 7; the skipped square must not use up a number.
  DWORD expected = first;
  for (LONG y = 31; y <= 33; ++y)
    for (LONG x = 31; x <= 33; ++x) {
      // An ASSERT, because the lines after it follow the cell's head pointer, which an empty
      // square might not have.
      ASSERT_EQ(grid->CountCell(x, y), 1) << x << "," << y;
      if (x == 31 && y == 31) continue;
      EXPECT_EQ(grid->GetCellHead(x, y)->pEntity->Id.uqId, expected++) << x << "," << y;
      EXPECT_EQ(grid->GetCellHead(x, y)->pEntity->Owner, 1);
    }
  EXPECT_EQ(grid->CountCell(34, 32), 0);
}

TEST_F(UnitPlacingTest, PlacingForAnUnusedSlotMakesItAPlayer) {
  BrushOptions().entitySize = 2;
  CPlayer* player = CPlayer::Get(1);
  ASSERT_NE(player, nullptr);
  const DWORD kept = player->GetType();
  // The slot's kind may change once a stroke has placed something: 4 becomes 2 here, while 3 below
  // stays 3.
  player->SetType(4);
  Stroke(12, 12);
  ASSERT_GT(tool.PlacedCount(), 0);
  EXPECT_EQ(player->GetType(), 2u);
  // A slot in use keeps its kind; so does one whose stroke placed nothing.
  player->SetType(3);
  // Centred eight squares away: brush size 2 covers 11 to 13 and then 19 to 21, so the second
  // stroke finds free squares and the unchanged kind is not just the result of placing nothing.
  Stroke(20, 12);
  EXPECT_EQ(player->GetType(), 3u);
  player->SetType(4);
  Stroke(12, 12);  // every square taken
  EXPECT_EQ(tool.PlacedCount(), 0);
  EXPECT_EQ(player->GetType(), 4u);
  // The player is global and outlives the fixture, so its kind is put back for later tests.
  player->SetType(kept);
}

TEST_F(UnitPlacingTest, AStrokeIsOneEntryThatUndoClearsAndRedoRestoresWithItsNumbers) {
  BrushOptions().entitySize = 4;  // 7 x 7 squares a step
  // The whole map is compared and not just the brushed squares, so an undo that clears too much or
  // leaves a remainder is seen.
  const std::vector<int> before = Counts();
  const std::uint32_t entries = document->undoCount;
  Stroke(20, 20, {{40, 40}});
  // Size 4 reaches three squares to each side, so the two steps fill 17 to 23 and 37 to 43 both
  // ways: 2 x 49 = 98. The exact number also shows that the drag fills nothing between the two
  // reported squares.
  EXPECT_EQ(tool.PlacedCount(), 98);
  EXPECT_EQ(document->undoCount, entries + 1);
  const std::vector<int> placed = Counts();
  std::vector<DWORD> ids;
  // The numbers are kept, not the pointers: undo takes the entities out of the world, and redo is
  // judged by finding the same numbers again.
  for (SEntity* entity : grid->GetRegistered()) ids.push_back(entity->Id.uqId);
  ASSERT_EQ(ids.size(), 98u);
  document->Undo();
  EXPECT_EQ(Counts(), before);
  for (DWORD id : ids) EXPECT_EQ(g_pEditorWorld->FindById(id), nullptr);
  document->Redo();
  EXPECT_EQ(Counts(), placed);
  for (DWORD id : ids) EXPECT_NE(g_pEditorWorld->FindById(id), nullptr) << id;
  // A stroke where everything is taken leaves no entry.
  Stroke(20, 20);
  // The count belongs to one stroke: it is back at 0 here and has not stayed at the 98 of the
  // first.
  EXPECT_EQ(tool.PlacedCount(), 0);
  EXPECT_EQ(document->undoCount, entries + 1);
}

// An entity as the map shows it: number, type, owner, square, position,
// facing and hit points.
using SShownEntity = std::tuple<DWORD, DWORD, int, int, int, float, float, float, float, float>;

// Reads the world into plain values, so that states before and after a reload can be compared
// although the entities are different objects. Empty slots, entities without a type and those of
// the editor's dimension kind are left out.
std::vector<SShownEntity> ShownEntities() {
  std::vector<SShownEntity> shown;
  for (DWORD slot = 2; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
    const SEntity* e = g_pEditorWorld->GetAt(slot);
    if (e == nullptr || e->pType == nullptr || e->Id.kind == kEditorDimensionKind) continue;
    shown.emplace_back(e->Id.uqId, e->pType->etiIndex.dwUniqueId, e->Owner, e->spPos.x, e->spPos.y, e->fpPos.x,
                       e->fpPos.y, e->fpPos.z, e->Dir, e->fHp);
  }
  // The number comes first in the tuple, so the order is by number whatever slots the entities got
  // after loading. It also makes back() the entity with the highest number, which the save test
  // uses.
  std::sort(shown.begin(), shown.end());
  return shown;
}

TEST_F(UnitPlacingTest, ASaveWritesWhatWasPlacedAndDeletedAndTheEditorAndTheGameReadItBack) {
  // The process number in the name keeps test runs going on at the same time from writing to each
  // other's file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vorna-entity-save-" + std::to_string(getpid()) + ".scn")).string();
  CSavePathShell shell(path);
  SetEditorDocumentShell(&shell);
  const SEditorFolders folders = g_EditorFolders;
  SPlayerSetup& first = CPlayer::Get(0)->ScenarioDefinition();
  const DWORD kind = first.dwType;
  first.dwType = kEditorUserKindA;
  // Runs its function on leaving the scope, so the globals are put back and the file removed even
  // when an ASSERT returns early. It is declared after the shell, the folders and the path that
  // its lambda refers to, and so is destroyed before them.
  struct SPutBack {
    std::function<void()> run;
    ~SPutBack() { run(); }
  } putBack{[&] {
    // The global pointer must go before the shell does, as the shell is a local of this test.
    SetEditorDocumentShell(nullptr);
    g_EditorFolders = folders;
    CPlayer::Get(0)->ScenarioDefinition().dwType = kind;
    // The overload with an error code does not throw, which matters inside a destructor; a file
    // that was never written is no problem either.
    std::error_code error;
    std::filesystem::remove(path, error);
  }};
  // The document opened again from the file, the tool on its view.
  auto reopen = [&] {
    // The tool leaves the old view before the document changes. After that the fixture's document,
    // view and grid are all fetched again, since the old ones belong to the document that was open
    // before.
    tool.Activate(view, false);
    ASSERT_EQ(EditorOpenScenario(path.c_str()), 0);
    document = g_pActiveDocument;
    ASSERT_NE(document, nullptr);
    view = document->GetView();
    ASSERT_NE(view, nullptr);
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    view->Settings().player = 1;
    // Set again after each opening, as before the first save, so that the second save runs with
    // the same kind of user.
    CPlayer::Get(0)->ScenarioDefinition().dwType = kEditorUserKindA;
    tool.Activate(view, true);
    tool.Select(view, static_cast<DWORD>(tree + 1));
  };
  for (float x : {10.0f, 20.0f, 30.0f})
    ASSERT_NE(EditorCreateEntity(grid, tree, x, 10.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr), nullptr);
  ASSERT_TRUE(document->Save(true));
  reopen();
  ASSERT_EQ(ShownEntities().size(), 3u);

  // Two placed with the tool, one of the three read deleted with the brush.
  CViewPickLock lock;
  // With the lock set, the tool picks the given point whatever the camera shows. The middle number
  // is the height, so {40, 0, 20} is map square 40, 20.
  lock.squareValid = true;
  g_pPickLock = &lock;
  for (float x : {40.0f, 44.0f}) {
    lock.squarePoint = D3DVECTOR{x, 0.0f, 20.0f};
    Stroke(static_cast<int>(x), 20);
    ASSERT_EQ(tool.PlacedCount(), 1);
  }
  CUnitDeletingTool& deleting = UnitDeletingTool();
  // Size 2 around 20, 10 covers 19 to 21 by 9 to 11. That takes the middle tree and leaves those
  // at 10 and 30.
  BrushOptions().entitySize = 2;
  deleting.Activate(view, true);
  deleting.OnMouseMove(view, 20, 10, 0, 0, 0, true);
  deleting.OnLButtonDown(view, 20, 10, kEditKeyLeftButton);
  deleting.OnLButtonUp(view, 20, 10, 0, true);
  deleting.Activate(view, false);
  // Back to a single entity: the last stroke of the test must again place exactly one.
  BrushOptions().entitySize = 1;
  const std::vector<SShownEntity> before = ShownEntities();
  // Three read, two placed, one deleted.
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(std::count_if(before.begin(), before.end(), [](const SShownEntity& e) { return std::get<3>(e) == 20; }), 0);
  ASSERT_TRUE(document->Save(false));
  reopen();
  // Exact equality, floats included: position, facing and hit points must come through the file
  // unchanged, and so must the numbers.
  EXPECT_EQ(ShownEntities(), before);

  // The game's reader takes the same records.
  CScenario game(false);
  ASSERT_EQ(game.LoadFromFile(path.c_str(), nullptr, 1033), XXX_OK);
  std::vector<DWORD> types;
  ASSERT_EQ(ListPlacedEntityTypes(game.m_PlacedEntities.data(), static_cast<DWORD>(game.m_PlacedEntities.size()), types),
            XXX_OK);
  // The records carry type ids and not table indices. All four entities are of the one tree type,
  // hence the same id four times.
  EXPECT_EQ(types, std::vector<DWORD>(4, std::get<1>(before.front())));
  // A new entity takes a number none of those read has.
  lock.squarePoint = D3DVECTOR{50.0f, 0.0f, 20.0f};
  Stroke(50, 20);
  ASSERT_EQ(tool.PlacedCount(), 1);
  // The list is sorted by number, so its last entry holds the highest one in use. A counter that
  // started afresh after loading would fail here.
  EXPECT_GT(grid->GetCellHead(50, 20)->pEntity->Id.uqId, std::get<0>(before.back()));
}

TEST_F(UnitPlacingTest, OneEntityStandsAtTheAlignedPickAndARightClickTakesTheStrokeBack) {
  CViewPickLock lock;
  lock.squareValid = true;
  lock.squarePoint = D3DVECTOR{20.3f, 0.0f, 30.2f};  // map x, height, map y
  g_pPickLock = &lock;
  UnitPlacingOptions().alignment = kAlignToHalfSquares;
  float position[3];
  ASSERT_TRUE(tool.AlignedPosition(view, POINT{1, 1}, position));
  const SEntityType* type = GetEditorPlayerEntityType(1, tree);
  // The position is where the entity stands, while the pick marks the centre of its footprint. The
  // type's offset is taken off before rounding; without an offset 20.3 and 30.2 become 20.5 and
  // 30.
  const float ox = type->OnWorldShell != nullptr ? type->OnWorldShell->fpCenterOffsetX : 0.0f;
  const float oy = type->OnWorldShell != nullptr ? type->OnWorldShell->fpCenterOffsetZ : 0.0f;
  EXPECT_FLOAT_EQ(position[0], AlignPlacingCoordinate(20.3f - ox, kAlignToHalfSquares));
  EXPECT_FLOAT_EQ(position[1], AlignPlacingCoordinate(30.2f - oy, kAlignToHalfSquares));
  const std::uint32_t entries = document->undoCount;
  Stroke(20, 30);
  ASSERT_EQ(tool.PlacedCount(), 1);
  EXPECT_EQ(document->undoCount, entries + 1);
  SEntity* placed = grid->GetRegistered().front();
  // The entity must stand exactly where AlignedPosition said for the same pick, so what the tool
  // reports and what it places cannot drift apart.
  EXPECT_FLOAT_EQ(placed->fpPos.x, position[0]);
  EXPECT_FLOAT_EQ(placed->fpPos.y, position[1]);
  // Pressed again on the taken square, then a right click: nothing stays.
  lock.squarePoint = D3DVECTOR{25.0f, 0.0f, 30.0f};
  POINT point{1, 1};
  tool.OnLButtonDownEx(view, &point, 25, 30, kEditKeyLeftButton, false);
  // The press alone already places; the release just closes the stroke. So the right click has
  // something to take back.
  EXPECT_EQ(grid->GetRegistered().size(), 2u);
  EXPECT_EQ(tool.OnRButtonDownEx(view, &point, 25, 30, 0, true), kEditRightReleaseLeft);
  EXPECT_EQ(grid->GetRegistered().size(), 1u);
  // Still the entry of the first stroke: a stroke taken back before its release leaves none.
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_FALSE(tool.Stroking());
}

// The status texts of each frame: the cursor field holds the aligned
// position (the footprint's centre) with brush size 1, the cursor cell with
// a larger brush, the position where turning started while turning (with
// "Facing: %d"), and is cleared off the map or with nothing selected.
TEST_F(UnitPlacingTest, TheCursorFieldShowsTheAlignedPositionAndTheTurnsFacing) {
  CViewPickLock lock;
  lock.squareValid = true;
  lock.squarePoint = D3DVECTOR{20.3f, 1.25f, 30.2f};  // map x, height, map y
  g_pPickLock = &lock;
  UnitPlacingOptions().alignment = kAlignToHalfSquares;
  SEntityType* type = GetEditorPlayerEntityType(1, tree);
  const float ox = type->OnWorldShell != nullptr ? type->OnWorldShell->fpCenterOffsetX : 0.0f;
  const float oy = type->OnWorldShell != nullptr ? type->OnWorldShell->fpCenterOffsetZ : 0.0f;
  char expected[96];
  // The offset taken off for the rounding is added again for display, as the field shows the
  // footprint's centre. The text calls the map's y "z" and the height "y"; with no offset it reads
  // x: 20.50, z: 30.00, y: 1.25.
  std::snprintf(expected, sizeof expected, "x: %0.2f  z: %0.2f  y: %0.2f",
                static_cast<double>(AlignPlacingCoordinate(20.3f - ox, kAlignToHalfSquares) + ox),
                static_cast<double>(AlignPlacingCoordinate(30.2f - oy, kAlignToHalfSquares) + oy), 1.25);
  POINT point{320, 240};
  tool.GetStatusTextEx(view, &point, 20, 30);
  EXPECT_EQ(StatusFieldText(kViewFieldCursor), expected);
  // Off the map, and with nothing selected: cleared.
  const std::tuple<bool, int, int> cleared[] = {{true, -1, 30}, {true, 20, 64}, {false, 20, 30}};
  for (const auto& [selected, x, y] : cleared) {
    // Old text goes in first, so that an empty field proves it was cleared and not merely left
    // alone.
    SetStatusField(kViewFieldCursor, "old");
    // A tool on which Select was never called. Its case uses a square on the map, so the missing
    // selection is the one reason for the empty field.
    CUnitPlacingTool fresh;
    (selected ? tool : fresh).GetStatusTextEx(view, &point, x, y);
    EXPECT_EQ(StatusFieldText(kViewFieldCursor), "") << selected << " " << x << "," << y;
  }
  // A larger brush shows the cursor cell.
  BrushOptions().entitySize = 3;
  tool.GetStatusTextEx(view, &point, 20, 30);
  // Checks that the text begins with the cell's whole numbers, 20 and not the aligned 20.5; the
  // height after them is left open.
  EXPECT_EQ(StatusFieldText(kViewFieldCursor).rfind("x: 20  z: 30  y: ", 0), 0u) << StatusFieldText(kViewFieldCursor);
  BrushOptions().entitySize = 1;
  // Turning shows the facing and keeps the position where it started.
  const DWORD flags = type->dwFlags;
  // Changes the shared table entry so that the tree can turn; the flags are put back at the end of
  // the test.
  type->dwFlags = flags | kTypeFlagTurnable;
  UnitPlacingOptions().facing = 350;
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &point, 20, 30, kEditKeyLeftButton | kEditKeyCtrl, false));
  // 20 pixels are 18 degrees: 350 + 18 = 368, shown as 8.
  tool.OnMouseMoveEx(view, &point, 21, 30, 20, 0, kEditKeyLeftButton, true);
  // The pick moves far away during the turn. The field must go on showing the old position, so a
  // text that followed the pick would fail below.
  lock.squarePoint = D3DVECTOR{40.0f, 0.0f, 10.0f};
  tool.GetStatusTextEx(view, &point, 40, 10);
  EXPECT_EQ(EditorStatusBar().m_strMessage, "Facing: 8");
  EXPECT_EQ(StatusFieldText(kViewFieldCursor), expected);
  tool.OnLButtonUpEx(view, &point, 40, 10, 0, true);
  type->dwFlags = flags;
  SetStatusField(kViewFieldCursor, nullptr);
  SetStatusTextF(0, "%s", "");
}

TEST_F(UnitPlacingTest, CtrlWithTheLeftButtonTurnsTheFacingAndPlacesNothing) {
  SEntityType* type = GetEditorPlayerEntityType(1, tree);
  const DWORD flags = type->dwFlags;
  const std::uint32_t entries = document->undoCount;
  POINT point{320, 240};
  // A type that does not turn: Ctrl does nothing.
  type->dwFlags = flags & ~kTypeFlagTurnable;
  // False means the press was not taken, and no stroke may have begun either: Ctrl must not fall
  // back to ordinary placing.
  EXPECT_FALSE(tool.OnLButtonDownEx(view, &point, 32, 32, kEditKeyLeftButton | kEditKeyCtrl, false));
  EXPECT_FALSE(tool.Stroking());
  type->dwFlags = flags | kTypeFlagTurnable;
  UnitPlacingOptions().facing = 350;
  // Switched on so that the check after the press means something: starting a turn has to switch
  // random facing off, or the turned angle would not be used.
  UnitPlacingOptions().randomFacing = true;
  // The show count is compared with its value before the turn, because other code may have changed
  // it. Turning hides the cursor once and the release must show it once, or the count would drift
  // with each turn.
  const int shown = XxxCursorShowCount();
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &point, 32, 32, kEditKeyLeftButton | kEditKeyCtrl, false));
  EXPECT_TRUE(tool.Turning());
  EXPECT_FALSE(UnitPlacingOptions().randomFacing);
  EXPECT_EQ(XxxCursorShowCount(), shown - 1);
  tool.OnMouseMoveEx(view, &point, 33, 32, 20, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(UnitPlacingOptions().facing, 8);
  EXPECT_EQ(tool.Selection().facing, 8.0f);
  // The second move goes on from the stored 8 and not from the 350 at the press; -1 wraps to 359.
  tool.OnMouseMoveEx(view, &point, 33, 32, -10, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(UnitPlacingOptions().facing, 359);  // 8 - 9
  tool.OnLButtonUpEx(view, &point, 33, 32, 0, true);
  EXPECT_FALSE(tool.Turning());
  EXPECT_EQ(XxxCursorShowCount(), shown);
  EXPECT_EQ(tool.PlacedCount(), 0);
  EXPECT_TRUE(grid->GetRegistered().empty());
  EXPECT_EQ(document->undoCount, entries);
  // Shift with the right button turns too, and its release ends it.
  EXPECT_EQ(tool.OnRButtonDownEx(view, &point, 32, 32, kEditKeyShift, true), kEditRightCapture);
  EXPECT_TRUE(tool.Turning());
  tool.OnRButtonUpEx(view, &point, 32, 32, 0, true);
  EXPECT_FALSE(tool.Turning());
  // With neither Shift nor a stroke under way the right button is left to others, so the turn
  // before it must have ended completely.
  EXPECT_EQ(tool.OnRButtonDownEx(view, &point, 32, 32, 0, true), kEditRightNotHandled);
  type->dwFlags = flags;
}

// The page's "Rotate" and "No rotate" buttons and its alignment box, as
// the user clicks and picks them, set the options the placing reads.
TEST_F(UnitPlacingTest, ThePagesRotateButtonsAndAlignmentBoxSetTheOptions) {
  HWND group = GetDlgItem(EditorPalette().m_ahSheets[kToolHostSheet231 - kToolHostSheet26], 1276);
  ASSERT_NE(group, nullptr);
  // The palette's own tool, not the fixture's: the page's controls belong to it. UpdatePalette
  // then brings the controls in line with the options that SetUp has just reset.
  CEditTool* placing = FindTool(kUnitPlacingTree);
  ASSERT_NE(placing, nullptr);
  placing->UpdatePalette();
  HWND combo = GetDlgItem(group, kAlignmentCombo);
  HWND rotate = GetDlgItem(group, kRotateRadio);
  HWND still = GetDlgItem(group, kNoRotateRadio);
  ASSERT_TRUE(combo && rotate && still);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    char text[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    // The box's order has to match the names' order, since the index picked in it stands for the
    // alignment: index 1 gives half squares below.
    EXPECT_STREQ(text, kAlignmentNames[i]);
  }
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL does not notify the parent, so the message a user's pick would cause is sent by
  // hand.
  SendMessageA(group, WM_COMMAND, MAKEWPARAM(kAlignmentCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(UnitPlacingOptions().alignment, kAlignToHalfSquares);
  // Random facing starts off.
  EXPECT_EQ(SendMessageA(still, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(rotate, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // BM_CLICK acts like a real press and release and so notifies the parent; BM_SETCHECK would
  // change the mark and leave the option as it was.
  SendMessageA(rotate, BM_CLICK, 0, 0);
  EXPECT_TRUE(UnitPlacingOptions().randomFacing);
  EXPECT_EQ(SendMessageA(still, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendMessageA(still, BM_CLICK, 0, 0);
  EXPECT_FALSE(UnitPlacingOptions().randomFacing);
  EXPECT_EQ(SendMessageA(rotate, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// The page's "Facing:", "Min:" and "Max:" spinners, stepped, set and typed
// as the user does, set the options within their limits and draw the
// selection's facing again: the fixed one, or one between Min and Max
// given either way round.
TEST_F(UnitPlacingTest, ThePagesFacingSpinnersSetTheFacingAndTheRandomRange) {
  HWND group = GetDlgItem(EditorPalette().m_ahSheets[kToolHostSheet231 - kToolHostSheet26], 1276);
  ASSERT_NE(group, nullptr);
  // The spinners act on the palette's tool, so its selection is the one to read; the fixture's
  // tool would not show the new facing.
  auto* placing = static_cast<CUnitPlacingTool*>(FindTool(kUnitPlacingTree));
  ASSERT_NE(placing, nullptr);
  SEntityType* type = GetEditorPlayerEntityType(1, tree);
  const DWORD flags = type->dwFlags;
  // A type with steps of its own ignores the page's facing, so that bit is cleared as well as the
  // turnable one set.
  type->dwFlags = (flags | kTypeFlagTurnable) & ~0x40000000u;  // (no steps of its own)
  const DWORD before = placing->Selection().itemData;
  placing->Select(view, static_cast<DWORD>(tree + 1));
  HWND rotate = GetDlgItem(group, kRotateRadio);
  HWND facing = GetDlgItem(group, kFacingSpin);
  HWND minimum = GetDlgItem(group, kMinFacingSpin);
  HWND maximum = GetDlgItem(group, kMaxFacingSpin);
  ASSERT_TRUE(rotate && facing && minimum && maximum);
  for (int edit : {kFacingEdit, kMinFacingEdit, kMaxFacingEdit}) EXPECT_NE(GetDlgItem(group, edit), nullptr) << edit;
  // (The fixed facing's spinner holds a float, the range's whole numbers.)
  auto set = [facing](HWND spin, int value) {
    const float f = static_cast<float>(value);
    // The value goes by address, with a wParam that matches its kind: 3 for the float, 1 for the
    // whole number. The locals live long enough because SendMessage returns after the message was
    // handled.
    SendMessageA(spin, WX_SPIN_SETVALUE, spin == facing ? 3 : 1,
                 spin == facing ? reinterpret_cast<LPARAM>(&f) : reinterpret_cast<LPARAM>(&value));
  };
  auto text = [group](int edit) {
    char shown[32] = "";
    GetWindowTextA(GetDlgItem(group, edit), shown, sizeof shown);
    return std::string(shown);
  };
  // The fixed facing: -360..360, a step up from 90, and the limits.
  const std::tuple<int, int> fixed[] = {{90, 90}, {360, 360}, {361, 360}, {-360, -360}, {-361, -360}};
  for (const auto& [given, taken] : fixed) {
    set(facing, given);
    // Values beyond the limits stop there and do not wrap: 361 gives 360, not 1. The option, the
    // drawn selection and the edit's text must all agree after one change.
    EXPECT_EQ(UnitPlacingOptions().facing, taken) << given;
    EXPECT_EQ(placing->Selection().facing, static_cast<float>(taken)) << given;
    EXPECT_EQ(text(kFacingEdit), std::to_string(taken)) << given;  // no decimals
  }
  // A click on the upper arrow steps one degree up.
  set(facing, 90);
  // The point 2, 1 lies in the upper half of the control, and a press followed at once by a
  // release makes one step.
  SendMessageA(facing, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  SendMessageA(facing, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
  EXPECT_EQ(UnitPlacingOptions().facing, 91);
  EXPECT_EQ(placing->Selection().facing, 91.0f);
  // The range: 0..360 each ("-1" read from the edit is 0).
  SetWindowTextA(GetDlgItem(group, kMinFacingEdit), "-1");
  // The text is limited before the step is added: "-1" becomes 0 and then 1. Stepping from -1
  // itself would end at 0.
  SendMessageA(minimum, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  SendMessageA(minimum, WM_LBUTTONUP, 0, MAKELPARAM(2, 1));
  EXPECT_EQ(UnitPlacingOptions().minFacing, 1);
  set(minimum, 0);
  set(maximum, 361);
  EXPECT_EQ(UnitPlacingOptions().minFacing, 0);
  EXPECT_EQ(UnitPlacingOptions().maxFacing, 360);
  SendMessageA(rotate, BM_CLICK, 0, 0);
  ASSERT_TRUE(UnitPlacingOptions().randomFacing);
  set(maximum, 200);
  std::set<int> drawn;
  // Min runs from 300 down to 289 while Max stays at 200, so the range is the wrong way round on
  // each pass. Each change must draw again, which the number of different facings shows.
  for (int i = 0; i < 12; ++i) {
    set(minimum, 300 - i);
    const float f = placing->Selection().facing;
    EXPECT_GE(f, 200.0f);
    EXPECT_LE(f, static_cast<float>(300 - i));
    drawn.insert(static_cast<int>(f));
  }
  EXPECT_GT(drawn.size(), 3u);
  // A value typed into an edit is offered by its spinner and taken.
  SWXSpinChange typed{45u, 300u, minimum, WX_SPIN_TYPING};
  // Sends what the spinner reports while the user types: 45 is the new value. Max is still 200, so
  // the next draw lies between 45 and 200.
  SendMessageA(group, WX_SPIN_TEXTCHANGE, kMinFacingSpin, reinterpret_cast<LPARAM>(&typed));
  EXPECT_EQ(UnitPlacingOptions().minFacing, 45);
  EXPECT_GE(placing->Selection().facing, 45.0f);
  EXPECT_LE(placing->Selection().facing, 200.0f);
  SendMessageA(rotate == nullptr ? nullptr : GetDlgItem(group, kNoRotateRadio), BM_CLICK, 0, 0);
  const float minus = -45.0f;
  // The message has one integer field for both kinds of value. For the float spinner it carries
  // the float's bits, so they are copied; a cast would turn -45 into a whole number with other
  // bits.
  std::memcpy(&typed.value, &minus, sizeof minus);
  typed.control = facing;
  SendMessageA(group, WX_SPIN_TEXTCHANGE, kFacingSpin, reinterpret_cast<LPARAM>(&typed));
  EXPECT_EQ(UnitPlacingOptions().facing, -45.0f);
  EXPECT_EQ(placing->Selection().facing, -45.0f);
  type->dwFlags = flags;
  // The palette's tool outlives the test, so the selection it had before is given back, after the
  // type's flags.
  placing->Select(view, before);
}

// A type taken as the first wall type for the test (in the global table
// and the player's own), indexed again both ways.
class WallTypeScope {
 public:
  // The type keeps its sample data and just gets another id; that is enough for the tool to draw
  // it as a wall.
  WallTypeScope(WORD index, BYTE owner) : global_(GetEntityType(index)), own_(GetEditorPlayerEntityType(owner, index)) {
    kept_ = global_->etiIndex.dwUniqueId;
    Set(kWallStyle0Type);
  }
  ~WallTypeScope() { Set(kept_); }

 private:
  // Handing over the same table and count again rebuilds the lookup by id. Without it the search
  // for the wall's id would not find the changed type, and after the test the old id would be
  // missing.
  void Set(DWORD id) {
    global_->etiIndex.dwUniqueId = id;
    if (own_ != nullptr) own_->etiIndex.dwUniqueId = id;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  }
  SEntityType* global_;
  SEntityType* own_;
  DWORD kept_ = 0;
};

TEST_F(UnitPlacingTest, AWallTypeIsDrawnAsOneLineThatUndoTakesAwayWhole) {
  WallTypeScope wall(tree, 1);
  ASSERT_EQ(GetEntityTypeIndexByUniqueId(kWallStyle0Type), tree);
  // Selected again, because the fixture's selection was made while the type still had its old id.
  tool.Select(view, static_cast<DWORD>(tree + 1));
  CViewPickLock lock;
  lock.squareValid = true;
  lock.squarePoint = D3DVECTOR{10.0f, 0.0f, 20.0f};
  g_pPickLock = &lock;
  // A wide brush would fill squares on the press; the empty grid after it shows that the line
  // ignores the size.
  BrushOptions().entitySize = 3;  // a line takes no brush
  const std::uint32_t entries = document->undoCount;
  POINT point{1, 1};
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &point, 10, 20, kEditKeyLeftButton, false));
  EXPECT_TRUE(tool.LineMode());
  EXPECT_TRUE(grid->GetRegistered().empty());
  lock.squarePoint = D3DVECTOR{30.0f, 0.0f, 20.0f};
  tool.OnMouseMoveEx(view, &point, 30, 20, 5, 0, kEditKeyLeftButton, true);
  EXPECT_TRUE(grid->GetRegistered().empty());  // nothing stands before the release
  tool.OnLButtonUpEx(view, &point, 30, 20, 0, true);
  EXPECT_FALSE(tool.LineMode());
  const std::vector<SEntity*> made = grid->GetRegistered();
  // The pieces are collected once here for their numbers. After the undo these pointers are not
  // used again; everything later goes through the world by number.
  ASSERT_GE(made.size(), 3u);  // posts at both ends and a piece between
  EXPECT_EQ(tool.PlacedCount(), static_cast<int>(made.size()));
  EXPECT_EQ(document->undoCount, entries + 1);
  std::vector<DWORD> ids;
  for (SEntity* entity : made) {
    EXPECT_EQ(entity->pType->etiIndex.dwUniqueId, kWallStyle0Type);
    EXPECT_EQ(entity->Owner, 1);
    // The line runs from x 10 to 30 at y 20; the checks leave one square each way, since the
    // pieces' lengths decide where they stand.
    EXPECT_GE(entity->fpPos.x, 9.0f);
    EXPECT_LE(entity->fpPos.x, 31.0f);
    EXPECT_NEAR(entity->fpPos.y, 20.0f, 1.0f);
    ids.push_back(entity->Id.uqId);
  }
  // Each piece's area record (its shape on the ground, in half cells) as
  // the line made it: kind, centre, angle, length, slope, style.
  using SArea = std::tuple<int, float, float, float, float, float, float, int>;
  // Looks each entity up by number on every call, so the same lambda serves before the undo and
  // after each redo.
  auto areas = [&] {
    std::vector<SArea> out;
    for (DWORD id : ids) {
      const CEntityAreaBox* box = g_pEditorWorld->GetAreaBox(g_pEditorWorld->FindById(id));
      // An entity without a record counts as kind -1, so gaining or losing one shows up as a
      // difference.
      out.push_back(box == nullptr ? SArea{-1, 0, 0, 0, 0, 0, 0, 0}
                                   : SArea{box->ucKind, box->fpCenter.x, box->fpCenter.y, box->fpCenter.z,
                                           box->fAngle, box->fLength, box->fSlope, box->ucStyle});
    }
    return out;
  };
  const std::vector<SArea> drawn = areas();
  // Makes sure there is something to compare: if no piece had a record, all the comparisons below
  // would hold for nothing.
  EXPECT_GE(std::count_if(drawn.begin(), drawn.end(), [](const SArea& a) { return std::get<0>(a) >= 0; }), 3);
  document->Undo();
  EXPECT_TRUE(grid->GetRegistered().empty());
  document->Redo();
  EXPECT_EQ(grid->GetRegistered().size(), made.size());
  for (DWORD id : ids) EXPECT_NE(g_pEditorWorld->FindById(id), nullptr) << id;
  EXPECT_EQ(areas(), drawn);
  // A second round, because the entities it takes away were made by redo and not by the tool;
  // their records must survive just as well.
  document->Undo();
  document->Redo();
  EXPECT_EQ(areas(), drawn);
  // A right click while drawing takes the line back: nothing, no entry.
  document->Undo();
  const std::uint32_t kept = document->undoCount;
  lock.squarePoint = D3DVECTOR{10.0f, 0.0f, 40.0f};
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &point, 10, 40, kEditKeyLeftButton, false));
  lock.squarePoint = D3DVECTOR{30.0f, 0.0f, 40.0f};
  tool.OnMouseMoveEx(view, &point, 30, 40, 5, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(tool.OnRButtonDownEx(view, &point, 30, 40, 0, true), kEditRightReleaseLeft);
  EXPECT_FALSE(tool.LineMode());
  // The user's finger still comes up after the right click. That late release must neither build
  // the line nor add an entry.
  tool.OnLButtonUpEx(view, &point, 30, 40, 0, true);
  EXPECT_TRUE(grid->GetRegistered().empty());
  EXPECT_EQ(document->undoCount, kept);
}

}  // namespace

namespace {

// The page's own tree, filled from the sample game data the session loads.
class UnitPlacingTreeTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    // The palette's tool is used here, as its window holds the tree. It lives on after the test,
    // hence the InitPalette in TearDown.
    tool = &UnitPlacingTool();
    ASSERT_NE(tool->window, nullptr);
    tree = FindPaletteControl(tool->window, kUnitPlacingTree);
    ASSERT_NE(tree, nullptr);
    tool->InitPalette();
    tool->FillEntityTree(view);
  }
  void TearDown() override {
    // A test may have set this to a record on its own stack, so it is cleared before the session
    // is taken down. The null checks are needed because TearDown also runs after a SetUp that
    // failed early.
    if (view != nullptr && view->GetMap() != nullptr) view->GetMap()->m_pTileset = nullptr;
    if (tool != nullptr) tool->InitPalette();
    ToolSessionTest::TearDown();
  }
  HTREEITEM Next(UINT code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  // The text lands in the caller's buffer, so the returned pszText is good only as long as that
  // buffer. Callers that want just the item data pass null and 0.
  TVITEMA Item(HTREEITEM item, char* text, int size) {
    TVITEMA data{};
    data.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = size;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return data;
  }
  // Every item as its path from the root ("folder\item"), depth first in
  // the tree's order, with its item data.
  void Walk(HTREEITEM first, const std::string& prefix, std::vector<std::pair<std::string, LPARAM>>* out) {
    // The loop goes along the siblings and the recursion goes down, so an item comes directly
    // before its children. Folders carry item data 0 and types their index plus one.
    for (HTREEITEM item = first; item != nullptr; item = Next(TVGN_NEXT, item)) {
      char text[128] = "";
      const TVITEMA data = Item(item, text, sizeof text);
      const std::string path = prefix.empty() ? text : prefix + "\\" + text;
      out->emplace_back(path, data.lParam);
      Walk(Next(TVGN_CHILD, item), path, out);
    }
  }
  std::vector<std::pair<std::string, LPARAM>> Items() {
    std::vector<std::pair<std::string, LPARAM>> items;
    Walk(Next(TVGN_ROOT, nullptr), "", &items);
    return items;
  }

  std::vector<std::string> Top() {
    std::vector<std::string> top;
    for (HTREEITEM item = Next(TVGN_ROOT, nullptr); item != nullptr; item = Next(TVGN_NEXT, item)) {
      char text[128] = "";
      top.emplace_back(Item(item, text, sizeof text).pszText);
    }
    return top;
  }

  CUnitPlacingTool* tool = nullptr;
  HWND tree = nullptr;
};

TEST_F(UnitPlacingTreeTest, TheSampleTypesStandInTheirFolders) {
  // The sample's trees and mines belong to the meadow tile set: a map of
  // no tile set lists none of them.
  EXPECT_EQ(Top(), (std::vector<std::string>{"Buildings", "Units"}));
  const SEntityType* oak = nullptr;
  for (int index = 3; index <= g_wEntityTypeCount && oak == nullptr; ++index)
    if (std::string(GetEntityType(index)->szName.GetText()) == "Oak") oak = GetEntityType(index);
  ASSERT_NE(oak, nullptr);
  // Exactly one tile set, so that the first entry can stand for the meadow in the record below.
  ASSERT_EQ(oak->adwInTileset.size(), 1u);
  const STilesetRecord meadow{oak->adwInTileset[0], 0};
  view->GetMap()->m_pTileset = &meadow;
  // The tree is built from the map's tile set at the time of filling, so it has to be filled again
  // after the change.
  tool->FillEntityTree(view);
  const auto items = Items();
  auto find = [&](const std::string& path) -> const std::pair<std::string, LPARAM>* {
    for (const auto& item : items)
      if (item.first == path) return &item;
    return nullptr;
  };
  // The top folders, sorted, and nothing else at the top.
  EXPECT_EQ(Top(), (std::vector<std::string>{"Buildings", "Objects", "Units"}));
  const struct {
    const char* path;
    const char* name;
  } kCases[] = {
      {"Objects\\Trees\\Oak", "Oak"},
      {"Objects\\Resources\\Gold Mine", "Gold Mine"},
      {"Buildings\\Barracks", "Barracks"},
      {"Buildings\\Long Wall", "Long Wall"},
      {"Units\\Peasant", "Peasant"},
      {"Units\\Chess\\Chess King", "Chess King"},
      {"Units\\Trials\\Trial Magus", "Trial Magus"},
  };
  for (const auto& c : kCases) {
    const auto* item = find(c.path);
    ASSERT_NE(item, nullptr) << c.path;
    ASSERT_GT(item->second, 0) << c.path;
    // Takes off the one that was added to the index, then checks by name that the item leads to
    // the type it shows.
    const SEntityType* type = GetEntityType(static_cast<int>(item->second) - 1);
    ASSERT_NE(type, nullptr) << c.path;
    EXPECT_STREQ(type->szName.GetText(), c.name) << c.path;
  }
  for (const char* folder : {"Objects", "Objects\\Trees", "Units\\Chess", "Buildings"}) {
    const auto* item = find(folder);
    ASSERT_NE(item, nullptr) << folder;
    EXPECT_EQ(item->second, 0) << folder;
  }
  // Every type the tree may list is in it once, and items are sorted
  // within their folder.
  int listed = 0;
  for (const auto& item : items) listed += item.second != 0 ? 1 : 0;
  int placeable = 0;
  for (int index = 3; index <= g_wEntityTypeCount; ++index) {
    const SEntityType* type = GetEntityType(index);
    // Counts independently, from the type table, what the tree should list. With the equal totals
    // below, a type listed twice or left out is noticed.
    if (type != nullptr && type->bShowGroupInScenarioEditor != 0 && type->OnWorldShell != nullptr &&
        !type->strGroupName.IsEmpty() && type->etiIndex.dwUniqueId != kUnitPlacingHiddenType)
      ++placeable;
  }
  // A lower bound, so that the two totals cannot agree merely because the sample data was not
  // loaded.
  EXPECT_GE(placeable, 50);
  EXPECT_EQ(listed, placeable);
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::string& a = items[i - 1].first;
    const std::string& b = items[i].first;
    // Neighbours are compared if they share a folder: "Units\Chess\Chess King" has the prefix
    // "Units\Chess\". At the top rfind finds nothing, and npos + 1 is 0, which gives an empty
    // prefix. LT is strict, so two equal names side by side fail too.
    if (a.substr(0, a.rfind('\\') + 1) == b.substr(0, b.rfind('\\') + 1) && b.find(a + "\\") != 0)
      EXPECT_LT(a, b);
  }
}

TEST_F(UnitPlacingTreeTest, AClickOnAFolderOpensAndClosesItAndOnTheSelectedTypeTakesItAgain) {
  HTREEITEM units = nullptr;
  for (HTREEITEM item = Next(TVGN_ROOT, nullptr); item != nullptr; item = Next(TVGN_NEXT, item)) {
    char text[128] = "";
    if (std::string(Item(item, text, sizeof text).pszText) == "Units") units = item;
  }
  ASSERT_NE(units, nullptr);
  auto expanded = [&](HTREEITEM item) {
    return (SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };
  auto click = [&](HTREEITEM item) {
    RECT rect{};
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it is going to
    // fill.
    std::memcpy(&rect, &item, sizeof item);
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(tree, &at);
    // NM_CLICK brings no position with it, so the tool has to find the item under the cursor. The
    // cursor is therefore put on the item's centre, in screen coordinates, before the message.
    XxxSetHeadlessCursorPos(at.x, at.y);
    NMHDR header{};
    header.hwndFrom = tree;
    header.idFrom = kUnitPlacingTree;
    header.code = NM_CLICK;
    return tool->OnCommand(WM_NOTIFY, kUnitPlacingTree, reinterpret_cast<LPARAM>(&header), view, nullptr);
  };
  ASSERT_FALSE(expanded(units));
  EXPECT_TRUE(click(units));
  EXPECT_TRUE(expanded(units));
  EXPECT_TRUE(click(units));
  EXPECT_FALSE(expanded(units));
  // The selected type clicked again is taken again; off every item the
  // click is not the tree's.
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(units));
  HTREEITEM type = Next(TVGN_CHILD, units);
  while (type != nullptr && Item(type, nullptr, 0).lParam == 0) type = Next(TVGN_NEXT, type);
  ASSERT_NE(type, nullptr);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(type));
  const DWORD data = static_cast<DWORD>(Item(type, nullptr, 0).lParam);
  // Empties the tool's selection while the tree's caret stays on the item. The tree would report
  // no change of selection for a click there, so the click itself has to take the type.
  tool->Select(view, 0);
  EXPECT_TRUE(click(type));
  EXPECT_EQ(tool->Selection().itemData, data);
  // Far below the last item, so the click hits none.
  POINT below{4, 4000};
  ClientToScreen(tree, &below);
  XxxSetHeadlessCursorPos(below.x, below.y);
  NMHDR header{};
  header.hwndFrom = tree;
  header.idFrom = kUnitPlacingTree;
  header.code = NM_CLICK;
  EXPECT_FALSE(tool->OnCommand(WM_NOTIFY, kUnitPlacingTree, reinterpret_cast<LPARAM>(&header), view, nullptr));
}

TEST_F(UnitPlacingTreeTest, TheTreeShowsTheEditorsStateImagesMadeOnce) {
  auto images = [&] {
    return reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_STATE, 0));
  };
  const HIMAGELIST list = images();
  ASSERT_NE(list, nullptr);
  int width = 0, height = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
  EXPECT_EQ(width, kUnitPlacingStateImageWidth);
  EXPECT_EQ(height, kUnitPlacingStateImageWidth);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);  // none, marked
  // SetUp has already called this once. The same list handle afterwards shows that a repeated call
  // makes no second list.
  tool->InitPalette();
  EXPECT_EQ(images(), list);
}

}  // namespace
