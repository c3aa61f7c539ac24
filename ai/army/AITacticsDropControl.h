// The drop control of the race-1 computer player: at its first think it
// starts one or two plane-shift intruders with random activation times,
// and it keeps an army composition bound to the army of the main base's
// defence (which it never starts).
#pragma once

#include <string>

#include "ai/army/AITacticsArmy.h"

class CAIArmyComposition;

class CAITactics_DropControl : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 3000;
  // The composition's on-queue byte and production flags.
  static constexpr BYTE kCompositionOnQueue = 1;
  static constexpr DWORD kCompositionFlags = 31;
  // The first intruder comes with a first draw below this; the spans of
  // the two activation times (seconds).
  static constexpr float kFirstDrawBelow = 50.0f;
  static constexpr float kFirstLow = 840.0f;
  static constexpr float kFirstHigh = 1200.0f;
  static constexpr float kSecondLow = 1080.0f;
  static constexpr float kSecondHigh = 1560.0f;

  CAITactics_DropControl() = default;
  explicit CAITactics_DropControl(CAIPlayer* player);
  CAITactics_DropControl(const CAITactics_DropControl&) = delete;
  CAITactics_DropControl& operator=(const CAITactics_DropControl&) = delete;
  CAITactics_DropControl(SAILoad, CXxxMemStream& stream);
  // A live composition is deleted.
  ~CAITactics_DropControl() override;

  static const char* AIClassName() { return "CAITactics_DropControl"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_DropControl)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  // The composition bound to the main base's defence army; false (the
  // think ends) without such an army, a live composition deleted.
  bool EnsureComposition();
  CAIArmyComposition* GetComposition() const;
  int GetDebugText(char* buffer, int size) const override;

  // Saving: the army-tactic part; both ways: the five times (20 bytes),
  // the initialised byte (u8 0/1; above: 0x80048811), the composition's
  // and the drop's object ids.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
  static CAIThink* New(CAIPlayer* player);

  // ---- Fields.
  DWORD m_dwFirstDropTime = 0;
  DWORD m_dwMinInterval = 0;
  DWORD m_dwRandomSpan = 0;
  DWORD m_dwLastDropTime = 0;
  DWORD m_dwNextDropTime = 0;
  BYTE m_bInitialised = 0;
  CAIHandle<CAIArmyComposition> m_hComposition;
  CXxxObjectHandle m_hDrop;
  BYTE m_bWaitForLeave = 0;

 private:
  void SaveLoad(CXxxMemStream& stream);
};
