// The computer player's worker part: the register of its builder elements
// in the order they were made (the building plans walk it for their
// candidates), the entry point that plans a building, and the build
// penalty.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "world/math/WorldIds.h"

class CAIE_Builder;
struct SEntityType;

// What a building is asked for with.
struct SAIBuildingRequest {
  const SEntityType* pType = nullptr;
  DWORD dwFlags = 0;
  // The place; null: the base list searches one near the base.
  const MapPos* pPosition = nullptr;
  CAIP* pBase = nullptr;
};

class CAIP_Workers : public CAIP {
 public:
  // Never saved: it takes no handle.
  explicit CAIP_Workers(CAIPlayer* player) {
    m_pAIPlayer = player;
    m_WorkerTimer.Init(player, kWorkerInterval);
  }
  CAIP_Workers(const CAIP_Workers&) = delete;
  static const char* AIClassName() { return "CAIP_Workers"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Workers)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // The penalty lasts until at least the AI clock plus the seconds (32-bit
  // unsigned sums: an earlier end never shortens a later one).
  void SetBuildPenalty(DWORD seconds);
  bool IsBuildPenalty() const;
  DWORD GetPenaltyUntil() const { return m_dwPenaltyUntil; }
  // The average cell of the valid builders (x and y each by integer
  // division); (0, 0) without one.
  CellPos GetWorkerCentre() const;

  // Plans the building (see the flags below): false when a check of the
  // flags fails or no place is found (the place-found flag cleared, the
  // worker timer's delay raised to at least 6 s while the player thinks and,
  // for a main building, the time noted with the base list); else the
  // player's building plan is made at the place and true.
  bool PlanBuilding(const SAIBuildingRequest& request);
  bool IsPlaceFound() const { return m_bPlaceFound != 0; }
  const CAITimer& GetWorkerTimer() const { return m_WorkerTimer; }

  // The state a later think reads, saved after the player's other parts:
  // check, penalty-until, place-found (0/1), the worker timer. A player
  // without the part saves the state a new part starts with, and reads
  // one back without making the part; any other state read makes it. A
  // place-found byte above 1 or a timer interval other than the worker
  // interval throws 0x80048811, and the part keeps what it had.
  static void SerializeTail(CXxxMemStream& stream, CAIPlayer* player);

  // The flags of a building request: the cost must be affordable, an idle
  // builder must be able to start it, its requirements must be met, the
  // place is searched near the main base, the longer order.
  static constexpr DWORD kFlagAfford = 1;
  static constexpr DWORD kFlagIdleBuilder = 2;
  static constexpr DWORD kFlagRequirements = 4;
  static constexpr DWORD kFlagMainBase = 8;
  static constexpr DWORD kFlagLongOrder = 16;
  static constexpr DWORD kWorkerInterval = 300;
  static constexpr DWORD kNoPlaceDelay = 6000;
  // The plan's time before placing (long and short order) and the time its
  // construction may take beyond the type's build time.
  static constexpr DWORD kLongOrderTimeOut = 240000;
  static constexpr DWORD kShortOrderTimeOut = 120000;
  static constexpr DWORD kExpiryMargin = 220000;
  // The plan's flags (build mode): register with the base and fetch
  // workers for the long order, register only else.
  static constexpr DWORD kLongOrderMode = 6;
  static constexpr DWORD kShortOrderMode = 2;
  // The builders the plan may lose before and after placing.
  static constexpr DWORD kLossLimit = 2;

 private:
  DWORD m_dwPenaltyUntil = 0;
  BYTE m_bPlaceFound = 1;
  CAITimer m_WorkerTimer;
};

// The player's builder register, made when it has none yet; null for no
// player.
CAIP_Workers* AIEnsureWorkers(CAIPlayer* player);
CAIP_Workers* AIGetWorkers(const CAIPlayer* player);
// The factory of the set-up's builder slot: the builder element, entered
// in the register.
CAIE* AICreateRegisteredBuilder(CAIPlayer& player, SAIEntity& record, SEntity* entity);
// The type's build time in ms (its build data's time in seconds x 1,000,
// truncated); 0 without build data.
DWORD AIEstimatedBuildTime(const SEntityType* type);
// Whether the type is a race's main building (bit 3 of its flag word).
bool AIIsMainBuildingType(const SEntityType* type);
