// The build order's rules of the race strategies: get an upgrade done,
// have a number of units of a type or of its later stages, keep enough
// housing, have a number of buildings of a type. Each answers whether its
// goal holds (IsDone) and, when it does not, works towards it (Execute).
#pragma once

#include "ai/strategy/AISchedule.h"

// A type reference of a schedule's record read strictly: besides the table
// byte (255 or a player number), a set reference must still resolve (an
// index inside that table whose entry carries the unique id), else
// 0x80048811.
void AISerializeScheduleType(CXxxMemStream& stream, SAITypeReference& reference);

// Own entities of the type's line (its equivalents), from the given stage
// on (the whole line with none), the modules producing them included.
DWORD AILineCount(const CAIPlayer* player, const SEntityType* type, const SEntityType* from);

class CAISchedule_BuildingUpgrade : public CAISchedule {
 public:
  // A the upgrade to order, B what it results in; C and D a second pair
  // (none: not asked).
  CAISchedule_BuildingUpgrade(CAIPlayer* player, DWORD startTime, const SEntityType* a, const SEntityType* b,
                              const SEntityType* c, const SEntityType* d);
  CAISchedule_BuildingUpgrade(const CAISchedule_BuildingUpgrade& other) = default;
  CAISchedule_BuildingUpgrade(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAISchedule_BuildingUpgrade, "CAISchedule_BuildingUpgrade")
  // The schedule base, then the four references (48 bytes).
  void SerializeState(CXxxMemStream& stream) override;

  // With C and D: D exists or C is under way. Then: B exists, or A is
  // under way.
  bool IsDone() override;
  bool IsSatisfied() { return IsDone(); }
  // Orders A with the upgrade option.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAITypeReference m_Upgrade;
  SAITypeReference m_Result;
  SAITypeReference m_SecondUpgrade;
  SAITypeReference m_SecondResult;

 private:
  void SerializeOwn(CXxxMemStream& stream);
};

class CAISchedule_UpgradeLine : public CAISchedule {
 public:
  CAISchedule_UpgradeLine(CAIPlayer* player, DWORD startTime, DWORD count, const SEntityType* type, BYTE flag);
  CAISchedule_UpgradeLine(const CAISchedule_UpgradeLine& other) = default;
  CAISchedule_UpgradeLine(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAISchedule_UpgradeLine, "CAISchedule_UpgradeLine")
  // The schedule base, then the reference, the count (u32) and the flag
  // byte with three bytes of padding (20 bytes).
  void SerializeState(CXxxMemStream& stream) override;

  // The line from the type on holds at least the count.
  bool IsDone() override;
  bool IsSatisfied() { return IsDone(); }
  // Orders the stage that leads to the type (the upgrade option with flag
  // byte 0); true.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAITypeReference m_Type;
  DWORD m_dwCount = 0;
  BYTE m_ucFlag = 0;

 private:
  void SerializeOwn(CXxxMemStream& stream);
};

class CAISchedule_HumanHousing1 : public CAISchedule {
 public:
  // The race-0 table's housing entry.
  static constexpr int kHousingEntry = 32;
  static constexpr LONG kLeastFree = 4;
  static constexpr float kMargin = 1.075f;

  CAISchedule_HumanHousing1(CAIPlayer* player, DWORD startTime);
  CAISchedule_HumanHousing1(const CAISchedule_HumanHousing1& other) = default;
  CAISchedule_HumanHousing1(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAISchedule_HumanHousing1, "CAISchedule_HumanHousing1")

  // At least 4 free places and provided >= used x 1.075 (both with what
  // the modules will add or take).
  bool IsDone() override;
  bool IsSatisfied() { return IsDone(); }
  // One building of the housing type from the worker part; true.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

class CAISchedule_Build : public CAISchedule {
 public:
  static constexpr BYTE kAtMainBase = 0x02;
  // The building request's flag that places it at the main base.
  static constexpr DWORD kMainBaseRequest = 8;

  CAISchedule_Build(CAIPlayer* player, DWORD startTime, DWORD count, BYTE flags, const SEntityType* type);
  CAISchedule_Build(const CAISchedule_Build& other) = default;
  CAISchedule_Build(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAISchedule_Build, "CAISchedule_Build")
  // The schedule base, then the count (u32), the flags byte with three
  // bytes of padding and the reference (20 bytes).
  void SerializeState(CXxxMemStream& stream) override;

  // True while the type's build requirements are unmet; else the whole
  // line holds at least the count.
  bool IsDone() override;
  bool IsSatisfied() { return IsDone(); }
  // False while any build is in progress; else one building from the
  // worker part (at the main base with bit 1), true.
  bool Execute() override;
  const SEntityType* GetTargetType() const override { return nullptr; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwCount = 0;
  BYTE m_ucFlags = 0;
  SAITypeReference m_Type;

 private:
  void SerializeOwn(CXxxMemStream& stream);
};
