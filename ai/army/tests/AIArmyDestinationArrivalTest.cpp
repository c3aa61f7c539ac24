// The army destination tactic on the AI's test world with the path
// finder's walking distances: once its army's centre lies within the
// radius, only the members that the walk brings within it leave the army;
// a member as near in a straight line but behind a wall stays, also when
// the tactic was saved and read back on the way.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AIMapDistance.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/objects/AISave.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "ai/tests/AIMapShelterTest.h"
#include "ai/tests/AITestWorld.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "gameserver/pathfinder/PathCore.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"

namespace {

constexpr DWORD kArrivalSwordsman = 12;

class AIArmyDestinationArrival : public AIMapShelterTest {
 protected:
  void SetUp() override {
    InitFastMathTables();
    InitDistanceTable();
    AIMapShelterTest::SetUp();
    AIEnsureMilitary(player);
    player->m_bThinking = 1;
    player->m_dwClock = 1000;
  }
  void TearDown() override {
    if (tactic != nullptr) tactic->Delete();
    tactic = nullptr;
    for (SAIEntity* record : units) record->ReleaseRecord();
    units.clear();
    AIMapShelterTest::TearDown();
  }
  // A swordsman of the player with its mover element, in the tactic's army.
  SAIEntity* Member(SHORT x, SHORT y) {
    SEntity* unit = world.SpawnOf(kArrivalSwordsman, kAITestSlot, x, y);
    EXPECT_NE(unit, nullptr);
    SAIEntity* record = player->GetEntityRecord(unit);
    record->Bind(player, unit);
    record->apElements[eAIElementMover] = AICreateMoverElement(*player, *record, unit);
    units.push_back(record);
    tactic->GetArmy()->AddUnit(record);
    return record;
  }
  // The tactic's record as the player's save writes it, and read back as
  // its load does.
  std::vector<BYTE> Save(CAITactics_ArmyDestination& saved) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, player);
      AIResetCheckWords(stream);
      saved.Serialize(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  CAITactics_ArmyDestination* Load(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, player);
    player->m_pCurrentArchive = &stream;
    CAITactics_ArmyDestination* read = nullptr;
    try {
      read = CVirtualClassType::LoadObjectAs<CAITactics_ArmyDestination>(stream);
    } catch (CXxxCException& e) {
      ADD_FAILURE() << std::hex << e.GetCode();
    }
    player->m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    return read;
  }
  bool InArmy(SAIEntity* record) {
    const CAIE_Army* element = AIArmyElementOf(record, false);
    return element != nullptr && element->GetArmy() == tactic->GetArmy();
  }

  CAITactics_ArmyDestination* tactic = nullptr;
  std::vector<SAIEntity*> units;
};

class AIArmyDestinationArrivals : public AIArmyDestinationArrival, public ::testing::WithParamInterface<bool> {};

// Thought on as made, or saved and read back before the think (its
// distance map made again from the destination and radius): the same
// members leave.
TEST_P(AIArmyDestinationArrivals, OnlyTheMembersTheWalkBringsWithinTheRadiusLeave) {
  // A wall at column 30 from row 0 to row 49: from the destination (20, 10)
  // the way to (40, 10) runs around its end.
  Wall(30, 0, 50);
  tactic = AINew<CAITactics_ArmyDestination>(player, player);
  tactic->SetDestination(Cell(20, 10), 12.0f, false);
  ASSERT_NE(tactic->GetArmy(), nullptr);
  SAIEntity* near = Member(22, 10);
  SAIEntity* open = Member(20, 24);
  SAIEntity* behind = Member(40, 10);
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_EQ(army->GetMemberCount(), 3u);
  army->m_Center.Refresh(true);
  ASSERT_LE(army->xmGetDistFromPos(Cell(20, 10)), 12.0f);
  bool reached = false;
  ASSERT_GT(tactic->GetMapDistance()->GetDistance(behind->pEntity->mpPos, &reached), 12.0f);
  if (GetParam()) {
    // The tactic goes before its record is read (its handle is read
    // again); its army stays.
    const std::vector<BYTE> bytes = Save(*tactic);
    tactic->Delete();
    tactic = Load(bytes);
    ASSERT_NE(tactic, nullptr);
    ASSERT_EQ(tactic->GetArmy(), army);
  }
  tactic->Think();
  EXPECT_FALSE(InArmy(near));
  EXPECT_FALSE(InArmy(open));
  EXPECT_TRUE(InArmy(behind));
  EXPECT_EQ(army->GetMemberCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AsMadeAndLoaded, AIArmyDestinationArrivals, ::testing::Bool());

}  // namespace
