#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

// One placed tree or soldier of the stored entity list: type, stored id
// (kind 1, slot 0, the number), owner 0, map 0, cell, centre, then the
// state block with the given leaves (none: no state block).
scenario_bytes::ChunkBytes SraEntity(DWORD type, DWORD number, SHORT x,
                                     const std::vector<scenario_bytes::ChunkBytes>& state) {
  using namespace scenario_bytes;
  std::vector<ChunkBytes> record = {ChunkBlock(
      10, {ChunkValue<DWORD>(10, type),
           ChunkBlock(20, {ChunkValue<BYTE>(10, 1), ChunkValue<WORD>(20, 0), ChunkValue<DWORD>(30, number)}),
           ChunkValue<BYTE>(30, 0), ChunkValue<DWORD>(40, 0),
           ChunkBlock(50, {ChunkValue<SHORT>(10, x), ChunkValue<SHORT>(20, 0), ChunkValue<SHORT>(30, 30)}),
           ChunkBlock(70, {ChunkValue<float>(10, x + 0.5f), ChunkValue<float>(20, 0.0f),
                           ChunkValue<float>(30, 30.5f)})})};
  if (!state.empty()) record.push_back(ChunkBlockOf(30, state));
  return ChunkBlockOf(20, record);
}

// The game's start reads a hand-made entity list of one scenario whose
// only map is the attribute test world's (players 0, 1, 2 and the neutral
// slot): wood trees of 500 by their type.
class ScenarioResourceAmountTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  ScenarioResourceAmountTest() {
    m_World = std::make_unique<CAttributeTestWorld>();
    // Trees belong to the neutral slot, which takes part here.
    g_aPlayerRecords[kEntityOwnerNeutral].dwFlags |= kPlayerFlagActive;
    OnHarvestShell& tree = *m_World->World().Type(TT_TREE).OnHarvestShell;
    tree.fResourceAmount = 500.0f;
    tree.cResourceType = kResourceKindWood;
    m_Scenario.pFirstMap = m_World->World().Map();
  }
  // The map is the test world's own.
  ~ScenarioResourceAmountTest() override { m_Scenario.pFirstMap = nullptr; }

  // Loads the entities and gives the placed one of that stored number.
  SEntity* LoadOne(const scenario_bytes::ChunkBytes& entity, DWORD number) {
    m_Scenario.m_PlacedEntities = scenario_bytes::ChunkStream({scenario_bytes::ChunkValue<DWORD>(2, 1), entity});
    SScenarioGameStart start;
    start.pScenario = &m_Scenario;
    EXPECT_EQ(LoadScenarioEntities(m_World->World().Manager(), start), XXX_OK);
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (e->dwScenarioId == number) return e;
    return nullptr;
  }

  std::unique_ptr<CAttributeTestWorld> m_World;
  CScenario m_Scenario{false};
};

DWORD SraNaNBits() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DWORD bits = 0;
  std::memcpy(&bits, &nan, sizeof bits);
  return bits;
}

// The stored amount of the tree's own kind (leaf 41, wood) is the amount
// the game starts the tree with; a tree without it keeps its type's; a
// leaf of another kind, an amount below 0 or not a number changes nothing.
TEST_F(ScenarioResourceAmountTest, TheStoredAmountOfTheUnitsKindIsItsAmountInTheGame) {
  using namespace scenario_bytes;
  struct SCase {
    const char* what;
    std::vector<ChunkBytes> state;
    float expected;
  };
  const SCase cases[] = {
      {"no state block", {}, 500.0f},
      {"hit points only", {ChunkValue<float>(20, 7.0f)}, 500.0f},
      {"wood 123.5", {ChunkValue<float>(41, 123.5f)}, 123.5f},
      {"wood 0", {ChunkValue<float>(41, 0.0f)}, 0.0f},
      {"wood 999999", {ChunkValue<float>(41, 999999.0f)}, 999999.0f},
      {"gold on a tree", {ChunkValue<float>(40, 77.0f)}, 500.0f},
      {"gem on a tree", {ChunkValue<float>(42, 77.0f)}, 500.0f},
      {"wood below 0", {ChunkValue<float>(41, -1.0f)}, 500.0f},
      {"wood not a number", {ChunkValue<DWORD>(41, SraNaNBits())}, 500.0f},
      {"wood then gold", {ChunkValue<float>(41, 250.0f), ChunkValue<float>(40, 9.0f)}, 250.0f},
  };
  DWORD number = 100;
  SHORT x = 10;
  for (const SCase& c : cases) {
    ++number;
    SEntity* tree = LoadOne(SraEntity(TestTypeUniqueId(TT_TREE), number, x, c.state), number);
    x = static_cast<SHORT>(x + 4);
    ASSERT_NE(tree, nullptr) << c.what;
    EXPECT_EQ(g_pCAOnGather->GetAmount(tree), c.expected) << c.what;
  }
}

// A unit without a resource takes a stored amount as nothing: it is placed
// as without the leaf.
TEST_F(ScenarioResourceAmountTest, AUnitWithoutAResourcePassesTheAmountOver) {
  using namespace scenario_bytes;
  SEntity* soldier =
      LoadOne(SraEntity(TestTypeUniqueId(TT_SOLDIER), 200, 10, {ChunkValue<float>(41, 50.0f)}), 200);
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(g_pCAOnGather->GetResourceKind(soldier), -1);
  EXPECT_EQ(g_pCAOnGather->GetAmount(soldier), 0.0f);
}

}  // namespace
