// The questions every producing tactic of a computer player asks before it
// orders something: are the type's requirements met, can the player afford
// it with what its plans already hold back, is there a producer, and which
// producer is nearest and free soonest.
#pragma once

#include "ai/objects/AIP.h"
#include "platform/win32/Win32Types.h"

class CAIE_Producer;
class CAIPlayer;
struct MapPos;
struct SEntity;
struct SEntityType;
class _TgActElement;

// The type a check asks about: the flying stage of the third race counts
// as its base stage (its stage type for the production requirement).
inline constexpr DWORD kAIFlyingStageId = 75880018;
inline constexpr DWORD kAIFlyingBaseId = 74;
inline constexpr DWORD kAIFlyingRequirementId = 15684192;
// The second race's producer type the producer search never uses.
inline constexpr DWORD kAISkippedProducerId = 75880914;
// Producers with more entries than this are never chosen.
inline constexpr DWORD kAIMostProducerEntries = 2;
// How much farther a producer may lie and still win by a shorter queue.
inline constexpr float kAIShortQueueSlack = 40.0f;

const SEntityType* AISubstituteCheckType(const CAIPlayer* player, const SEntityType* type, bool requirement);

// The requirement chain's run (the game's mode-2 chain run; a test may
// install its own); nonzero passes.
using PFN_AIREQUIREMENTRUN = BYTE (*)(_TgActElement* chain);
void AISetRequirementRun(PFN_AIREQUIREMENTRUN run);

class CAIP_ProduceCheck : public CAIP {
 public:
  explicit CAIP_ProduceCheck(CAIPlayer* player) { m_pAIPlayer = player; }
  CAIP_ProduceCheck(const CAIP_ProduceCheck&) = delete;
  static const char* AIClassName() { return "CAIP_ProduceCheck"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_ProduceCheck)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  bool MeetsBuildRequirements(const SEntityType* type) const;
  bool MeetsProduceRequirements(const SEntityType* type) const;
  bool IsTypeAllowedForPlayer(const SEntityType* type) const;

  // The stock less what the player's plans hold back (0 outside 0 to 3);
  // the four-kind form clamps each at 0.
  float FreeStock(int kind) const;
  void FreeStock4(float out[4]) const;
  // Each amount at most the free stock (the bare stock with ignoreHeld).
  bool CanAffordCost(const float cost[4], bool ignoreHeld) const;
  bool CanAffordBuild(const SEntityType* type, bool ignoreHeld) const;
  bool CanAffordProduce(const SEntityType* type, bool ignoreHeld) const;
  bool HasEnoughForBuild(const SEntityType* type, int kind) const;
  bool HasEnoughForProduce(const SEntityType* type, int kind) const;

  bool HasProducer(const SEntityType* type) const;
  // A producer of the goal (any with 0), free for the type, with room and
  // the production test passed (busy allowed with b, the cost not asked
  // with c).
  bool HasFreeProducer(const SEntityType* type, DWORD goal, bool b, bool c) const;
  DWORD CountIdleProducersOfType(const SEntityType* type) const;
  // That count over the type's equivalents (the type's own count when it
  // has no information record).
  DWORD CountIdleProducersOfEquivalents(const SEntityType* type) const;
  // Own entities of the type's equivalents: all of them with from null,
  // else from the equivalent that is from onwards (none when from is not
  // among them); without a record, those of the type itself.
  DWORD CountOwnOfEquivalents(const SEntityType* type, const SEntityType* from) const;

  // Some valid builder of the worker part can build the type; some valid,
  // idle one can start it (its requirements met).
  bool HasBuilder(const SEntityType* type) const;
  bool HasIdleBuilderFor(const SEntityType* type) const;

  // The goal type of the first think node that builds (plan kind 1) the
  // type (any with null); null when none does.
  const SEntityType* IsBuildInProgress(const SEntityType* type) const;
  DWORD CountBuildsInProgress(const SEntityType* type) const;
  // Those whose building is not placed yet, plus the player's build orders
  // not yet placed (whatever their type).
  DWORD CountPendingBuilds(const SEntityType* type) const;
  // The build orders of the player's event list whose command has not run.
  static DWORD CountPendingBuildOrders(const CAIPlayer* player);
  // The nearest fitting producer, a farther one by up to 40 winning with a
  // shorter queue when preferShortQueue; kind filter and goal are type ids
  // (0 for any). Null when none fits.
  SEntity* FindProducer(const SEntityType* type, const MapPos& pos, DWORD kindFilter, DWORD goal,
                        bool preferShortQueue) const;
};

CAIP_ProduceCheck* AIEnsureProduceCheck(CAIPlayer* player);
CAIP_ProduceCheck* AIGetProduceCheck(const CAIPlayer* player);
// The distance table's entry of the offset, each side clamped to the
// table (a cell farther than the table counts its largest entry).
float AIClampedTableDistance(LONG dx, LONG dy);
