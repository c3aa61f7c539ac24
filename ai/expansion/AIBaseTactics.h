// The tactics each base of a skirmish computer player gets: its defence
// (refilled units, the Daravezaz special building, defence buildings), the
// Daravezaz workers' protection with a grasper army, and the detector
// escort of the player's armies that need one.
#pragma once

#include "ai/objects/AIThink.h"
#include "core/objects/VirtualStruct.h"

class CAIP_Army;
class CAIP_Base;

class CAITactics_BaseDefense : public CAITactics {
 public:
  static constexpr DWORD kInterval = 3000;
  static constexpr DWORD kSelfPlayingWait = 360000;
  static constexpr DWORD kScenarioWait = 300000;
  static constexpr int kSpecialEntry = 30;

  // The base learns its defence tactic (its two back-reference words).
  CAITactics_BaseDefense(CAIPlayer* player, CAIP_Base* base, DWORD interval);
  CAITactics_BaseDefense(SAILoad, CXxxMemStream& stream);
  CAITactics_BaseDefense(const CAITactics_BaseDefense&) = delete;

  static const char* AIClassName() { return "CAITactics_BaseDefense"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_BaseDefense)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  CAIP_Base* GetDefendedBase() const;
  void RefillBaseUnits();

  static _VirtualStruct* Create(CXxxMemStream& stream);

  CXxxObjectHandle m_hBase;
};

class CAITactics_DarkWorkerProtect : public CAITactics {
 public:
  static constexpr DWORD kInterval = 100;
  static constexpr float kSendLimit = 12.0f;
  static constexpr float kRecallLimit = 14.0f;
  // The grasper army's option bits.
  static constexpr DWORD kArmyOptions = (1u << 5) | (1u << 7) | (1u << 9);

  CAITactics_DarkWorkerProtect(CAIPlayer* player, CAIP_Base* base);
  CAITactics_DarkWorkerProtect(SAILoad, CXxxMemStream& stream);
  CAITactics_DarkWorkerProtect(const CAITactics_DarkWorkerProtect&) = delete;

  static const char* AIClassName() { return "CAITactics_DarkWorkerProtect"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_DarkWorkerProtect)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The tactic base, the record word, the centred byte, then the two
  // handles.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  void ReleaseIdleGraspers();
  CAIP_Base* GetProtectedBase() const;
  CAIP_Army* GetGrasperArmy() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // The player-record word of the sub-object its Part leaves to the
  // player's records (kept and saved).
  DWORD m_dwRecordWord = 0;
  BYTE m_bCentred = 0;
  CXxxObjectHandle m_hBase;
  CXxxObjectHandle m_hArmy;
};

class CAITactics_DetectorControl : public CAITactics {
 public:
  static constexpr DWORD kInterval = 3000;
  static constexpr float kAnchorReach = 40.0f;

  explicit CAITactics_DetectorControl(CAIPlayer* player);
  CAITactics_DetectorControl(SAILoad, CXxxMemStream& stream);
  CAITactics_DetectorControl(const CAITactics_DetectorControl&) = delete;
  ~CAITactics_DetectorControl() override;

  static const char* AIClassName() { return "CAITactics_DetectorControl"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_DetectorControl)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The tactic base, then the chain of handles.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  int GetDebugText(char* buffer, int size) const override;
  // The strategic army or the nearest base within 40 of the army; null.
  CAIP* NearestDetectionAnchor(const CAIP_Army* army) const;
  CAITactics* PickDetectorTactic(const CAIP* anchor);
  void AssignDetectors(const _VElementChain& anchors);
  void EnsureDetectorSupply();
  const _VElementChain& GetDetectorTactics() const { return m_Detectors; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  CAITactics* NewDetectorTactic();
  _VElementChain m_Detectors;
};
