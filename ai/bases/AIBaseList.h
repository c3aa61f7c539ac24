// The computer player's base list: its own bases, base plans, and the
// enemy and neutral bases it recognised, kept in four chains in creation
// order; the building elements of every building it knows; the initial
// bases, the loose buildings given to the nearest base, the nearest and
// largest bases, the eye-tower request and completion times; and the
// questions the building plans and the worker part ask of it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/objects/AIP.h"
#include "world/math/WorldIds.h"

struct SEntityType;

// Own-base distance within which a building joins at game start.
inline constexpr float kAIInitialBaseReach = 20.0f;
// An enemy building this near a known enemy base joins it.
inline constexpr float kAIEnemyBaseJoin = 15.0f;
inline constexpr float kAIEnemyBaseSearch = 20.0f;
inline constexpr DWORD kAIEyeTowerMargin = 3000;
// The passive neutral player.
inline constexpr BYTE kAIPassiveNeutralSlot = 12;

class CAIP_BaseList : public CAIP {
 public:
  // Never saved as a class: the player writes its state.
  explicit CAIP_BaseList(CAIPlayer* player);
  CAIP_BaseList(const CAIP_BaseList&) = delete;
  // Deletes every base and building element.
  ~CAIP_BaseList() override;
  static const char* AIClassName() { return "CAIP_BaseList"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_BaseList)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // ---- Buildings.
  // The building element of the record, made and registered when there is
  // none yet; classified unless told not to (a load's buildings are not).
  CAIE_Building* RegisterBuilding(SAIEntity* record, bool classify = true);
  CAIE_Building* FindBuilding(const SAIEntity* record) const;
  void ForgetBuilding(CAIE_Building* building);

  // ---- Own bases.
  CAIP_Base* CreateBase(const char* name, const MapPos& pos, DWORD flags);
  void CreateInitialBases();
  void AttachLooseBuildings();
  CAIP_Base* GetLargestBase(CAIE_BaseMember** mainBuilding = nullptr) const;
  CAIP_Base* GetNearestBase(const MapPos& pos, float* distance) const;
  CAIP_BaseEnemy* GetNearestEnemyBase(const MapPos& pos, float* distance) const;
  // The same by the bases' distance over the ground (mode 1: the plain
  // distance), from 9999.0.
  CAIP_Base* GetNearestBaseByGround(const MapPos& pos, float* distance, int mode) const;
  // The nearest own base when it is within the radius; null.
  CAIP_Base* GetNearestBaseWithin(const MapPos& pos, float radius) const;
  // The members of the type index over the own bases (and the plans).
  float SumOverBases(WORD typeIndex, bool includePlans) const;
  bool HasBase(const CAIP* base) const;
  // Takes the base out of the own bases (deleted at the next base made, or
  // with the list).
  void RemoveBase(CAIP_Base* base);
  bool IsEnemyBaseReachable() const;
  const std::vector<CAIP_Base*>& GetBases() const { return m_Bases; }
  const std::vector<CAIP_BasePlan*>& GetPlans() const { return m_Plans; }
  const std::vector<CAIP_BaseEnemy*>& GetEnemyBases() const { return m_EnemyBases; }
  const std::vector<CAIP_BasePNeutral*>& GetNeutralBases() const { return m_NeutralBases; }
  CAIP_BasePlan* CreatePlan(const MapPos& pos, const SEntityType* type);

  // ---- Enemy and neutral bases.
  CAIP_BaseEnemy* CreateEnemyBase(const char* name, const MapPos& pos);
  void RemoveEnemyBase(CAIP_BaseEnemy* base);
  CAIP_BasePNeutral* CreateNeutralBase(const char* name, const MapPos& pos);
  // Takes the neutral base out of the list and deletes it (nothing for a
  // base the list does not hold).
  void RemoveNeutralBase(CAIP_BasePNeutral* base);
  // The base of a building of an owner in that relation nearest to the
  // position within the radius; null.
  CAIP_BaseStd* KnownBaseNear(BYTE relation, const MapPos& pos, float radius, float* distance) const;
  void ClassifyBuilding(CAIE_Building* building);
  DWORD m_dwEnemyCounter = 1;
  DWORD m_dwNeutralCounter = 1;

