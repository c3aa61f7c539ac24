// The computer player's military manager: it owns and steps the player's
// armies, keeps the military blocks of the allied and the enemy side and
// answers the tactics' questions about them (nearest block, power near a
// place, blocks within a radius, the direction of the enemy), finds the
// first enemy's busiest drop-off and the enemy unit nearest the own side,
// keeps the randomised attack-power thresholds and looks tactics up by
// their class name. Its element chain is the military unit list: the
// mover element of every unit the player knows.
#pragma once

#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/army/AIRangeList.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"
#include "ai/analysis/AIBlockRefresh.h"
#include "ai/objects/AITimer.h"
#include "files/DebugGfxElement.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIEntityIdHeap;
class CAIP_Army;
class CAIP_MilitaryEB;
class CAIPlayer;
class CAIThink;
class CXxxMemStream;
struct SAIEntity;
struct SEntity;

// Player slots the manager looks at.
inline constexpr int kAIMilitarySlots = 15;
// The neutral monsters' player.
inline constexpr BYTE kAINeutralMonsterSlot = 13;
// The entity trigger that spares a unit of entry 18 from the halt.
inline constexpr DWORD kAIHaltSpareTrigger = 167230011;
// The Daravezaz entries of the halt.
inline constexpr int kAIHaltFlyEntry = 17;
inline constexpr int kAIHaltLandEntry = 18;
inline constexpr int kAIHaltRace = 2;
// The class names the look-ups compare.
inline constexpr const char kAIStrategicArmyClass[] = "CAITactics_Army_Strategic1";
inline constexpr const char kAIHealTempleClass[] = "CAITactics_Army_HealTemple";
inline constexpr const char kAIBaseDefendClass[] = "CAITactics_Army_BaseDefend1";
inline constexpr const char kAINeutralGroupClass[] = "CAITactics_NeutralMonsterGroup";

// What a tactic module tells the manager's look-ups: its army, the base it
// defends and (for a neutral group) its units. The tactics implement it.
// A sum of blocks' powers and the blocks it took, in their list's order,
// all with the one filter.
struct SAIBlocksPowerSum {
  CAIMilitaryPower power;
  std::vector<CAIP_MilitaryEB*> blocks;
  DWORD dwFilter = 0;
};

class IAIArmyTactic {
 public:
  virtual ~IAIArmyTactic() = default;
  virtual CAIP_Army* GetTacticArmy() const = 0;
  virtual CAIP* GetDefendedBase() const { return nullptr; }
  virtual void AddGroupUnits(CAIEntityIdHeap& heap) const {}
  // The role the units looking for an army ask for (2: takes them in).
  virtual DWORD GetArmyRole() const { return 0; }
  // A tactic that recruits units itself (the rush tactic) takes one.
  virtual void RecruitUnit(SAIEntity* record) {}
};

// The role of an army that takes in units looking for one, and how far.
inline constexpr DWORD kAIArmyRoleRecruits = 2;
inline constexpr float kAIArmyRecruitReach = 20.0f;
// The entity class that looks for a recruiting army, and the classes that
// stay without one unless the player allows it.
inline constexpr BYTE kAIRecruitClass = 7;
// The rush tactic's class name.
inline constexpr const char kAIRushClass[] = "CAITactics_Army_Rush";

class CAIP_Military : public CAIP {
 public:
  explicit CAIP_Military(CAIPlayer* player);
  CAIP_Military(SAILoad, CXxxMemStream& stream);
  CAIP_Military(const CAIP_Military&) = delete;
  CAIP_Military& operator=(const CAIP_Military&) = delete;
  // Deletes every army and block.
  ~CAIP_Military() override;

