// The determinism scenario of the weapons: three archers and a tower of
// player 1 shoot at walking soldiers of player 2. Every shot launches a
// bullet that homes on its target, bounces twice to the nearest other enemy
// with half the damage each time and flies back home; the damage reserve
// rises and falls with the bullets under way. Run twice from the same
// start, with the check values compared at every gathering and the last
// values pinned. (Bullets are entities made during the game, which a save of
// the attribute containers alone cannot bring back: the continued run waits
// for the saved entity section.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/SyncRand.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/math/FastMath.h"

namespace {

// The flights draw their scatter, the hit-point elements their amounts, from
// the game's synchronised stream.
class WeaponDetSyncSource : public ISyncRandSource {
 public:
  WeaponDetSyncSource() : m_pSaved(g_pSyncRand) { g_pSyncRand = this; }
  ~WeaponDetSyncSource() override { g_pSyncRand = m_pSaved; }
  DWORD Next() override { return CSyncRand::st_Global.Next(); }
  float GetScale() const override { return CSyncRand::st_Global.m_fRecScale; }

 private:
  ISyncRandSource* m_pSaved;
};

struct SWeaponDetRun {
  // Per frame the sum of every soldier's hit points and damage reserve and
  // of the live bullets' centres (bit patterns), and the count of bullets.
  std::vector<ULONGLONG> frames;
  // The main container's check value at every gathering.
  std::vector<ULONGLONG> gathered;
  int shots = 0;
  // Bullet-frames after a bounce.
  int bounces = 0;
  float damage = 0.0f;
};

constexpr int kWeaponDetArchers = 3;
constexpr int kWeaponDetSoldiers = 5;
constexpr int kWeaponDetFrames = 150;
constexpr float kWeaponDetHp = 1000.0f;

// The arrow of every weapon: tree types are the bullets (no footprint).
void WeaponDetBulletType(SEntityType& type) {
  type.SquareBaseShell.reset();
  auto flight = std::make_unique<WorldMoveShell>();
  flight->cFlags = kWorldMoveHoming;
  flight->fMoveTime = 6.0f;
  flight->fParabolicY = 0.6f;
  type.WorldMoveShell = std::move(flight);
  auto shell = std::make_unique<SelfDestructShell>();
  shell->cThreatType = 1;
  shell->Bounces.cFlags = kSelfDestructReturnHome;
  shell->Bounces.bounces = {SBounce{kRelationEnemy, 14, kSelfDestructKeepChain, 0.5f},
                            SBounce{kRelationEnemy, 14, kSelfDestructKeepChain, 0.5f}};
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1, 4.0f, 9.0f, BYTE{1}));
  shell->pTgActionChain.pChain = chain;
  shell->pTgActionChain.iIndex = 1;
  type.SelfDestructShell = std::move(shell);
}

void WeaponDetShell(WeaponShell& shell, float range, float reload) {
  shell.fRange = range;
  shell.fReloadTime = reload;
  shell.fAttackTime = reload;
  shell.fLaunchTime = 60.0f;
  shell.cBreakMedia = 0x03;
  shell.cThreatType = 1;
  shell.fShotAngle = 180.0f;
  SBulletItem item;
  item.etiBulletType.index = TT_TREE;
  item.etiBulletType.dwUniqueId = TestTypeUniqueId(TT_TREE);
  shell.Shot.bullets = {item};
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<_TAE_StandardHpModify>(0, 1, 6.0f, 12.0f, BYTE{1}));
  shell.Shot.pTgAC_TargetAction.pChain = chain;
  shell.Shot.pTgAC_TargetAction.iIndex = 1;
}

