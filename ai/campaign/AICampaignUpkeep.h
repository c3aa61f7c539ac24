// The bases a campaign computer player keeps for its triggers: the
// maintained base, made of the player's buildings standing at a trigger's
// place, whose buildings the passive rebuild orders again when they are
// lost; and the head-room base, a base at a trigger's place that exists to
// give the player head-room (its population limit), kept even without
// buildings, where the tactic builds head-room whenever the player runs
// short of it.
#pragma once

#include <string>

#include "ai/campaign/AILocation.h"
#include "ai/objects/AIThink.h"

class CAITactics_Campaign_MaintainBase : public CAITactics {
 public:
  static constexpr DWORD kInterval = 3000;
  // The race tables' places of the building added near the base.
  static constexpr int kHumanAddedEntry = 23;
  static constexpr int kHordeAddedEntry = 46;
  static constexpr int kDaravezazAddedEntry = 44;

  // The gold, wood and gem worker maxima of the base (-1: no limit).
  struct SOrder {
    CAILocation location;
    LONG alWorkers[3] = {-1, -1, -1};
  };

  // Founds the base " <player> <n>.Base" at the place and makes sure the
  // player has its passive rebuild; then the player's buildings (kind 2)
  // standing in the place that belong to no base yet join the base and the
  // rebuild's sites, the founding member (the first with its first role
  // element, else the first) is the base's founder, and the player's
  // worker manager is made when missing. With no building of the player
  // there, null: no tactic stays.
  static CAITactics_Campaign_MaintainBase* Make(CAIPlayer* player, const SOrder& order);
  CAITactics_Campaign_MaintainBase(CAIPlayer* player, const SOrder& order);
  CAITactics_Campaign_MaintainBase(const CAITactics_Campaign_MaintainBase&) = delete;
  CAITactics_Campaign_MaintainBase& operator=(const CAITactics_Campaign_MaintainBase&) = delete;
  CAITactics_Campaign_MaintainBase(SAILoad, CXxxMemStream& stream);

  static const char* AIClassName() { return "CAITactics_Campaign_MaintainBase"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_MaintainBase)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // While the base counts fewer buildings than wanted and the passive
  // rebuild has nothing to rebuild, a site for the race's added building
  // near the base.
  void Think() override;
  // "(UId %d) Num buildings ,%d (Worker %d,%d,%d)".
  void PrintGoal(std::string& text) const;
  int GetDebugText(char* buffer, int size) const override;
  // Saving: the tactic part; both ways: the place, the base's id, the
  // wanted buildings and the three worker maxima.
  void SerializeState(CXxxMemStream& stream) override;

  CAIP* GetBase() const;
  // The buildings that joined the base when it was made.
  DWORD GetJoined() const { return m_dwJoined; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CAILocation m_Location;
  CXxxObjectHandle m_hBase;
  DWORD m_dwWantedBuildings = 0;
  // The base has no worker maxima of its own: the tactic keeps the order's,
  // and the worker manager reads them here for the tactic's base.
  LONG m_alWorkers[3] = {-1, -1, -1};

 private:
  void SaveLoad(CXxxMemStream& stream);
  DWORD m_dwJoined = 0;
};

class CAITactics_Campaign_MaintainHeadRoomBase : public CAITactics {
 public:
  static constexpr DWORD kInterval = 3000;
  // The flags of the base: kept without buildings.
  static constexpr DWORD kBaseFlags = 1;
  static constexpr float kLeastFree = 4.0f;
  static constexpr float kMargin = 1.075f;
  // The race tables' places: the Human housing, the Horde supply building
  // and the Horde supply unit it makes.
  static constexpr int kHumanHousingEntry = 32;
  static constexpr int kHordeSupplyBuildingEntry = 41;
  static constexpr int kHordeSupplyUnitEntry = 23;
  // The flag the Horde supply unit is queued with.
  static constexpr DWORD kHordeQueueFlags = 1;

  // Copies the place, enters the think list and founds the base
  // " <player> Headroom base" there (none without a base list).
  CAITactics_Campaign_MaintainHeadRoomBase(CAIPlayer* player, const CAILocation& location);
  CAITactics_Campaign_MaintainHeadRoomBase(const CAITactics_Campaign_MaintainHeadRoomBase&) = delete;
  CAITactics_Campaign_MaintainHeadRoomBase& operator=(const CAITactics_Campaign_MaintainHeadRoomBase&) = delete;
  // The tactic part, the place, then the base's id.
  CAITactics_Campaign_MaintainHeadRoomBase(SAILoad, CXxxMemStream& stream);

  static const char* AIClassName() { return "CAITactics_Campaign_MaintainHeadRoomBase"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_MaintainHeadRoomBase)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // Short of head-room: free (provided - used) not above 0, below 4.0, or
  // provided below used x 1.075.
  static bool NeedsHeadroom(float provided, float used);
  // The player's own figures (its capacity with the requests, its used
  // capacity).
  bool NeedsHeadroom() const;
  // Nothing while the passive rebuild has something to rebuild, while
  // build tactics are under way or while head-room suffices; else the
  // race's head-room is ordered.
  void Think() override;
  // Saving: the tactic part and the place; both ways: the base's id.
  void SerializeState(CXxxMemStream& stream) override;

  CAIP* GetBase() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CAILocation m_Location;
  CXxxObjectHandle m_hBase;

 private:
  bool OrderBuilding(const SEntityType* type);
};
