// The attack waves of a campaign computer player: an army gathers at a
// place while a composition trains it, held there by a defending army;
// when the wave is ready and its delay has passed it is launched as a
// patrol along one of up to three waypoint lists that ends in a kamikaze
// attack (or through a dimension gate opened first), the composition asks
// for a larger army, and the next wave starts gathering. A wave of a drop
// attack is flown by its drop tactic over the places of the chosen list.
#pragma once

#include <string>

#include "ai/campaign/AILocation.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIThink.h"

class CAIArmyComposition;
class CAIP_Army;
class CAITactics_Campaign_ArmyDefend;
class CAITactics_Campaign_ArmyDropAttack;
class CAITactics_DimensionGate;

class CAITactics_Campaign_AttackArmy : public CAITactics {
 public:
  static constexpr DWORD kThinkInterval = 3000;
  static constexpr int kListCount = 3;
  // States.
  static constexpr DWORD kStateStartWave = 0;
  static constexpr DWORD kStateGathering = 1;
  // The flag word of the defending army of a wave: neither the army nor
  // the composition is the defender's.
  static constexpr DWORD kDefendFlags = 3;
  // The flag word of a launched patrol.
  static constexpr DWORD kPatrolFlags = 1;
  // An incomplete wave goes when the headroom left is at most this and
  // the capacity at least the other.
  static constexpr LONG kMostHeadroomLeft = 5;
  static constexpr LONG kLeastCapacity = 181;

  // The creation order.
  struct SOrder {
    const CAILocation* pLocation = nullptr;
    // Taken over (none allowed).
    CAIChain* pAreas = nullptr;
    CAIChain* apLists[kListCount] = {};
    DWORD dwDelaySeconds = 0;
    CAIArmyComposition* pComposition = nullptr;
    float fResourceIncrement = 0.0f;
    BYTE bDropAttack = 0;
    BYTE bTransported = 0;
    BYTE bDimensionGate = 0;
  };

  CAITactics_Campaign_AttackArmy() = default;
  CAITactics_Campaign_AttackArmy(CAIPlayer* player, const SOrder& order);
  CAITactics_Campaign_AttackArmy(const CAITactics_Campaign_AttackArmy&) = delete;
  CAITactics_Campaign_AttackArmy& operator=(const CAITactics_Campaign_AttackArmy&) = delete;
  CAITactics_Campaign_AttackArmy(SAILoad, CXxxMemStream& stream);
  // The gate and the defending army's tactic go (while they live), the
  // composition, the lists and the areas.
  ~CAITactics_Campaign_AttackArmy() override;

  static const char* AIClassName() { return "CAITactics_Campaign_AttackArmy"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_AttackArmy)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  void StartWave();
  void Launch();
  // Milliseconds until the wave may go; 0 when the delay has passed.
  DWORD GetWaveDelayLeft() const;
  // No composition; or complete and together; or headroom left at most 5
  // with a capacity of at least 181 and nothing pending.
  bool CanLaunch() const;
  int GetDebugText(char* buffer, int size) const override;
  void PrintGoal(std::string& text) const;

  // Saving: the tactic base and the place; both ways: wave start (4
  // bytes), delay (4), state (4; above 1 refused with 0x80048811),
  // increment (4), drop attack (1), transported (1), list count (4; above
  // 3 refused), dimension gate (1), the areas, the first list-count lists,
  // the defend, drop and gate references, the composition inline; then the
  // chosen list (4; outside -1..2 refused), the launch byte (1) and the
  // gate-started byte (1).
  void SerializeState(CXxxMemStream& stream) override;

  CAITactics_Campaign_ArmyDefend* GetDefend() const;
  CAITactics_Campaign_ArmyDropAttack* GetDrop() const;
  CAITactics_DimensionGate* GetGate() const;
  CAIArmyComposition* GetComposition() const;
  CAIChain& List(LONG index) { return m_aLists[index]; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields.
  CAILocation m_Location;
  CAIChain m_Areas;
  CAIChain m_aLists[kListCount];
  DWORD m_dwWaveStart = 0;
  DWORD m_dwWaveDelay = 0;
  DWORD m_dwState = kStateStartWave;
  float m_fResourceIncrement = 0.0f;
  BYTE m_bDropAttack = 0;
  BYTE m_bTransported = 0;
  BYTE m_bDimensionGate = 0;
  LONG m_lListCount = 0;
  LONG m_lChosenList = 0;
  CAIHandle<CAIArmyComposition> m_hComposition;
  BYTE m_bLaunched = 0;
  BYTE m_bGateStarted = 0;
  CXxxObjectHandle m_hDefend;
  CXxxObjectHandle m_hDrop;
  CXxxObjectHandle m_hGate;

 private:
  void SaveLoad(CXxxMemStream& stream);
};