SWeaponDetRun RunWeaponScenario() {
  EnsureShapeTable();
  SWeaponDetRun run;
  CAttributeTestWorld w;
  WeaponDetSyncSource source;
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  const LONG savedVisibility = g_lVisibilityMode;
  g_lVisibilityMode = kVisibilityModeAllVisible;
  WeaponDetBulletType(w.World().Type(TT_TREE));
  WeaponShell bow;
  WeaponShell ballista;
  WeaponDetShell(bow, 14.0f, 700.0f);
  WeaponDetShell(ballista, 20.0f, 1100.0f);
  SEntity* map = w.World().MapEntity();
  std::vector<SEntity*> shooters;
  std::vector<SEntity*> soldiers;
  auto make = [&](WORD type, SHORT x, SHORT y, BYTE owner) {
    SEntity* e = w.World().Manager().CreateEntityAt(1, map, CellPos{x, y, 0}, type, owner, nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(e, nullptr);
    return e;
  };
  for (int i = 0; i < kWeaponDetArchers; ++i) shooters.push_back(make(TT_ARCHER, static_cast<SHORT>(10 + 6 * i), 14, 1));
  shooters.push_back(make(TT_TOWER, 30, 8, 1));
  for (int i = 0; i < kWeaponDetSoldiers; ++i) soldiers.push_back(make(TT_SOLDIER, static_cast<SHORT>(8 + 7 * i), 26, 2));
  for (SEntity* e : shooters)
    if (e == nullptr) return run;
  for (SEntity* e : soldiers) {
    if (e == nullptr) return run;
    e->fMaxHp = e->fHp = kWeaponDetHp;
  }
  CWorldAttribute* grid = GetEntityWorld(map);
  // The weapons go before the world (they remove their waiting bullets).
  std::vector<std::unique_ptr<CWeapon>> weapons;
  for (std::size_t i = 0; i < shooters.size(); ++i)
    weapons.push_back(std::make_unique<CWeapon>(shooters[i], i < kWeaponDetArchers ? &bow : &ballista, 0));
  for (int frame = 0; frame < kWeaponDetFrames; ++frame) {
    // The soldiers walk east and back, as a function of the frame alone.
    for (int i = 0; i < kWeaponDetSoldiers; ++i) {
      const float x = static_cast<float>(16 + 14 * i) + 0.2f * static_cast<float>(frame % 50);
      CAOnWorld::PlaceEntity(soldiers[static_cast<std::size_t>(i)], {x, 52.0f, 0.0f}, false, grid);
    }
    // A weapon at rest aims at the soldier the stream picks and starts its
    // cycle; every weapon steps.
    for (std::unique_ptr<CWeapon>& weapon : weapons) {
      if (weapon->GetState() == 0) {
        const DWORD pick = CSyncRand::st_Global.Next();
        Complexid target;
        target.AssignEntity(soldiers[pick % kWeaponDetSoldiers]);
        weapon->ResetShot(&target, 0, 0);
        weapon->StartCycle();
      }
      const DWORD before = weapon->m_Bullets.adwShotCounters[0];
      weapon->Think();
      run.shots += static_cast<int>(weapon->m_Bullets.adwShotCounters[0] - before);
    }
    const DWORD gatherings = w.Server()->m_pGameServerCrc->GetGatherings();
    w.Server()->Think();
    if (w.Server()->m_pGameServerCrc->GetGatherings() != gatherings)
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    SSum64 sum;
    for (SEntity* e : soldiers) {
      sum.AddUInt32(FloatBits(e->fHp));
      sum.AddUInt32(FloatBits(e->afMotion[kSelfDestructReserveWord]));
    }
    int bullets = 0;
    for (CAttributePart* part : g_pCASelfDestruct->CollectParts()) {
      const SEntity* bullet = part->m_pEntity;
      if (part->GetState() == CThinker::IDLE) continue;
      ++bullets;
      for (float value : {bullet->fpCenterPos.x, bullet->fpCenterPos.y, bullet->fpCenterPos.z})
        sum.AddUInt32(FloatBits(value));
      const LONG bounced = static_cast<SelfDestructPart*>(part)->BounceCount;
      if (bounced > 0) run.bounces += 1;
      sum.AddInt32(bounced);
    }
    sum.AddInt32(bullets);
    run.frames.push_back(sum.Get());
  }
  for (SEntity* e : soldiers) run.damage += kWeaponDetHp - e->fHp;
  weapons.clear();
  g_lVisibilityMode = savedVisibility;
  return run;
}

TEST(DeterminismWeapon, ArchersAndATowerShootingBouncingBulletsRunTheSameTwice) {
  const SWeaponDetRun firstRun = RunWeaponScenario();
  const SWeaponDetRun secondRun = RunWeaponScenario();
  ASSERT_EQ(firstRun.frames.size(), static_cast<std::size_t>(kWeaponDetFrames));
  EXPECT_EQ(firstRun.frames, secondRun.frames);
  EXPECT_EQ(firstRun.gathered, secondRun.gathered);
  EXPECT_EQ(firstRun.shots, secondRun.shots);
  EXPECT_EQ(firstRun.damage, secondRun.damage);
  ASSERT_EQ(firstRun.gathered.size(), 5u);
  // The bullets flew, hit and bounced.
  EXPECT_GT(firstRun.shots, 4);
  EXPECT_GT(firstRun.damage, 0.0f);
  EXPECT_GT(firstRun.bounces, 0);
  EXPECT_EQ(firstRun.bounces, secondRun.bounces);
  // Pinned: a change of the cycle, the flight, the bounces or the draws
  // moves them.
  EXPECT_EQ(firstRun.frames.back(), 22200074147ull);
  EXPECT_EQ(firstRun.shots, 26);
  EXPECT_EQ(FloatBits(firstRun.damage), 1134865926u);  // 329.36
  EXPECT_EQ(firstRun.bounces, 373);
  EXPECT_EQ(firstRun.gathered.back(), 45630839209ull);
}

}  // namespace
