// The campaign attack army: the gathering attack army at the main base
// with the production switched by its power, the waves that leave once
// their time has come and the force exceeds the required power, the
// simpler test variant, the debug text and the records (the military
// base's kind byte among them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsKamikaze.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {

using CCampaign = CAITactics_Campaign_Military1;

class AICampaignMilitary : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    AIEnsureMilitary(&Player());
    m_pProduction = Tactic<CAITactics_Campaign_Produce1>(&Player(), nullptr, nullptr);
  }
  // The main base at (20, 20) with n soldiers in its army.
  CAIP_Army* MainBase(int n) {
    m_pBase = Base(20, 20, 4.0f);
    auto* army = dynamic_cast<CAIP_Army*>(m_pBase->GetLobbyArmy());
    EXPECT_NE(army, nullptr);
    for (int i = 0; i < n && army != nullptr; ++i) Join(Unit(TT_SOLDIER, static_cast<SHORT>(14 + 2 * i), 26), army);
    return army;
  }
  std::string Text(const CAIThink* tactic) {
    char buffer[256] = {};
    tactic->GetDebugText(buffer, sizeof buffer);
    return buffer;
  }
  // The object's record with its class id, as the player's save writes
  // it, and the object its class's creator reads from it.
  std::vector<BYTE> SaveObject(CAIChainElement& object) {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AISetStreamPlayer(&stream, &Player());
      AIResetCheckWords(stream);
      object.Serialize(stream);
      AISetStreamPlayer(nullptr, nullptr);
    }
    return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
  }
  CAIThink* LoadObject(std::vector<BYTE> bytes, DWORD* code) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    AISetStreamPlayer(&stream, &Player());
    AIResetCheckWords(stream);
    Player().m_pCurrentArchive = &stream;
    CAIThink* node = nullptr;
    *code = 0;
    try {
      CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(XxxReadDword(stream));
      node = type != nullptr && type->creator != nullptr ? dynamic_cast<CAIThink*>(type->creator(stream)) : nullptr;
      if (node == nullptr) *code = XXX_E_FAIL;
      else if (stream.GetRemaining() != 0) *code = 1;
    } catch (CXxxCException& e) {
      *code = e.GetCode();
    }
    Player().m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    if (node != nullptr) m_Tactics.push_back(node);
    return node;
  }

  CAITactics_Campaign_Produce1* m_pProduction = nullptr;
  CAIP_Base* m_pBase = nullptr;
};

TEST_F(AICampaignMilitary, AWaveThatNeverLeavesKeepsTheProductionOnWhileTheForceIsBelowThePower) {
  CAIP_Army* baseArmy = MainBase(3);
  auto* tactic = Tactic<CCampaign>(&Player(), m_pProduction, 999999u, 999999.0f);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_dwNextAttack, 999999u);
  EXPECT_EQ(tactic->m_fIncrement, 0.0f);
  m_pProduction->SetActive(false);
  m_pProduction->Deactivate();
  tactic->Think();
  // Production on, and the base army's units went into the attack army.
  EXPECT_TRUE(m_pProduction->IsActive());
  EXPECT_TRUE(m_pProduction->IsSwitchedOn());
  CAIP_Army* army = tactic->GetAttackArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), " Main  2.AttackArmy");
  EXPECT_EQ(army->GetMemberCount(), 3u);
  EXPECT_EQ(baseArmy->GetMemberCount(), 0u);
  CAITactics_Army_BaseDefend1* gathering = tactic->GetGatheringTactic();
  ASSERT_NE(gathering, nullptr);
  EXPECT_EQ(gathering->GetArmy(), army);
  EXPECT_EQ(gathering->GetBase(), m_pBase);
  // However late, a force below the power never leaves.
  for (DWORD clock : {20000u, 2000000u}) {
    Player().m_dwClock = clock;
    tactic->Think();
    EXPECT_EQ(tactic->GetAttackArmy(), army);
    EXPECT_TRUE(m_pProduction->IsSwitchedOn());
    EXPECT_EQ(tactic->m_dwNextAttack, 999999u);
  }
  EXPECT_GT(CCampaign::ArmyPower(army), 0.0f);
  // A force above the power rests the production.
  tactic->m_fRequiredPower = 0.0f;
  tactic->m_dwNextAttack = 0xFFFFFFFFu;
  tactic->Think();
  EXPECT_FALSE(m_pProduction->IsSwitchedOn());
}

