// The computer player's bases: the common base part (members, name, flags,
// position, main building), its own bases with their lobby army and
// points, the base plans, and the enemy and neutral bases it watches; the
// building element every known building gets and the membership element
// by which the building sits in a base.
#pragma once

#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "world/math/WorldIds.h"

class CAIP_BaseList;
class CAIP_BaseStd;
class CAIP_MilitaryEB;
struct SEntityType;

// One army of the threat table: its arrival time at the base and whether
// it counts for the other side.
struct SAIThreatEntry {
  CAIP_MilitaryEB* pArmy;
  float fValue;
  BYTE bEnemy;
};
// The power views of the two sides' snapshots.
inline constexpr DWORD kAIThreatViewEnemy = 24;
inline constexpr DWORD kAIThreatViewAlliedSwapped = 26;
inline constexpr DWORD kAIThreatViewAllied = 282;
// The least reach of the army power near a base.
inline constexpr float kAIPowerNearReach = 25.0f;
// The ratio limit of the debug text.
inline constexpr float kAIThreatDebugLimit = 1.1f;
// The comparison of the two accumulated sides (ours against theirs); the
// battle estimate's when null.
using PFN_AIThreatCompare = float (*)(const CAIMilitaryPower& ours, const CAIMilitaryPower& theirs);
extern PFN_AIThreatCompare g_pfnAIThreatCompare;

// Base flag: the base stays when its last member leaves.
inline constexpr DWORD kAIBaseKeepEmpty = 0x1;
inline constexpr DWORD kAIBaseReachPeriod = 60000;
inline constexpr DWORD kAIBasePointPeriod = 16000;
inline constexpr DWORD kAIBaseCentrePeriod = 10000;
// Seconds the workers wait after a base lost its main building.
inline constexpr DWORD kAIBaseLostMainWait = 20;
// The two behaviour words of a base's lobby army.
inline constexpr DWORD kAILobbyArmyMode = 3;
// The type flag of a main building.
inline constexpr DWORD kAIMainBuildingFlag = 0x8;

// The element by which a building sits in a base.
class CAIE_BaseMember : public CAIE {
 public:
  CAIE_BaseMember(SAIEntity* record, SEntity* entity);
  // Leaves its base first.
  ~CAIE_BaseMember() override;
  static const char* AIClassName() { return "CAIE_BaseMember"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_BaseMember)); }
  CAIE* GetBaseElement() const override { return const_cast<CAIE_BaseMember*>(this); }
  CAIP* GetBase() const override;
  CAIP_BaseStd* GetBaseStd() const { return m_pBase; }

  CAIP_BaseStd* m_pBase = nullptr;
};

// The element of a building the computer player knows (its own or
// another player's), kept by the base list.
class CAIE_Building : public CAIE {
 public:
  CAIE_Building(CAIP_BaseList* list, SAIEntity* record, SEntity* entity);
  // Leaves the base list; the membership element leaves its base and goes.
  ~CAIE_Building() override;
  static const char* AIClassName() { return "CAIE_Building"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Building)); }
  CAIE* GetBaseElement() const override { return m_pMember; }
  CAIP* GetBase() const override;
  // The classification into an enemy or neutral base.
  void Init() override;

  void BuilderArrived() { ++m_wBuilders; }
  void BuilderLeft() {
    if (m_wBuilders > 0) --m_wBuilders;
  }
  // No construction data, or its construction at 100 or more.
  bool IsComplete() const;
  CAIE_BaseMember* GetMember() const { return m_pMember; }

  CAIP_BaseList* m_pList;
  WORD m_wBuilders = 0;
  // 1 while the record's construction slot holds it (the set-up made it).
  BYTE m_bInSlot = 0;
  CAIE_BaseMember* m_pMember = nullptr;
};

