// The campaign patrol: an army led from waypoint to waypoint of up to
// three lists of campaign places. At each waypoint it guards for the
// waypoint's time, or until its composition is complete and together, or
// (wait time 666) until the units of the race's designated type have left
// the waypoint's world; at the end of a list it starts a list again or
// ends in a kamikaze attack on the nearest enemy base or unit. The army
// walks, or is carried by transports.
#pragma once

#include <string>

#include "ai/army/AITacticsArmy.h"
#include "ai/campaign/AILocation.h"
#include "ai/objects/AIChainElement.h"

class CAIArmyDestination;
class CAIArmyTransporterDestination;
class CAIDebugGfx;

class CAITactics_Campaign_ArmyPatrol : public CAITactics_Campaign_Army {
 public:
  // A waypoint: a place, how long the army stays (seconds) and whether it
  // waits for its composition.
  class CLocation : public CAILocation {
   public:
    // The wait time that waits for the designated units to leave.
    static constexpr float kWaitDesignated = 666.0f;

    CLocation() = default;
    CLocation(const CAILocation& location, float waitTime, BYTE waitForReinforcement)
        : CAILocation(location), m_fWaitTime(waitTime), m_bWaitForReinforcement(waitForReinforcement) {}
    CLocation(const CLocation& other)
        : CAILocation(other), m_fWaitTime(other.m_fWaitTime), m_bWaitForReinforcement(other.m_bWaitForReinforcement) {}
    // The place's record, then the added fields.
    CLocation(SAILoad, CXxxMemStream& stream);

    AI_DECLARE_CLASS(CLocation, "CAITactics_Campaign_ArmyPatrol::CLocation")

    // The place's record, then wait time (4 bytes, float) and the
    // reinforcement byte (above 1 refused with 0x80048811).
    void SerializeState(CXxxMemStream& stream) override;
    bool WaitsForDesignated() const { return m_fWaitTime == kWaitDesignated; }

    float m_fWaitTime = 0.0f;
    BYTE m_bWaitForReinforcement = 0;
  };

  static constexpr int kListCount = 3;
  // States.
  static constexpr DWORD kStateIdle = 0;
  static constexpr DWORD kStateAdvancing = 1;
  static constexpr DWORD kStateGuarding = 2;
  static constexpr DWORD kStateKamikaze = 3;
  static constexpr DWORD kStateCount = 4;
  // A waypoint is reached below this centre distance.
  static constexpr float kArrivedDistance = 10.0f;
  static constexpr float kWalkRadius = 20.0f;
  static constexpr float kTransportRadius = 10.0f;
  // The transport's modes towards a waypoint with a successor and towards
  // the last one.
  static constexpr DWORD kTransportModeOn = 10;
  static constexpr DWORD kTransportModeLast = 8;
  // The place of the designated type in the Horde race table.
  static constexpr int kDesignatedEntry = 27;
  // The creation order's flag word that hands the lists over.
  static constexpr DWORD kFlagsTakeLists = 16;
  // The layer flag of places the kamikaze target search leaves out.
  static constexpr DWORD kSkippedLayerFlag = 0x10;
  static constexpr float kMarkerRadius = 3.0f;
  static constexpr DWORD kListColours[kListCount] = {0xff009f9fu, 0xffff0000u, 0xff0000ffu};

  // The creation order ("PatrolArmy").
  struct SOrder {
    const CAILocation* pLocation = nullptr;
    CAIArmyComposition* pComposition = nullptr;
    DWORD dwFlags = 0;
    // The lists (none allowed): taken over with flag word 16, else copied.
    CAIChain* apLists[kListCount] = {};
    LONG lFixedList = -1;
    BYTE bKamikazeAfterPatrol = 0;
    BYTE bTransported = 0;
  };