  static const char* AIClassName() { return "CAIP_Military"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Military)); }
  const char* GetClassName() const override { return AIClassName(); }
  // Never copied: an army or manager is made new or read.
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override;

  // ---- The pass.
  void Think();
  void StepEachArmy();
  // Whether the player's slot is a skirmish computer player that exists
  // in the game (its armies halt some types, its towns' units may join
  // armies).
  bool IsLeadingSkirmishPlayer() const;
  void StepArmy(CAIP_Army* army);
  void HaltUnitsOfType(CAIP_Army* army);

  // ---- Armies.
  CAIP_Army* CreateArmy(const char* name);
  CAIP_Army* CreateTacticArmy(const char* name);
  void DeleteArmy(CAIP_Army* army);
  CAILinkChain& GetArmyChain() { return m_ArmyChain; }
  CAIP_Army* GetCurrentArmy() const { return m_pCurrentArmy; }
  static CAIP_Army* ArmyOf(const _VElement* node);
  // The first army of that name; null.
  CAIP_Army* FindArmy(const char* name) const;

  // ---- Enemies.
  SEntity* GetEnemyBase();
  SAIEntity* GetEnemyBaseNear(const CAIMassObject& object) const;
  SEntity* GetNearestEnemy();
  // The walk of the refresh: the live enemy unit (kind 1 or 2) nearest the
  // cell by the distance table; the first of equal distances.
  SEntity* NearestEnemyTo(const CellPos& base) const;
  SEntity* FindEnemyNear(const MapPos& pos) const;
  SEntity* FindEnemyNearUnit(const SAIEntity* record) const;
  float NearestEnemyDistance(const MapPos& pos, float radius, float extra, SAIEntity** out) const;

  // ---- Blocks.
  CAILinkChain& GetAlliedBlocks() { return m_AlliedBlocks; }
  // A block joined or left one of the two lists.
  void NoteBlockListChange() { ++m_dwBlockListChanges; }
  CAILinkChain& GetEnemyBlocks() { return m_EnemyBlocks; }
  CAIP_MilitaryEB* NearestEnemyBlockOnLand(const MapPos& pos, float* distance) const;
  CAIP_MilitaryEB* NearestEnemyBlock(const MapPos& pos, float* distance) const;
  CAIP_MilitaryEB* NearestEnemyBlockOnWorld(const MapPos& pos, float* distance) const;
  void EnemyBlocksWithin(const MapPos& pos, float radius, DWORD max, CAIP_MilitaryEB** out, DWORD* count) const;
  float AlliedValueNear(const MapPos& a, const MapPos& b, float radius) const;
  CAIMilitaryPower EnemyPowerNear(const MapPos& pos, float radius, DWORD filter) const;
  // The same answer; where the blocks it takes are those of the known sum
  // (the same filter), that sum is the answer and is not added again. The
  // known sum is taken in the same think, with no block changed since.
  CAIMilitaryPower EnemyPowerNear(const MapPos& pos, float radius, DWORD filter,
                                  const SAIBlocksPowerSum& known) const;
  CAIMilitaryPower BlocksPowerIn(BYTE relation, const CAIRangeList& ranges, DWORD filter) const;
  // The same sum, with the blocks it took.
  void BlocksPowerIn(BYTE relation, const CAIRangeList& ranges, DWORD filter, SAIBlocksPowerSum& out) const;
  void ForBlocksNear(BYTE relation, CAIEntityIdHeap& heap, const MapPos& pos, float radius, DWORD filter) const;
  CAIMilitaryPower AlliedPowerNear(const MapPos& pos, float radius, DWORD filter) const;
  float EnemyPowerValueNear(const MapPos& pos, float radius, DWORD filter) const;
  // The line: the position (three floats) and the direction (three).
  bool EnemyDirection(const MapPos& pos, float* line, BYTE* flag, float radius) const;

  // ---- Tactic look-up.
  CAIP_Army* GetStrategicArmy() const;
  CAIThink* NearestHealTemple(const CAIP_Army& army) const;
  CAIP_Army* GetMainBaseDefence() const;
  void MergeNeutralMonsters(const MapPos& pos, float radius, CAIEntityIdHeap& set) const;
  // The army of a recruiting tactic nearest the position within reach.
  CAIP_Army* FindRecruitingArmy(const MapPos& pos) const;
  // A unit of the player without army looks for one: a recruiting army,
  // the rush tactic, else the army of the base that holds it; whether it
  // found one.
  bool FindArmyFor(SAIEntity* record);
  // The member of one of the armies (but except) nearest the position that
  // no transport has reserved, can move, hosts a garrison and flies; null.
  SAIEntity* NearestIdleTransporter(const MapPos& pos, const CAIP_Army* except) const;

  // ---- Helpers.
  static float PowerFactor(float resourceValue);
  static float ConstantFactor() { return 0.8f; }
  static float MapPosDistanceHalf(const MapPos& a, const MapPos& b);
  static CAIRangeList CreateRangeList(DWORD n) { return CAIRangeList(n); }
  void ShowMilitaryBlocks();
  // One line per army: name, member count and target cell (C locale).
  void AppendArmyLines(std::string& text) const;

  // ---- Fields, in the order of the record.
  BYTE m_bCleared = 0;
  CAITimer m_StepTimer;
  CAITimer m_Timer300;
  CAITimer m_EnemyBaseTimer;
  CAITimer m_NearestEnemyTimer;
  CAILinkChain m_ArmyChain;
  CAILinkChain m_AlliedBlocks;
  CAILinkChain m_EnemyBlocks;
  // The enemy blocks of the pass's move in the list's order (not saved):
  // taken again only when a block joined or left a list of the part since
  // (the count of such changes, below) or the enemy list's count or ends
  // differ from those it was taken from.
  std::vector<CAIP_MilitaryEB*> m_PassBlocks;
  DWORD m_dwBlockListChanges = 0;
  DWORD m_dwPassBlocksChanges = 0;
  bool m_bPassBlocksTaken = false;
  int m_iPassBlocksCount = 0;
  const _VElement* m_pPassBlocksHead = nullptr;
  const _VElement* m_pPassBlocksTail = nullptr;
  CAITimer m_Timer1000;
  struct SPlayerPower {
    MapPos mpBlock;
    CAIMilitaryPower Power;
  };
  SPlayerPower m_PlayerPower[kAIMilitarySlots];
  MapPos m_mpCleared;
  float m_afCleared[4] = {};
  CAITimer m_Timer7500;
  float m_fCleared = 0;
  float m_fAttackPower = 0;
  float m_fAttackPowerMax = 0;
  float m_fAttackPowerStep = 0;
  BYTE m_bAttackMode = 1;
  DWORD m_dwAttackWord = 0;
  SEntity* m_pNearestEnemy = nullptr;
  SEntity* m_pEnemyBase = nullptr;
  CAIP_Army* m_pCurrentArmy = nullptr;
  // The counters the new blocks of the two lists are named with (allied,
  // unused, enemy).
  SAIBlockCounters m_BlockCounters;
  // The debug channel of the block circles.
  CDebugGfxElement m_BlocksChannel{"ShowMilitaryBlocks", nullptr, true};

 private:
  void Construct();
  // Deletes every army and block.
  void ReleaseAll();
  void SaveLoad(CXxxMemStream& stream);
  void GatherUnits();
  CAIThink* FirstModule() const;
};

// The player's military manager; null.
CAIP_Military* AIGetMilitary(const CAIPlayer* player);
// Makes the player's manager when it has none (not while it loads).
CAIP_Military* AIEnsureMilitary(CAIPlayer* player);
