// Two schedules of the build order: the supply schedule, which keeps
// enough supply headroom by planning the race's supply building, and the
// capacity schedule, which replaces a building of a type while the player
// has one and nothing of that type is under way.
#pragma once

#include "ai/strategy/AISchedule.h"

// What the two schedules ask of the player; an unset entry takes the
// game's answer (see the source).
struct SAIScheduleFacts {
  // The supply in use and the capacity, both with the supply still being
  // built or planned.
  void (*pfnSupply)(CAIPlayer* player, float* used, float* capacity) = nullptr;
  // Plans the building of the type with the request flags; whether a plan
  // was made.
  bool (*pfnPlanBuilding)(CAIPlayer* player, const SEntityType* type, DWORD flags) = nullptr;
  // The type can be built now: affordable, a builder for it, nothing else
  // waiting to be built.
  bool (*pfnCanBuildNow)(CAIPlayer* player, const SEntityType* type) = nullptr;
  // Entities of the type under construction or in the build plans.
  DWORD (*pfnBuildsUnderWay)(CAIPlayer* player, const SEntityType* type) = nullptr;
};
// The facts the schedules use; null restores the game's own.
void AISetScheduleFacts(const SAIScheduleFacts* facts);
const SAIScheduleFacts& AIScheduleFacts();

class CAISchedule_HordeSupply1 : public CAISchedule {
 public:
  // The race table entries of the type the player must own and of the
  // supply building, and what the supply must leave.
  static constexpr int kRequiredEntry = 41;
  static constexpr int kSupplyEntry = 23;
  static constexpr float kLeastHeadroom = 7.0f;
  static constexpr float kUseFactor = 1.075f;
  static constexpr DWORD kSupplyFlags = 1;

  CAISchedule_HordeSupply1() = default;
  CAISchedule_HordeSupply1(CAIPlayer* player, DWORD startTime) { InitSchedule(player, startTime); }
  CAISchedule_HordeSupply1(const CAISchedule_HordeSupply1& other) = default;
  CAISchedule_HordeSupply1(SAILoad, CXxxMemStream& stream) : CAISchedule(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAISchedule_HordeSupply1, "CAISchedule_HordeSupply1")

  // At least 7 supply left and 1.075 times the supply in use within the
  // capacity (both with what is being built).
  bool IsDone() override;
  // Plans the race's type 41 while the player owns none; then, unless the
  // supply suffices, the supply building (option 1): true.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

class CAISchedule_MaintainCapacity : public CAISchedule {
 public:
  static constexpr DWORD kReplaceFlags = 7;

  CAISchedule_MaintainCapacity() = default;
  CAISchedule_MaintainCapacity(CAIPlayer* player, DWORD startTime, const SEntityType* type);
  CAISchedule_MaintainCapacity(const CAISchedule_MaintainCapacity& other) = default;
  // The schedule base, then the 12 bytes of the type reference. A table
  // byte above the player table or an index the type table does not hold
  // throws 0x80048811.
  CAISchedule_MaintainCapacity(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_CLASS(CAISchedule_MaintainCapacity, "CAISchedule_MaintainCapacity")
  void SerializeState(CXxxMemStream& stream) override;

  const SEntityType* GetTargetType() const override { return m_Type.Resolve(); }
  // Always true (the chain moves past it); on the way it plans another
  // building of the type (flags 7) when the player owns one, nothing of
  // the type is under way and it can be built now.
  bool IsDone() override;
  // IsDone, and false.
  bool Execute() override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAITypeReference m_Type;
};
