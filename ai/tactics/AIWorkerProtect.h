// The shelter of a base's workers: a threatened worker of the base is sent
// into the nearest own building of the base that can take it in, and the
// sheltered workers are let out when the base's defence reports no enemy
// left, when the defence pulls units into its army, or when the danger has
// been over for a while.
#pragma once

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIThink.h"

class CAIP_Base;
class CAITactics_Army_BaseDefend1;

class CAITactics_HumanWorkerProtect : public CAITactics {
 public:
  static constexpr DWORD kThinkInterval = 100;
  // A worker whose reach distance to its nearest attacker is at most this
  // is threatened.
  static constexpr float kThreatReach = 1.0f;
  // A worker of the base stands nearer than this to it.
  static constexpr float kBaseReach = 20.0f;
  // Frames a worker that left a shelter is not sent back.
  static constexpr DWORD kLeftShelterFrames = 45;
  // After the last worker went in: nothing for the first, every garrisoned
  // worker out after the second (ms).
  static constexpr DWORD kQuietTime = 3000;
  static constexpr DWORD kReleaseTime = 15000;

  // The workers of the base; activated. Only the load constructor builds
  // an object without a player.
  CAITactics_HumanWorkerProtect(CAIPlayer* player, CAIP_Base* base);
  CAITactics_HumanWorkerProtect(const CAITactics_HumanWorkerProtect& other) = delete;
  // The tactic part, then the list, the time and the base handle.
  CAITactics_HumanWorkerProtect(SAILoad, CXxxMemStream& stream);
  // The list goes; sheltered workers stay inside.
  ~CAITactics_HumanWorkerProtect() override = default;

  static const char* AIClassName() { return "CAITactics_HumanWorkerProtect"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_HumanWorkerProtect)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  void ProtectWorkers();
  void ReleaseSheltered(bool force);
  CAIP_Base* GetBase() const;
  // The base's defence tactic while its handle names one; null.
  CAITactics_Army_BaseDefend1* GetDefence() const;
  // The nearest member of the base with free room for the worker (the
  // first on a tie); none.
  SAIEntity* FindShelter(const CAIP_Base& base, const SAIEntity& worker) const;
  const CAIEntityIdHeap& GetProtected() const { return m_Protected; }

  // Saving: the tactic part; both ways: the list, the last-action time and
  // the base's id.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwLastAction = 0;
  CXxxObjectHandle m_hBase;
  CAIEntityIdHeap m_Protected;

 private:
  void SaveLoad(CXxxMemStream& stream);
};
