// The conversion of workers into warriors and back at a building: the
// building's count and limit, the research that gives the veteran type,
// the refusals, the message of a morph that is not allowed, the row and
// the saved form.
#include <gtest/gtest.h>

#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/elements/Conditions.h"
#include "spells/area/WorkerToWarrior.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/MorphController.h"

namespace worker_to_warrior_test {

using namespace spell_test;

constexpr WORD kResearchType = TT_TOWER;

class WorkerToWarriorTest : public ShiftWorldTest {
 protected:
  void SetUp() override {
    ShiftWorldTest::SetUp();
    m_Listener.Subscribe(w.Server()->m_pMessageControl, kConversionRefusedMessage);
  }
  void TearDown() override {
    SetResearched(false);
    ShiftWorldTest::TearDown();
  }
  static SEntityTypeKey Key(WORD type) { return SEntityTypeKey{type, TestTypeUniqueId(type)}; }
  CSpellWorkerToWarrior Spell() const {
    return CSpellWorkerToWarrior(Key(TT_WORKER), Key(TT_SOLDIER), Key(TT_ARCHER), Key(kResearchType));
  }
  // A built building of player 1 that has made `count` of `limit`
  // conversions.
  SEntity* Building(LONG count, DWORD limit) {
    SEntity* b = At(20.0f, 20.0f, 1, TT_BUILDING);
    OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(b);
    EXPECT_NE(part, nullptr);
    if (part == nullptr) return b;
    part->Progress = 100.0f;
    part->Counters[1] = count;
    part->ShellValues[0] = limit;
    part->Clearing = 0;
    return b;
  }
  static void SetResearched(bool done) {
    g_aPlayerRecords[1].awTypeCounters.at(static_cast<std::size_t>(kResearchType) * kTypeCounterCount +
                                          kConditionWordCount) = done ? 1 : 0;
  }
  // Casts in an acting run and lets the Morph controller carry out what was
  // queued; answers the caster's type afterwards.
  const SEntityType* Cast(SEntity* caster, SEntity* building, DWORD mode = 1, float* total = nullptr) {
    CSpellWorkerToWarrior spell = Spell();
    SActionContext run = Context(caster, building, mode);
    spell.Execute(&run);
    if (total != nullptr) *total = run.fTotalA;
    g_pCAMorph->Step();
    return caster->pType;
  }
  std::vector<LONG> Posted() {
    std::vector<LONG> values;
    while (CMessage* message = m_Listener.GetNextMessage(w.Server()->m_pMessageControl))
      values.push_back(static_cast<const CSvMsg_1Entity1Param*>(message)->m_lValue);
    return values;
  }

