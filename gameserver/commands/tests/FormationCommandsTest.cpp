// Formation orders through the command container with the Move
// controller's own formations: units walk to their slots, the formation
// goes with its command, and a saved command keeps its formation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

struct FormationCommands : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    InstallGameMapSide();
    w->Main()->MakeCurrent();
    w->World().Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.5f;
    w->SetFrame(1);
    for (SHORT x : {20, 22, 24}) {
      SEntity* unit = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, 20, 0}, TT_SOLDIER,
                                                         1, nullptr, 0, nullptr, 0.0f);
      ASSERT_NE(unit, nullptr);
      units.push_back(unit);
      ids.Add(NEntityRefs::ToRef(unit->Id));
    }
  }
  void TearDown() override {
    w.reset();
    RemoveGameMapSide();
  }
  Complexid At(SHORT x, SHORT y) { return w->World().CellTarget(x, y); }
  CommandControl* Control() { return w->Commands(); }
  CmdFormation* Command() { return dynamic_cast<CmdFormation*>(Control()->GetFirstThinker()); }
  FormationGroup* Formation() {
    CmdFormation* command = Command();
    return command != nullptr ? static_cast<FormationGroup*>(command->GetFormation()) : nullptr;
  }
  std::vector<BYTE> SaveCommands() {
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    Control()->Serialize(stream);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  DWORD LoadCommands(const std::vector<BYTE>& bytes, DWORD mode, std::size_t size) {
    CXxxMemStream stream;
    std::vector<BYTE> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    stream.Open(mode, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
    try {
      Control()->Serialize(stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  }

  std::unique_ptr<CAttributeTestWorld> w;
  std::vector<SEntity*> units;
  CEntityRefArray ids;
};

TEST_F(FormationCommands, ThreeUnitsOrderedInFormationWalkToTheirSlots) {
  w->Server()->GetCommandContainer()->IssueFormation(ids, 1, 1, 0, At(40, 44));
  // The order runs in the first frame, the units' queues step in the next.
  w->Server()->Think();
  w->Server()->Think();
  FormationGroup* group = Formation();
  ASSERT_NE(group, nullptr);
  const DWORD id = group->GetId();
  EXPECT_NE(id, 0u);
  std::vector<MapPos> slots;
  for (SEntity* unit : units) {
    MapPos slot;
    ASSERT_TRUE(group->GetMemberGoal(unit, &slot));
    slots.push_back(slot);
    EXPECT_EQ(g_pCAMove->GetFormation(unit), group);
    EXPECT_EQ(g_pCAMove->GetFormationId(unit), id);
    EXPECT_EQ(g_pCAMove->GetMoveType(unit), eTypeFormation);
  }
  // Three slots, one for each, side by side.
  for (std::size_t i = 0; i < slots.size(); ++i)
    for (std::size_t j = i + 1; j < slots.size(); ++j) EXPECT_GE(slots[i].Distance(slots[j]), 1.0f);
  int frames = 2;
  for (; frames < 400 && Control()->GetThinkerCount() > 0; ++frames) w->Server()->Think();
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(units[i]->mpPos.Distance(slots[i]), 1.5f);
    EXPECT_TRUE(g_pCAMove->IsIdle(units[i]) || g_pCAMove->IsPassive(units[i]));
    EXPECT_EQ(g_pCAMove->GetFormation(units[i]), nullptr);
  }
  // The command went when the last unit arrived, and its formation with it.
  EXPECT_LT(frames, 400);
  EXPECT_EQ(Control()->GetThinkerCount(), 0u);
  EXPECT_EQ(FindFormationGroup(id), nullptr);
}

TEST_F(FormationCommands, ASavedCommandKeepsItsFormationAndEveryCutIsRefused) {
  w->Server()->GetCommandContainer()->IssueFormation(ids, 1, 1, 0, At(40, 44));
  for (int i = 0; i < 3; ++i) w->Server()->Think();
  FormationGroup* group = Formation();
  ASSERT_NE(group, nullptr);
  const DWORD id = group->GetId();
  std::vector<MapPos> slots;
  for (SEntity* unit : units) {
    MapPos slot;
    ASSERT_TRUE(group->GetMemberGoal(unit, &slot));
    slots.push_back(slot);
  }
  const std::vector<BYTE> saved = SaveCommands();
  for (SEntity* unit : units) g_pACommand->ClearCommands(unit);
  ASSERT_EQ(Control()->GetThinkerCount(), 0u);
  ASSERT_EQ(FindFormationGroup(id), nullptr);
  // Cut anywhere, the list is refused and leaves no command behind.
  for (std::size_t size = 0; size < saved.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(LoadCommands(saved, 3, size), XXX_E_STREAMREAD);
    EXPECT_EQ(Control()->GetThinkerCount(), 0u);
    EXPECT_EQ(FindFormationGroup(id), nullptr);
  }
  // Whole, the command comes back with its formation, not a new one.
  const DWORD next = g_pGameServer->m_pObjectIdTable->nextId;
  ASSERT_EQ(LoadCommands(saved, 3, saved.size()), 0u);
  FormationGroup* loaded = Formation();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetId(), id);
  EXPECT_EQ(FindFormationGroup(id), loaded);
  EXPECT_EQ(g_pGameServer->m_pObjectIdTable->nextId, next);
  for (std::size_t i = 0; i < units.size(); ++i) {
    MapPos slot;
    ASSERT_TRUE(loaded->GetMemberGoal(units[i], &slot));
    EXPECT_TRUE(slot.Equals(slots[i]));
  }
  EXPECT_NE(loaded->GetGround().m_dwStartFrame, 0u);
  // Read in another mode, the bytes are passed over and nothing is made.
  delete Command();
  EXPECT_EQ(FindFormationGroup(id), nullptr);
  ASSERT_EQ(LoadCommands(saved, 0, saved.size()), 0u);
  EXPECT_EQ(Formation(), nullptr);
  EXPECT_EQ(FindFormationGroup(id), nullptr);
}

TEST_F(FormationCommands, ACommandSavedBeforeItRanBuildsItsFormationOnceWhenItRuns) {
  w->Server()->GetCommandContainer()->IssueFormation(ids, 1, 1, 0, At(40, 44));
  ASSERT_NE(Command(), nullptr);
  ASSERT_EQ(Formation(), nullptr);
  CXxxObjectIdTable* table = g_pGameServer->m_pObjectIdTable;
  const DWORD next = table->nextId;
  const std::vector<BYTE> saved = SaveCommands();
  delete Command();
  ASSERT_EQ(Control()->GetThinkerCount(), 0u);
  // Read back, the command waits for its frame: no formation yet, no id
  // taken.
  ASSERT_EQ(LoadCommands(saved, 3, saved.size()), 0u);
  ASSERT_NE(Command(), nullptr);
  EXPECT_EQ(Formation(), nullptr);
  EXPECT_EQ(table->nextId, next);
  // It runs in the next frame and takes the id the unsaved game's command
  // takes.
  w->Server()->Think();
  FormationGroup* group = Formation();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetId(), next);
  EXPECT_EQ(table->nextId, next + 1);
  // The units' queues step in the frame after and walk in it.
  w->Server()->Think();
  for (SEntity* unit : units) EXPECT_EQ(g_pCAMove->GetFormation(unit), group);
}

TEST_F(FormationCommands, AFormationMarkAboveOneIsRefused) {
  w->Server()->GetCommandContainer()->IssueFormation(ids, 1, 1, 0, At(40, 44));
  w->Server()->Think();
  ASSERT_NE(Formation(), nullptr);
  std::vector<BYTE> saved = SaveCommands();
  for (SEntity* unit : units) g_pACommand->ClearCommands(unit);
  ASSERT_EQ(Control()->GetThinkerCount(), 0u);
  // The mark follows the facing (-360.0, no facing: bytes 00 00 B4 C3).
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i + 4 < saved.size(); ++i)
    if (saved[i] == 0 && saved[i + 1] == 0 && saved[i + 2] == 0xB4 && saved[i + 3] == 0xC3 && saved[i + 4] == 1)
      found.push_back(i + 4);
  ASSERT_EQ(found.size(), 1u);
  const std::size_t at = found[0];
  saved[at] = 2;
  EXPECT_EQ(LoadCommands(saved, 3, saved.size()), XXX_E_BADFORMAT);
  EXPECT_EQ(Control()->GetThinkerCount(), 0u);
}

}  // namespace
