// The campaign attack that flies an army into enemy ground: over a list of
// campaign places it picks the first that holds a building, has the army
// carried there by air, sends it against the buildings of the place one
// after another, flies it on to the next threatened place when one is
// cleared, and when the army is gone sends the transporters to an escape
// point and ends once they have escaped.
#pragma once

#include <string>

#include "ai/army/AITacticsArmy.h"
#include "ai/campaign/AILocation.h"
#include "ai/objects/AIChainElement.h"

class CAIArmyTransporterDestination;
class CAIDebugGfx;

class CAITactics_Campaign_ArmyDropAttack : public CAITactics_Army {
 public:
  // Phases.
  static constexpr DWORD kPhaseIdle = 0;
  static constexpr DWORD kPhaseChoose = 1;
  static constexpr DWORD kPhaseStartTransport = 2;
  static constexpr DWORD kPhaseTransport = 3;
  static constexpr DWORD kPhaseAttack = 4;
  static constexpr DWORD kPhaseEscape = 5;
  static constexpr DWORD kPhaseCount = 6;
  // The transport's flags: the transporters move quickly re-planned, the
  // army is led on after landing, the base army takes the transporters.
  static constexpr DWORD kTransportFlags = 13;
  // The identifier kind of a building.
  static constexpr signed char kBuildingKind = 2;
  static constexpr DWORD kThreatColour = 0xFFFF0000u;
  static constexpr DWORD kPeaceColour = 0xFF0000FFu;

  CAITactics_Campaign_ArmyDropAttack() = default;
  // No army, thinking on every think of the player; a fresh transport.
  explicit CAITactics_Campaign_ArmyDropAttack(CAIPlayer* player);
  CAITactics_Campaign_ArmyDropAttack(const CAITactics_Campaign_ArmyDropAttack&) = delete;
  CAITactics_Campaign_ArmyDropAttack& operator=(const CAITactics_Campaign_ArmyDropAttack&) = delete;
  // The army-tactic part, the transport's record, then this record.
  CAITactics_Campaign_ArmyDropAttack(SAILoad, CXxxMemStream& stream);
  // The carried army is removed, the transport and the places go.
  ~CAITactics_Campaign_ArmyDropAttack() override;

  static const char* AIClassName() { return "CAITactics_Campaign_ArmyDropAttack"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_ArmyDropAttack)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // Takes the places of the chain over (the source is left empty): phase 1.
  void SetLocations(CAIChain& source);
  // The army goes to the transport; the transporters escape to the
  // position at the end.
  void SetArmy(CAIP_Army* army, const MapPos& escape);

  void Think() override;
  int GetDebugText(char* buffer, int size) const override;
  void PrintText(std::string& text) const;
  void DebugDraw(CAIDebugGfx* view) override;

  // Saving: the army-tactic part and the transport's record; both ways:
  // the phase (4 bytes; above 5 refused with 0x80048811), the place chain,
  // the escape position (28 bytes), the target place's index in the chain
  // (4 bytes; -1 for none, another outside the chain refused with
  // 0x80048811) and a check word.
  void SerializeState(CXxxMemStream& stream) override;

  // A place holds at least one building.
  static bool IsThreatened(CAILocation& location);
  // The target place's index in the chain; -1.
  LONG TargetIndex() const;
  CAIArmyTransporterDestination* GetTransport() const { return m_pTransport; }
  CAIChain& Locations() { return m_Locations; }
  CAILocation* GetTarget() const { return m_pTargetLocation; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields.
  CAIChain m_Locations;
  CAILocation* m_pTargetLocation = nullptr;
  DWORD m_ePhase = kPhaseIdle;
  MapPos m_EscapePos;
  CAIArmyTransporterDestination* m_pTransport = nullptr;

 private:
  void SaveLoad(CXxxMemStream& stream);
  // The building of the target place nearest to the army; null.
  SEntity* NearestBuilding(const CAIP_Army& army) const;
  static CAILocation* LocationOf(_VElement* element);
};