TEST_F(AICampaignMilitary, ABaseArmyOfOneUnitNeverBecomesAnAttackArmy) {
  MainBase(1);
  auto* tactic = Tactic<CCampaign>(&Player(), m_pProduction, 1000u, 10.0f);
  tactic->Think();
  EXPECT_EQ(tactic->GetAttackArmy(), nullptr);
  EXPECT_EQ(tactic->GetGatheringTactic(), nullptr);
  EXPECT_EQ(m_pBase->m_dwArmyCounter, 1u);
  EXPECT_EQ(Text(tactic), " ArmyPower: 0/10  SecToAttack: -9");
}

TEST_F(AICampaignMilitary, TheWaveLeavesWhenItsTimeHasComeAndItIsStrongEnough) {
  MainBase(2);
  auto* tactic = Tactic<CCampaign>(&Player(), m_pProduction, 5000u, 999999.0f);
  tactic->Think();
  CAIP_Army* army = tactic->GetAttackArmy();
  ASSERT_NE(army, nullptr);
  // The time has passed, the force is not stronger: nothing leaves and the
  // time stays.
  tactic->SetAttackParameters(9000u, 5000u, 999999.0f, 50.0f);
  tactic->Think();
  EXPECT_EQ(tactic->GetAttackArmy(), army);
  EXPECT_EQ(tactic->m_dwNextAttack, 9000u);
  EXPECT_EQ(Text(tactic).rfind(" ArmyPower: ", 0), 0u);
  EXPECT_NE(Text(tactic).find("/999999  SecToAttack: -1"), std::string::npos);
  // Stronger now: the wave leaves under the kamikaze attack.
  tactic->SetAttackParameters(9000u, 5000u, 0.0f, 50.0f);
  const CXxxObjectHandle gathering = tactic->GetGatheringTactic()->GetHandle();
  tactic->Think();
  EXPECT_EQ(tactic->GetAttackArmy(), nullptr);
  EXPECT_EQ(gathering.GetObject(), nullptr);
  auto* attack = dynamic_cast<CAITactics_Army_KamikazeAttack*>(army->GetOrder());
  ASSERT_NE(attack, nullptr);
  m_Tactics.push_back(attack);
  EXPECT_EQ(attack->GetArmy(), army);
  EXPECT_EQ(tactic->m_fRequiredPower, 50.0f);
  EXPECT_EQ(tactic->m_dwNextAttack, Player().m_dwClock + 5000u);
  EXPECT_EQ(Text(tactic), " ArmyPower: 0/50  SecToAttack: 5");
  // The next army gathers again; it needs 50 more.
  Join(Unit(TT_SOLDIER, 30, 30), dynamic_cast<CAIP_Army*>(m_pBase->GetLobbyArmy()));
  Join(Unit(TT_SOLDIER, 31, 30), dynamic_cast<CAIP_Army*>(m_pBase->GetLobbyArmy()));
  tactic->Think();
  ASSERT_NE(tactic->GetAttackArmy(), nullptr);
  EXPECT_STREQ(tactic->GetAttackArmy()->GetName(), " Main  3.AttackArmy");
  // Deleting the tactic takes its gathering tactic, not the army.
  CAIP_Army* second = tactic->GetAttackArmy();
  const CXxxObjectHandle secondGathering = tactic->GetGatheringTactic()->GetHandle();
  ForgetTactic(tactic);
  tactic->Delete();
  EXPECT_EQ(secondGathering.GetObject(), nullptr);
  EXPECT_NE(second->GetHandle().GetObject(), nullptr);
}

TEST_F(AICampaignMilitary, WithoutItsProductionTacticTheWavesGoOn) {
  MainBase(2);
  auto* tactic = Tactic<CCampaign>(&Player(), m_pProduction, 5000u, 0.0f);
  ForgetTactic(m_pProduction);
  m_pProduction->Delete();
  m_pProduction = nullptr;
  tactic->Think();
  CAIP_Army* army = tactic->GetAttackArmy();
  ASSERT_NE(army, nullptr);
  Player().m_dwClock = 20000;
  tactic->Think();
  EXPECT_EQ(tactic->GetAttackArmy(), nullptr);
  if (CAIP* order = army->GetOrder()) m_Tactics.push_back(dynamic_cast<CAIThink*>(order));
}

