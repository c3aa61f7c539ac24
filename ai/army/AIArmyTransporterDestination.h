// The air transport of an army: flying transporters are recruited into a
// second army named "Transporter" (a composition of transporters has the
// missing ones produced), the two armies meet, the ground units board
// (largest first), the transporters fly to the landing place and unload,
// the carried army goes back to its tactic, and the transporters go home
// or away. The tactics that need transport hold one and call its Think
// from their own.
#pragma once

#include <string>

#include "ai/objects/AIP.h"
#include "ai/strategy/AIArmyComposition.h"
#include "world/math/WorldIds.h"

class CAIP_Army;
struct SAIEntity;
struct SEntityType;

// The types the transport of a race leans on beyond its transporter: the
// race's special type (its players carry nothing themselves while it is
// available), the carrier type that loads the others, and the type of the
// carrier's loading action. None of them until the race data names them
// (a test may set them).
struct SAITransportTypes {
  const SEntityType* pSpecial = nullptr;
  const SEntityType* pCarrier = nullptr;
  const SEntityType* pAction = nullptr;
};
void AISetTransportTypes(const SAITransportTypes* types);
const SAITransportTypes& AIGetTransportTypes();

// The race's transporter type: entry 28 of the Human table for race 0,
// entry 14 of the Horde table for race 1 (the Human entry 28 in mode 2),
// entry 22 of the Daravezaz table for race 2; none.
const SEntityType* AITransportType(const CAIPlayer* player);
// How many units of size 1 a transporter of the type carries.
LONG AITransportCapacity(const SEntityType* type);
// The room a unit takes aboard: 0 for an air unit, else its type's
// garrison size.
LONG AITransportSize(const SAIEntity* record);
bool AIIsAirUnit(const SAIEntity* record);
// The transporters a carried load of capacity needs at perTransporter
// each: the quotient rounded up.
LONG AITransportersWanted(LONG capacity, LONG perTransporter);
// Whether the player's race can be carried (the island expansion asks).
bool CanRaceTransport(const CAIPlayer* player);

class CAIArmyTransporterDestination : public CAIP {
 public:
  // Phases.
  enum EPhase : DWORD {
    ePhase_Idle = 0,
    ePhase_GatheringTransporters,
    ePhase_MeetingArmies,
    ePhase_LoadingArmy,
    ePhase_StartMoveToPos,
    ePhase_MovingToPos,
    ePhase_StartUnload,
    ePhase_Unloading,
    ePhase_Unloaded,
    ePhase_ArmyOnPos,
    ePhase_EscapeTransporters,
    ePhase_TransportersEscaped,
    kPhaseCount
  };
  // Bits of m_dwTransportFlags.
  static constexpr DWORD kFlagQuickReplan = 0x1;
  static constexpr DWORD kFlagNoUnloadWait = 0x2;
  static constexpr DWORD kFlagLeadOn = 0x4;
  static constexpr DWORD kFlagBaseArmyHome = 0x8;
  // The further phases one think may pass.
  static constexpr DWORD kMostPhaseSteps = 5;
  static constexpr float kLandingRadius = 20.0f;
  static constexpr float kMeetDistance = 3.0f;
  static constexpr float kEscapeDistance = 5.0f;
  static constexpr DWORD kUnloadWait = 1000;
  // The threat-aware search of the lead-on path after landing.
  static constexpr DWORD kLeadOnPathFlags = 64;
  // The name of the phase table entries' width.
  static constexpr int kPhaseNameSize = 32;

  explicit CAIArmyTransporterDestination(CAIPlayer* player);
  CAIArmyTransporterDestination(SAILoad, CXxxMemStream& stream);
  CAIArmyTransporterDestination(const CAIArmyTransporterDestination&) = delete;
  CAIArmyTransporterDestination& operator=(const CAIArmyTransporterDestination&) = delete;
  // The composition goes; the transporters go home when they can (else
  // their reserved marks are cleared) and their army is removed.
  ~CAIArmyTransporterDestination() override;

  static const char* AIClassName() { return "CAIArmyTransporterDestination"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIArmyTransporterDestination)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  using CAIP::Init;
  // Only idle and with a transporter type: the army, and the transporter
  // army given or a new "Transporter" army; then gathering.
  void Init(CAIP_Army* army, CAIP_Army* transporters);
  // The landing position, the flags and the target object; recruiting
  // starts.
  void SetTransport(const MapPos& landing, DWORD flags, CAIMassObject* target);
  void SetArmy(CAIP_Army* army);
  void SetOwner(CAIP* owner);
  void SetHomeArmy(CAIP_Army* army) { m_hHomeArmy = ::GetHandle(army); }
  // The transporters go home, or to the position.
  void Escape(const MapPos& pos);
  bool ReturnTransporters();

  bool IsArmyOnPos() const { return m_ePhase == ePhase_ArmyOnPos; }
  bool IsFinished() const { return m_ePhase == ePhase_TransportersEscaped; }
  float GetLandingDistance() const { return m_fLandingDistance; }
  CAIArmyComposition* GetComposition() const { return m_hComposition.Get(); }
  CAIP_Army* GetArmy() const;
  CAIP_Army* GetTransporters() const;

  // The current phase; with a changed phase and depth below 5 once more
  // with depth + 1.
  void Think(DWORD depth = 0);
  void Recruit();
  // Every ground member (carrier types left out) is aboard a transporter.
  bool AllLoaded() const;
  LONG CapacityNeeded() const;

  // The carried army's text and the phase line, while both armies live.
  void GetDebugText(std::string& text) const;
  static const char* PhaseName(DWORD phase);

  // Saving: the handle; both ways: capacity missing, flags, phase (above
  // 11 refused with 0x80048811), recruit byte, landing radius and
  // distance, the five handles, the landing position, a check word, the
  // composition inline, a check word; then the army state byte, the
  // unload order time and the carrier byte.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields.
  BYTE m_byArmyState = 0;
  LONG m_iCapacityMissing = 0;
  DWORD m_dwTransportFlags = 0;
  CXxxObjectHandle m_hArmy;
  CXxxObjectHandle m_hTransporters;
  CXxxObjectHandle m_hOwner;
  MapPos m_DestPos;
  DWORD m_ePhase = ePhase_Idle;
  DWORD m_dwUnloadOrderTime = 0;
  BYTE m_bRecruit = 0;
  CXxxObjectHandle m_hTarget;
  CXxxObjectHandle m_hHomeArmy;
  float m_fLandingRadius = 0.0f;
  float m_fLandingDistance = 0.0f;
  BYTE m_bCarrierRace = 0;
  CAIHandle<CAIArmyComposition> m_hComposition;

 private:
  void SaveLoad(CXxxMemStream& stream);
  void RunPhase();
  bool ComputeCarrierRace() const;
  bool IsCarrier(const SAIEntity* record) const;
  // The carried army is dead or empty.
  bool ArmyGone() const;
  bool TransportersGone() const;
  void SetUpTransporterArmy(CAIP_Army& transporters, DWORD moveFlags);
  // The air members of the carried army join the transporter army.
  void MoveAirMembers();
  void ClearReserved();
  bool Meet();
  bool Load();
  bool Arrived();
  bool Unload();
  void RemoveTransporterArmy();
};
