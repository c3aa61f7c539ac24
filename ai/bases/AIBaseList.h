// The computer player's base list, as far as the building plans call it
// now: the nearest own base of a site (none is known yet), the founding of
// a base (its name and site are recorded), a building joining a base, the
// front point of a building's base (the building's own position) and the
// time stamps of the last finished eye tower and of the last missing
// builder, and the worker part's questions: the base of a position, the main
// base and a building place (none yet). The bases themselves come with the
// base list's own work.
#pragma once

#include <string>
#include <vector>

#include "ai/objects/AIP.h"
#include "world/math/WorldIds.h"

struct SEntityType;

class CAIP_BaseList : public CAIP {
 public:
  // Never saved: it takes no handle.
  explicit CAIP_BaseList(CAIPlayer* player) { m_pAIPlayer = player; }
  CAIP_BaseList(const CAIP_BaseList&) = delete;
  static const char* AIClassName() { return "CAIP_BaseList"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_BaseList)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // A founded base as recorded: its name and site.
  struct SFounded {
    std::string sName;
    MapPos mpSite;
  };

  // The nearest own base within range of the position; none.
  CAIP* GetNearestBase(const MapPos& pos, float range, float* distance) const;
  // Founds a base of that name at the site; recorded, none answered.
  CAIP* FoundBase(const char* name, const MapPos& site);
  DWORD GetBaseCount() const { return static_cast<DWORD>(m_Founded.size()); }
  // Whether the base takes buildings, and a building joining it: no base
  // is known, so neither happens.
  bool AcceptsBase(const CAIP* base) const { return base != nullptr; }
  void JoinBase(CAIP* base, SAIEntity* building) {}
  // The base that holds a position, and the main base: none is known.
  CAIP* GetBaseAt(const MapPos& pos) const { return nullptr; }
  CAIP* GetMainBase() const { return nullptr; }
  // The search for a building place for the type near the base (with the
  // land-map word of the base's position): no base is known, so no place.
  bool FindBuildingPlace(const SEntityType* type, CAIP* base, DWORD landWord, MapPos* out) const { return false; }
  // The AI clock when no place was found for a main building.
  void SetLastMainBuildingFailTime(DWORD time) { m_dwLastMainBuildingFail = time; }
  DWORD GetLastMainBuildingFailTime() const { return m_dwLastMainBuildingFail; }
  // The front point of a building's base: the building's own position.
  MapPos GetFrontPoint(const SAIEntity* building) const;
  void SetLastEyeTowerTime(DWORD time) { m_dwLastEyeTower = time; }
  void SetLastMissingBuilderTime(DWORD time) { m_dwLastMissingBuilder = time; }
  DWORD GetLastEyeTowerTime() const { return m_dwLastEyeTower; }
  DWORD GetLastMissingBuilderTime() const { return m_dwLastMissingBuilder; }
  const std::vector<SFounded>& GetFounded() const { return m_Founded; }

 private:
  DWORD m_dwLastEyeTower = 0;
  DWORD m_dwLastMissingBuilder = 0;
  DWORD m_dwLastMainBuildingFail = 0;
  std::vector<SFounded> m_Founded;
};

// The player's base list when it is this one; null.
CAIP_BaseList* AIGetBaseList(const CAIPlayer* player);