TEST_F(AICampaignMilitary, TheTestVariantNeedsSixUnitsAndATargetInRange) {
  CAIP_Army* baseArmy = MainBase(5);
  auto* tactic = Tactic<CAITactics_MilitaryTest1>(&Player());
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, 1500u);
  CAIP_MilitaryEB* far = EnemyBlock(20, 20 + 44, 1);
  (void)far;
  // Too close and five units: nothing.
  EnemyBlock(30, 20, 1);
  tactic->Think();
  EXPECT_EQ(CAIHandle<CAIP_Army>(tactic->m_hAttackArmy).Get(), nullptr);
  Join(Unit(TT_SOLDIER, 24, 26), baseArmy);
  tactic->Think();
  // Six units, but every block is nearer than 60 (the map is small).
  EXPECT_EQ(CAIHandle<CAIP_Army>(tactic->m_hAttackArmy).Get(), nullptr);
}

TEST_F(AICampaignMilitary, TheRecordsReadBackAndTheMilitaryBaseCarriesItsKind) {
  MainBase(2);
  auto* tactic = Tactic<CCampaign>(&Player(), m_pProduction, 5000u, 120.0f);
  tactic->SetAttackParameters(7000u, 6000u, 130.0f, 25.0f);
  tactic->Think();
  ASSERT_NE(tactic->GetAttackArmy(), nullptr);
  const std::vector<BYTE> bytes = SaveObject(*tactic);
  // Registered: no kind byte; the fields end the record.
  const std::size_t own = 4 + 4 + 4 + 4 + 3 * 4;
  ASSERT_GT(bytes.size(), own);
  CAIP_Army* army = tactic->GetAttackArmy();
  CAITactics_Army_BaseDefend1* gathering = tactic->GetGatheringTactic();
  tactic->m_hGathering = CXxxObjectHandle();
  ForgetTactic(tactic);
  tactic->Delete();
  DWORD code = 0;
  auto* loaded = dynamic_cast<CCampaign*>(LoadObject(bytes, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_dwNextAttack, 7000u);
  EXPECT_EQ(loaded->m_dwInterval, 6000u);
  EXPECT_EQ(loaded->m_fRequiredPower, 130.0f);
  EXPECT_EQ(loaded->m_fIncrement, 25.0f);
  EXPECT_EQ(loaded->GetAttackArmy(), army);
  EXPECT_EQ(loaded->GetProduction(), m_pProduction);
  EXPECT_EQ(loaded->GetGatheringTactic(), gathering);
  EXPECT_EQ(SaveObject(*loaded), bytes);
  // Cut short.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 3);
  ForgetTactic(loaded);
  loaded->m_hGathering = CXxxObjectHandle();
  loaded->Delete();
  EXPECT_EQ(LoadObject(cut, &code), nullptr);
  EXPECT_EQ(code, 0x80048005u);

  // The plain base and the test variant travel under the base's class id
  // with a kind byte first.
  auto* plain = Tactic<CAITactics_Military>(&Player(), 1000u);
  plain->m_dwLastReinforceTime = 0;
  const std::vector<BYTE> plainBytes = SaveObject(*plain);
  auto* test = Tactic<CAITactics_MilitaryTest1>(&Player());
  test->m_hAttackArmy = army->GetHandle();
  const std::vector<BYTE> testBytes = SaveObject(*test);
  ASSERT_GT(plainBytes.size(), 5u);
  EXPECT_EQ(plainBytes[4], 0);
  EXPECT_EQ(testBytes[4], 1);
  EXPECT_EQ(testBytes.size(), plainBytes.size() + 8);
  for (CAIThink* node : {static_cast<CAIThink*>(plain), static_cast<CAIThink*>(test)}) {
    ForgetTactic(node);
    node->Delete();
  }
  auto* plainLoaded = LoadObject(plainBytes, &code);
  ASSERT_EQ(code, 0u);
  EXPECT_STREQ(plainLoaded->GetClassName(), "CAITactics_Military");
  EXPECT_EQ(SaveObject(*plainLoaded), plainBytes);
  auto* testLoaded = dynamic_cast<CAITactics_MilitaryTest1*>(LoadObject(testBytes, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(testLoaded, nullptr);
  EXPECT_EQ(CAIHandle<CAIP_Army>(testLoaded->m_hAttackArmy).Get(), army);
  EXPECT_EQ(SaveObject(*testLoaded), testBytes);
  // An unknown kind is refused.
  std::vector<BYTE> unknown = plainBytes;
  unknown[4] = 2;
  for (CAIThink* node : {plainLoaded, static_cast<CAIThink*>(testLoaded)}) {
    ForgetTactic(node);
    node->Delete();
  }
  EXPECT_EQ(LoadObject(unknown, &code), nullptr);
  EXPECT_EQ(code, XXX_E_BADFORMAT);
}

}  // namespace