  // ---- Building placement.
  // A place for the type: the bases' own service, their members' sides,
  // then up to six area searches polled in turn; the second pass without
  // the preferred base. An empty position and no base when none passes.
  bool FindBuildingPlace(MapPos* out, CAIP_Base** outBase, const SEntityType* type, DWORD baseNumber,
                         CAIP_Base* preferred);
  bool CheckBuildingSite(const MapPos& pos, const SEntityType* type, const std::vector<MapPos>* excluded,
                         bool ignoreSurroundings) const;
  // Place 40 of the Human or the Horde table.
  bool IsFrontStructure(const SEntityType* type) const;
  // The candidates the last FindBuildingPlace took from its area searches.
  DWORD GetLastCandidateCount() const { return m_dwLastCandidates; }

  // ---- Eye towers and build times.
  void RequestEyeTower();
  bool IsEyeTowerWanted() const;
  static DWORD GetBuildTimeMs(const SEntityType* type);

  // ---- The record: check, the five values (first, second, third, fifth,
  // fourth), each chain after a check (u32 count and each base), check.
  void SaveLoad(CXxxMemStream& stream);

  // ---- What the building plans and the worker part ask.
  // A founded base as recorded: its name and site.
  struct SFounded {
    std::string sName;
    MapPos mpSite;
  };
  // The nearest own base within range of the position; none beyond.
  CAIP* GetNearestBase(const MapPos& pos, float range, float* distance) const;
  // Founds an own base of that name at the site.
  CAIP* FoundBase(const char* name, const MapPos& site);
  DWORD GetBaseCount() const { return static_cast<DWORD>(m_Bases.size()); }
  bool AcceptsBase(const CAIP* base) const { return base != nullptr && HasBase(base); }
  // The building joins the own base.
  void JoinBase(CAIP* base, SAIEntity* building);
  CAIP* GetBaseAt(const MapPos& pos) const;
  CAIP* GetMainBase() const { return GetLargestBase(); }
  // The placement search for the worker part (the base preferred).
  bool FindBuildingPlace(const SEntityType* type, CAIP* base, DWORD landWord, MapPos* out);
  void SetLastMainBuildingFailTime(DWORD time) { m_adwValues[0] = time; }
  DWORD GetLastMainBuildingFailTime() const { return m_adwValues[0]; }
  // The front point of a building's own base; the building's own position
  // when it is in none.
  MapPos GetFrontPoint(const SAIEntity* building) const;
  // The first node of the path from the base towards the nearest enemy
  // base that lies beyond 5.0 of the base's main building (the last node
  // at most); the base's position without an enemy base or a path.
  void GetFrontPoint(MapPos* out, const CAIP_Base* base) const;
  // The completion of an eye tower (the fifth value).
  void SetLastEyeTowerTime(DWORD time) { m_adwValues[4] = time; }
  DWORD GetLastEyeTowerTime() const { return m_adwValues[4]; }
  void SetLastMissingBuilderTime(DWORD time) { m_adwValues[1] = time; }
  DWORD GetLastMissingBuilderTime() const { return m_adwValues[1]; }
  std::vector<SFounded> GetFounded() const;

  // The five values: main-building failure, missing builder, the third,
  // eye-tower request, eye-tower completion.
  DWORD m_adwValues[5] = {};

 private:
  void DeleteAll();
  void DeleteBases();
  std::vector<CAIP_Base*> m_Bases;
  std::vector<CAIP_BasePlan*> m_Plans;
  std::vector<CAIP_BaseEnemy*> m_EnemyBases;
  std::vector<CAIP_BasePNeutral*> m_NeutralBases;
  std::vector<CAIP_Base*> m_Removed;
  DWORD m_dwLastCandidates = 0;
  // The building element of each record the list holds one for, kept by
  // the elements' own making and deletion (the chain keeps their order;
  // this only answers FindBuilding without walking it).
  friend class CAIE_Building;
  std::unordered_map<const SAIEntity*, CAIE_Building*> m_BuildingOfRecord;

  bool SearchAreas(MapPos* out, CAIP_Base** outBase, const SEntityType* type, DWORD baseNumber, CAIP_Base* preferred,
                   bool eyeTower, bool admitted);
};

// The building element of a record (the set-up's factory of the
// construction slot): made by the player's base list, which keeps it, and
// classified; null without a list.
CAIE* AICreateBuildingElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);

// The player's base list when it is this one; null.
CAIP_BaseList* AIGetBaseList(const CAIPlayer* player);