class CAIP_BaseStd : public CAIP {
 public:
  CAIP_BaseStd(CAIPlayer* player, const char* name, DWORD flags);
  // Read: the handle from the player's stream, then the state.
  CAIP_BaseStd(SAILoad, CAIPlayer* player);
  ~CAIP_BaseStd() override;
  static const char* AIClassName() { return "CAIP_BaseStd"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_BaseStd)); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  MapPos* GetMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override { return m_fRadius; }

  // Handle, check, name, flags, position and the members (entity ids).
  virtual void SaveLoad(CXxxMemStream& stream);

  virtual void AddMember(CAIE_BaseMember* member);
  virtual void RemoveMember(CAIE_BaseMember* member);
  // Loading: the member of the building the record names (nothing for a
  // record whose entity is gone).
  void AddMember(SAIEntity* record) override;

  // The first member whose type is a main building; null.
  CAIE_BaseMember* GetMainBuilding() const;
  bool HasMainBuilding() const { return GetMainBuilding() != nullptr; }
  CAIE_BaseMember* GetMainOrFirst() const;
  CAIE_BaseMember* GetFirstMember() const;
  // The main building is the entity this machine's selection shows on the
  // debug pages (for the debug view alone: no decision reads it).
  bool IsMainBuildingSpecial() const;
  DWORD GetMemberCount() const { return static_cast<DWORD>(m_Elements.count); }
  const std::string& GetName() const { return m_sName; }
  void SetName(const char* name) { m_sName = name != nullptr ? name : ""; }
  DWORD GetFlags() const { return m_dwFlags; }
  void SetPosition(const MapPos& pos);
  // The radius: the farthest reach of a member's footprint from the
  // base's position (0 without members).
  void RefreshRadius();
  void SetRepresentative(CAIE* element) { m_pRepresentative = element; }
  CAIE* GetRepresentative() const { return m_pRepresentative; }
  // The member whose entity is nearest to the base's cell (the first on
  // ties, from 9999.0), found again when the timer of 10 s is due or the
  // one found last is gone; null without members.
  CAIE_BaseMember* GetCentreMember();
  // The land of the main building, or of the first member; 0 without
  // members.
  LONG GetMainBuildingLand() const;
  // The members whose type the player admits (the plan chain holds no
  // build plans).
  DWORD CountPlannedMembers() const;
  // The members whose type has the table index.
  DWORD CountMembersOfIndex(WORD typeIndex) const;
  // The members of the type (by its unique id), and the player's build
  // plans in its think list that aim at the type.
  DWORD CountMembersAndPlansOfType(const SEntityType* type) const;
  // The record of the first member of the type; null.
  SAIEntity* FindMemberOfType(const SEntityType* type) const;
  // DistanceTo the object's position less the object's radius, never below
  // 0.
  float DistanceToObject(const CAIMassObject* object) const;
  // The straight distance (reached then) to the position.
  float DistanceTo(const MapPos& pos, BYTE* reached) const;

  // ---- The reach lists: the units a path query of radius 60 from the
  // main building (or the base's position) reaches, by power kind 0 to 3,
  // made again at most every 60 s and only when asked.
  void RefreshReachLists();
  const std::vector<SAIEntity*>& GetReachList(int kind) const { return m_aReach[kind]; }
  // The unit of the kind's list nearest to the main building (first on
  // ties); none without a main building.
  SAIEntity* NearestUnit(int kind);
  float SumPower(int kind);
  // 9999 for an empty list.
  float MinDistance(const MapPos& pos, int kind);
  DWORD GetReachRefreshCount() const { return m_dwReachRefreshes; }

  // ---- The threat list.
  // Every enemy army (flagged) and then every allied army, the sides
  // exchanged with swap, sorted by arrival time (equal times keep their
  // order). An army without members is as fast as 99999; one that cannot
  // move arrives at once from the base itself and at 99999 from elsewhere.
  std::vector<SAIThreatEntry> BuildThreatTable(bool swap) const;
  // Whether the base is threatened: the first enemy arrival at which our
  // accumulated power compares below the limit; the time and ratio then,
  // and the first allied arrival after it that compares at or above the
  // limit again (regain, -1 while none).
  bool EvaluateThreat(float ratioLimit, float* outTime, float* outRatio, float* outRegain, bool swap) const;
  // The debug text of the threat list (nothing when not enabled).
  void DescribeThreats(std::string& buffer, bool enable) const;
  // The power snapshots in the view of the military part's enemy (or
  // allied) armies whose distance from the base's position is at most the
  // base's radius and the extra, and at least 25.0 far: summed into out
  // (reset first); the armies counted.
  DWORD EnemyPowerNear(CAIMilitaryPower* out, DWORD view, float extra) const;
  DWORD AlliedPowerNear(CAIMilitaryPower* out, DWORD view, float extra) const;

  CAITimer m_ReachTimer;
  CAITimer m_CentreTimer;
  DWORD m_dwFlags = 0;
  std::string m_sName;
  MapPos m_mpPos;
  float m_fRadius = 0.0f;
  CAIE* m_pRepresentative = nullptr;
  std::vector<SAIEntity*> m_aReach[4];
  CAIE_BaseMember* m_pCentreMember = nullptr;
  DWORD m_dwReachRefreshes = 0;

 private:
  void Construct(CAIPlayer* player);
};