  CAITactics_Campaign_ArmyPatrol() = default;
  CAITactics_Campaign_ArmyPatrol(CAIPlayer* player, const SOrder& order);
  CAITactics_Campaign_ArmyPatrol(const CAITactics_Campaign_ArmyPatrol&) = delete;
  CAITactics_Campaign_ArmyPatrol& operator=(const CAITactics_Campaign_ArmyPatrol&) = delete;
  CAITactics_Campaign_ArmyPatrol(SAILoad, CXxxMemStream& stream);
  // The transport (while it lives), the lists and the destination go.
  ~CAITactics_Campaign_ArmyPatrol() override;

  static const char* AIClassName() { return "CAITactics_Campaign_ArmyPatrol"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_ArmyPatrol)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  // The goal text with detail 1.
  int GetDebugText(char* buffer, int size) const override;
  void PrintGoal(std::string& text, int detail) const;
  void DebugDraw(CAIDebugGfx* view) override;

  // Saving: the campaign army and the destination; both ways: current list
  // (4 bytes), list count (4), arrival time (4), state (4), kamikaze after
  // patrol (1), transported (1), the kamikaze base reference, the first
  // list-count lists, the current waypoint's place in its list (4; -1 for
  // none), the transport word (4; non-zero: the transport's record
  // follows); then the fixed list (4), the reinforcement byte (1) and the
  // kamikaze target (entity id, 8 bytes). Bad values are refused with
  // 0x80048811, bytes that end early with 0x80048005.
  void SerializeState(CXxxMemStream& stream) override;

  // Whole seconds of guard time left; 0 when it has run out.
  LONG GuardTimeLeft() const;
  void Advance();
  void StepToNextWaypoint();
  // The list chosen when a list starts: the fixed one, or the player's
  // Random(list count).
  LONG ChooseList();
  void OrderDesignatedUnits();
  bool DesignatedUnitsGone() const;
  void Kamikaze();
  // The live enemy unit (kind 1 or 2, on no layer flagged 0x10) nearest to
  // the army's centre; null.
  SEntity* NearestEnemyUnit(const CAIP_Army& army) const;
  CAIChain& List(LONG index) { return m_aLists[index]; }
  LONG GetCurrentList() const { return m_lCurrentList; }
  CLocation* GetCurrentWaypoint() const { return m_pCurrent; }
  // The waypoint's place in the current list; -1.
  LONG CurrentWaypointIndex() const;
  // The army counts as empty: stale or without units.
  bool ArmyIsEmpty() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields.
  CAIArmyDestination* m_pDestination = nullptr;
  DWORD m_dwArrivalTime = 0;
  DWORD m_dwState = kStateIdle;
  CLocation* m_pPrevious = nullptr;
  CLocation* m_pCurrent = nullptr;
  LONG m_lCurrentList = 0;
  LONG m_lListCount = 0;
  LONG m_lFixedList = -1;
  CAIChain m_aLists[kListCount];
  BYTE m_bKamikazeAfterPatrol = 0;
  CXxxObjectHandle m_hKamikazeBase;
  BYTE m_bWaitingForReinforcement = 0;
  BYTE m_bTransported = 0;
  CAIArmyTransporterDestination* m_pTransport = nullptr;
  EntityId m_KamikazeTarget;

 private:
  void SaveLoad(CXxxMemStream& stream);
  MapPos HomePos() const { return m_Location.GetCentre(); }
};

// Saves the chain of campaign places (its class id, the count and every
// place), or reads one into the empty chain: every element must be a
// place (a waypoint when waypoints is set); another is refused with
// 0x80048811.
void AISerializePlaceChain(CXxxMemStream& stream, CAIChain& chain, bool waypoints);
// Moves the chain's elements over (other is left empty).
void AITakeChain(CAIChain& into, CAIChain& from);
// Moves the non-empty lists of the three to the front, in their order (the
// records save the first list-count lists only), and the list index, when
// it names one that moved, with it. Answers the number of non-empty lists.
LONG AICompactLists(CAIChain (&lists)[3], LONG* index);
