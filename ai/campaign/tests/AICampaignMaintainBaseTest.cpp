// The maintained base's tactic on a running game server's world: its debug
// text and its record, and the standing buildings it takes in. The test
// world's entities stand in no world grid of their own, so the place's
// area query walks a bucket grid that holds the entities each test puts
// there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/campaign/AICampaignUpkeep.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/tests/BucketEntityGrid.h"

namespace {

// The entity table's answers with every entity in the one world the bucket
// grid holds, installed while it lives.
class CBaseWorldAccess : public CEntityWorldAccess {
 public:
  CBaseWorldAccess() : m_pPrevious(GetWorldAccess()) { SetWorldAccess(this); }
  ~CBaseWorldAccess() override { SetWorldAccess(m_pPrevious); }
  SWorld* GetWorld(const SEntity*) override { return &m_World; }

 private:
  IWorldAccess* m_pPrevious;
  SWorld m_World{};
};

class AICampaignMaintainBase : public AICampaignTest {
 protected:
  void SetUp() override {
    AICampaignTest::SetUp();
    bases = AINew<CAIP_BaseList>(&Player(), &Player());
    if (Player().m_pBaseList != nullptr) Player().m_pBaseList->Delete();
    Player().m_pBaseList = bases;
  }
  CAIP_BaseList* bases = nullptr;
};

TEST_F(AICampaignMaintainBase, TheTacticsRecordComesBackWhole) {
  CAITactics_Campaign_MaintainBase::SOrder order;
  order.location = Place(31, 30, 6.0f);
  order.alWorkers[0] = -1;
  order.alWorkers[1] = 0;
  order.alWorkers[2] = 5;
  // Made directly, the tactic stays even without buildings.
  auto* tactic = Keep(AINew<CAITactics_Campaign_MaintainBase>(&Player(), &Player(), order));
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->GetJoined(), 0u);
  auto* base = dynamic_cast<CAIP_Base*>(tactic->GetBase());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetName(),
            std::string(" ") + Player().GetPlayerName() + " " + std::to_string(bases->GetBaseCount()) + ".Base");
  std::string goal;
  tactic->PrintGoal(goal);
  EXPECT_EQ(goal, "(UId " + std::to_string(tactic->m_hBase.id) + ") Num buildings ,0 (Worker -1,0,5)");
  // A base without buildings adds no site.
  Advance(CAITactics_Campaign_MaintainBase::kInterval);
  tactic->Think();
  const std::vector<BYTE> record = SaveState(*tactic);
  tactic->Delete();
  // The base belongs to the base list: it stays.
  EXPECT_TRUE(bases->HasBase(base));
  CAITactics_Campaign_MaintainBase* loaded = nullptr;
  ASSERT_EQ(LoadState(record, &loaded), 0u);
  Keep(loaded);
  EXPECT_EQ(loaded->GetBase(), base);
  EXPECT_EQ(loaded->m_alWorkers[2], 5);
  EXPECT_EQ(loaded->m_dwWantedBuildings, 0u);
  EXPECT_FLOAT_EQ(loaded->m_Location.xmGetRadius(), 6.0f);
  EXPECT_EQ(SaveState(*loaded), record);
}

// A maintain-base order over a place takes in the player's buildings that
// stand in it: each joins the new base (the first with a building element
// founds it) and the passive rebuild as a site of its own; the player's
// unit there, an enemy's building there and the player's building outside
// the place stay out.
TEST_F(AICampaignMaintainBase, ItTakesInThePlayersStandingBuildingsInThePlace) {
  IEntityGridAccess* const kept = GetEntityGridAccess();
  {
    CBucketEntityGrid grid(kTestMapSize * 2);
    CBaseWorldAccess access;
    constexpr DWORD kTower = 46;
    constexpr DWORD kBarracks = 27;
    auto put = [&](SAIEntity* record) {
      grid.Put(record->pEntity);
      return record;
    };
    SAIEntity* tower = put(Unit(kTower, 30, 30));
    SAIEntity* barracks = put(Unit(kBarracks, 33, 31));
    SAIEntity* soldier = put(Unit(kCampaignTestSwordsman, 31, 29));
    put(Unit(kTower, 29, 32, kAITestEnemySlot));
    SAIEntity* far = put(Unit(kTower, 50, 50));
    ASSERT_TRUE(tower->HoldsEntity());
    const DWORD before = bases->GetBaseCount();
    CAITactics_Campaign_MaintainBase::SOrder order;
    order.location = Place(31, 30, 6.0f);
    order.alWorkers[0] = 3;
    CAITactics_Campaign_MaintainBase* tactic = CAITactics_Campaign_MaintainBase::Make(&Player(), order);
    ASSERT_NE(tactic, nullptr);
    Keep(tactic);
    EXPECT_EQ(tactic->GetJoined(), 2u);
    auto* base = dynamic_cast<CAIP_Base*>(tactic->GetBase());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(bases->GetBaseCount(), before + 1);
    EXPECT_EQ(base->GetMemberCount(), 2u);
    ASSERT_NE(base->m_pFounder, nullptr);
    CAITactics_PassiveRebuild* rebuild = CAITactics_PassiveRebuild::FindOrCreate(&Player());
    ASSERT_NE(rebuild, nullptr);
    std::vector<EntityId> sites;
    for (const CAITactics_PassiveRebuild::SSite& site : rebuild->GetSites()) sites.push_back(site.idBuilding);
    ASSERT_EQ(sites.size(), 2u);
    auto isSite = [&](const SAIEntity* record) {
      return std::any_of(sites.begin(), sites.end(),
                         [&](const EntityId& id) { return id.SameEntity(record->pEntity->Id); });
    };
    EXPECT_TRUE(isSite(tower));
    EXPECT_TRUE(isSite(barracks));
    EXPECT_FALSE(isSite(soldier));
    EXPECT_FALSE(isSite(far));
    std::string goal;
    tactic->PrintGoal(goal);
    EXPECT_EQ(goal, "(UId " + std::to_string(tactic->m_hBase.id) + ") Num buildings ,2 (Worker 3,-1,-1)");
  }
  SetEntityGridAccess(kept);
}

}  // namespace