class CAIP_Base : public CAIP_BaseStd {
 public:
  CAIP_Base(CAIPlayer* player, const char* name, DWORD flags);
  CAIP_Base(SAILoad, CAIPlayer* player);
  static const char* AIClassName() { return "CAIP_Base"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Base)); }
  void SaveLoad(CXxxMemStream& stream) override;
  using CAIP_BaseStd::AddMember;
  // A member that joins; the first one gives a lobby army that has no
  // gather point yet the rear point (or the building's position) to
  // gather at, and the rear point after a second update as its target.
  void AddMember(CAIE_BaseMember* member) override;
  // A member that leaves; the base leaves the base list when it is empty
  // and not kept.
  void RemoveMember(CAIE_BaseMember* member) override;
  CAIP* GetLobbyArmy() const;
  // The base's defence tactic: the first further reference names it (the
  // last defence tactic made for the base); the word after the army
  // counter numbers the base's defend armies, the army counter its lobby
  // and attack armies.
  CAIP* GetDefenceTactic() const { return AIObjectOf(m_hArmy2); }
  void SetDefenceTactic(const CXxxObjectHandle& tactic) { m_hArmy2 = tactic; }
  // A producer near the base that can make the type and is a building of
  // this base queues a production of it (relaxed unless strict); whether
  // one did.
  bool ProduceHere(const SEntityType* type, bool strict);
  // The player's own gatherers standing nearest to this base that gather
  // the kind (99: any), without those inside a building when asked.
  DWORD CountGatherers(LONG kind, bool skipInside) const;
  // The gatherers of the kind here in percent of the entries of the kind in
  // the resource manager's current gatherer list; 100 without a list (the
  // manager keeps none yet), or at 100 and above.
  float GetGathererSaturation(LONG kind) const;
  // The points brought up to date (at most every 16 s while the player
  // thinks) and answered.
  MapPos GetFrontPoint();
  MapPos GetRearPoint();
  void UpdatePoints();
  // The military part's enemy block nearest to the base's cell; null.
  CAIP_MilitaryEB* GetNearestEnemyBlock() const;
  // The counted members, all or of the type.
  DWORD CountMembers(const SEntityType* type) const;
  // A place beside a member of the same foundation kind: the four sides
  // of each such member (whose type is not excluded) in order; the first
  // the base list's site test accepts.
  bool FindPlacement(MapPos* out, const SEntityType* type) const;

  CAITimer m_PointTimer;
  MapPos m_mpFront;
  MapPos m_mpRear;
  DWORD m_dwArmyCounter = 0;
  DWORD m_dwArmyWord = 0;
  BYTE m_bNew = 0;
  DWORD m_adwWords[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  CXxxObjectHandle m_hLobbyArmy;
  CXxxObjectHandle m_hArmy2;
  CXxxObjectHandle m_hArmy3;
  // The building element that founded the base.
  CAIE* m_pFounder = nullptr;
};

class CAIP_BasePlan : public CAIP_BaseStd {
 public:
  CAIP_BasePlan(CAIPlayer* player, const MapPos& pos, const SEntityType* type);
  CAIP_BasePlan(SAILoad, CAIPlayer* player);
  static const char* AIClassName() { return "CAIP_BasePlan"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_BasePlan)); }
  float xmGetRadius() const override { return 2.0f; }
  void SaveLoad(CXxxMemStream& stream) override;
  const SEntityType* m_pType = nullptr;
};

class CAIP_BaseEnemy : public CAIP_BaseStd {
 public:
  using CAIP_BaseStd::CAIP_BaseStd;
  static const char* AIClassName() { return "CAIP_BaseEnemy"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_BaseEnemy)); }
  // The last member leaving drops the view from the base list (deleted).
  void RemoveMember(CAIE_BaseMember* member) override;
};

class CAIP_BasePNeutral : public CAIP_BaseStd {
 public:
  CAIP_BasePNeutral(CAIPlayer* player, const char* name, DWORD flags);
  CAIP_BasePNeutral(SAILoad, CAIPlayer* player);
  static const char* AIClassName() { return "CAIP_BasePNeutral"; }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_BasePNeutral)); }
  // The last member leaving drops the view from the base list (deleted).
  void RemoveMember(CAIE_BaseMember* member) override;
  // A cleared power record handed over (slot 0 only).
  void TakePower(const CAIMilitaryPower& power);
  bool HasPower() const { return m_bHasPower != 0; }
  CAIMilitaryPower m_Power;
  BYTE m_bHasPower = 0;
};