  CMessageControl m_Listener{"ConversionTestListener"};
};

// A worker becomes the warrior type before the research and the veteran
// type after it, each time using up one conversion; a warrior becomes a
// worker and gives one back.
TEST_F(WorkerToWarriorTest, WorkersBecomeWarriorsOrVeteransAndWarriorsWorkersAgain) {
  SEntity* building = Building(2, 3);
  SEntity* worker = At(18.0f, 20.0f, 1, TT_WORKER);
  EXPECT_EQ(Cast(worker, building), &w.World().Type(TT_SOLDIER));
  EXPECT_EQ(GetConversionCount(building), 1);
  SetResearched(true);
  SEntity* second = At(18.0f, 22.0f, 1, TT_WORKER);
  EXPECT_EQ(Cast(second, building), &w.World().Type(TT_ARCHER));
  EXPECT_EQ(GetConversionCount(building), 0);
  // The warrior goes back to work and the building has one to give again.
  EXPECT_EQ(Cast(worker, building), &w.World().Type(TT_WORKER));
  EXPECT_EQ(GetConversionCount(building), 1);
  EXPECT_TRUE(Posted().empty());
}

// What a building refuses: nothing changes, neither the caster nor the
// count; an estimate counts once and changes nothing either.
TEST_F(WorkerToWarriorTest, ABuildingRefusesAtItsLimitAndWhenItCannotConvert) {
  struct Case {
    const char* what;
    WORD casterType;
    LONG count;
    DWORD limit;
    float progress;
    DWORD clearing;
  };
  const Case cases[] = {
      {"a worker when nothing is left to give", TT_WORKER, 0, 3, 100.0f, 0},
      {"a warrior at the limit", TT_SOLDIER, 3, 3, 100.0f, 0},
      {"a building without a limit", TT_WORKER, 2, 0, 100.0f, 0},
      {"a building not yet built", TT_WORKER, 2, 3, 99.9f, 0},
      {"a building clearing its ground", TT_WORKER, 2, 3, 100.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* building = Building(c.count, c.limit);
    OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(building);
    part->Progress = c.progress;
    part->Clearing = c.clearing;
    SEntity* caster = At(18.0f, 20.0f, 1, c.casterType);
    float total = -1.0f;
    EXPECT_EQ(Cast(caster, building, 1, &total), &w.World().Type(c.casterType));
    EXPECT_EQ(GetConversionCount(building), c.count);
    Cast(caster, building, 2, &total);
    EXPECT_EQ(total, 0.0f);
    part->Clearing = 0;
  }
  // One below the limit a warrior is still taken back.
  SEntity* building = Building(2, 3);
  SEntity* warrior = At(18.0f, 20.0f, 1, TT_SOLDIER);
  float total = 0.0f;
  EXPECT_EQ(Cast(warrior, building, 2, &total), &w.World().Type(TT_SOLDIER));
  EXPECT_EQ(total, 1.0f);
  EXPECT_EQ(GetConversionCount(building), 2);
  EXPECT_EQ(Cast(warrior, building), &w.World().Type(TT_WORKER));
  EXPECT_EQ(GetConversionCount(building), 3);
  EXPECT_TRUE(Posted().empty());
}

// When the player has no room for the new type the building's owner hears
// of it (message 28 about the building) and nothing changes.
TEST_F(WorkerToWarriorTest, AMorphWithoutRoomIsAnnouncedForTheBuilding) {
  SquareBaseShell* worker = w.World().Type(TT_WORKER).SquareBaseShell.get();
  SquareBaseShell* soldier = w.World().Type(TT_SOLDIER).SquareBaseShell.get();
  ASSERT_NE(worker, nullptr);
  ASSERT_NE(soldier, nullptr);
  const auto workerRoom = worker->HeadRoom[0];
  const auto soldierRoom = soldier->HeadRoom[0];
  SPlayerRecord& record = g_aPlayerRecords[1];
  const LONG used = record.aiHeadroomUsed[0];
  worker->HeadRoom[0] = -1;
  soldier->HeadRoom[0] = -3;
  record.aiHeadroomUsed[0] = record.aiHeadroomProvided[0];
  SEntity* building = Building(2, 3);
  SEntity* caster = At(18.0f, 20.0f, 1, TT_WORKER);
  EXPECT_EQ(Cast(caster, building), &w.World().Type(TT_WORKER));
  EXPECT_EQ(GetConversionCount(building), 2);
  EXPECT_EQ(Posted(), std::vector<LONG>{1});
  worker->HeadRoom[0] = workerRoom;
  soldier->HeadRoom[0] = soldierRoom;
  record.aiHeadroomUsed[0] = used;
}

// The row puts the four types in place; the record made by hand (the spell
// entity's record, then the four keys) reads back and cut short it is
// refused.
TEST_F(WorkerToWarriorTest, TheRowAndTheRecordMadeByHand) {
  XxxRegisterCompositeBuilders();
  CActionParamList params;
  for (DWORD i = 0; i < 4; ++i) params.AddReference(SActionRef{i + 4, 1004 + i});
  ChainPtr chain(BuildActionElementFromParams(30003, params));
  auto* built = Only<CSpellWorkerToWarrior>(chain.get());
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->m_Worker.dwUniqueId, 1004u);
  EXPECT_EQ(built->m_Warrior.dwUniqueId, 1005u);
  EXPECT_EQ(built->m_Veteran.dwUniqueId, 1006u);
  EXPECT_EQ(built->m_Research.dwIndex, 7u);
  EXPECT_EQ(built->m_Filter.bAreaKind, 1);
  EXPECT_EQ(built->m_Filter.bRelationMode, 2);
  EXPECT_EQ(built->m_Filter.fRadius, 1.0f);
  std::vector<BYTE> bytes;
  PutDword(bytes, ClassId("CSpellWorkerToWarrior"));
  PutDword(bytes, 0);       // handle id: a new one
  PutDword(bytes, 0);       // damage type index
  PutDword(bytes, 0);       // its unique id
  PutDword(bytes, 0);       // filter flags
  PutFloat(bytes, 1.0f);    // radius
  PutDword(bytes, 0x0201);  // area mode 1, relation 2
  PutDword(bytes, 0);       // reserved
  PutDword(bytes, 0);       // count limit
  PutFloat(bytes, 0.0f);    // inner radius
  PutFloat(bytes, 0.0f);    // rectangle
  PutFloat(bytes, 0.0f);
  PutDword(bytes, 0);       // no outer chain
  PutDword(bytes, 0);       // no inner chain
  for (DWORD word : {4u, 1004u, 5u, 1005u, 6u, 1006u, 7u, 1007u}) PutDword(bytes, word);
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  ASSERT_EQ(code, 0u);
  auto* spell = dynamic_cast<CSpellWorkerToWarrior*>(loaded.get());
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(spell->m_Worker.dwIndex, 4u);
  EXPECT_EQ(spell->m_Research.dwUniqueId, 1007u);
  EXPECT_EQ(spell->m_Filter.bAreaKind, 1);
  std::vector<BYTE> again = SaveElement(spell);
  ASSERT_EQ(again.size(), bytes.size());
  std::copy(bytes.begin() + 4, bytes.begin() + 8, again.begin() + 4);
  EXPECT_EQ(again, bytes);
  for (std::size_t keep : {bytes.size() - 1, bytes.size() - 32}) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    ElementPtr none(LoadElement(cut, &code));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(code, 0x80048005u) << keep;
  }
}

}  // namespace worker_to_warrior_test
