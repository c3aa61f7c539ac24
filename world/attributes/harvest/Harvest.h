// The gathering side of harvesting: the Harvest controller and the harvest
// part of every worker (an entity whose type has a HarvestShell). The part
// runs the trip: choose a resource, walk to it, turn to it (or enter it),
// take units at the shell's rate until the worker is full or the resource
// empty, walk home to the nearest drop site, hand the load to the owner and
// start again.
#pragma once

#include <string>

#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"

class CMeasure;
class CWorldAttribute;
class CWorldStream;
struct HarvestShell;

// The resource kinds: gold, wood, stone, mana.
inline constexpr int kHarvestKindCount = 4;

// Action states of the harvest part.
enum EHarvestState : BYTE {
  eHarvestWhereToGo = 0,
  eHarvestGoingToResourceNear = 1,
  eHarvestGoingToResource = 2,
  eHarvestTryToHarvest = 3,
  eHarvestRotateToResource = 4,
  eHarvestAttackResource = 5,
  eHarvestGarrisonToResource = 6,
  eHarvesting = 7,
  eHarvestUnGarrisonFromResource = 8,
  eHarvestGarrisonToHome = 9,
  eHarvestUnPack = 10,
  eHarvestUnGarrisonFromHome = 11,
};
inline constexpr int kHarvestStateCount = 12;

// The order-word bit that every harvest order carries, and the bit that
// keeps the named resource without a search.
inline constexpr DWORD kHarvestOrderBit = 0x2;
inline constexpr DWORD kHarvestOrderKeep = 0x4;
// Target flag bits: 0 the head harvest command ends with the trip, 2 the
// walk to the resource was ordered once already, 3 the walk towards a far
// resource has just ended (the move measures its 20 from the centres and
// the worker's own radius, the range test from the resource's outline, so
// a walk can end a little outside the range: it is not walked again).
inline constexpr DWORD kHarvestTargetFinishCommand = 0x1;
inline constexpr DWORD kHarvestTargetWalked = 0x4;
inline constexpr DWORD kHarvestTargetWalkedNear = 0x8;

// The resource that the player receives with a delivery.
inline constexpr DWORD kHarvestDeliverReason = 10;
// Units per frame: this over the shell's work time.
inline constexpr float kHarvestRateFactor = 33.333332f;
// A resource farther than this is walked to before the choice.
inline constexpr float kHarvestNearRange = 20.0f;
// The frames a worker rests at home after a delivery.
inline constexpr DWORD kHarvestRestFrames = 100;
// The constant word of a new part.
inline constexpr DWORD kHarvestConstantWord = 45;
// Resource types that give more than their own kind: the first adds 0.3 of
// each take as mana, the second 0.6 as wood and 0.3 as mana.
inline constexpr DWORD kHarvestManaBonusTypeId = 0x485DD95;
inline constexpr DWORD kHarvestWoodManaBonusTypeId = 0x485DB70;
// The worker type that refreshes its footprint while it works.
inline constexpr DWORD kHarvestFootprintWorkerTypeId = 75;
// Drop-site search around a centre (cells) and the trip estimate's terms.
inline constexpr LONG kHarvestDropSiteRadius = 25;

// The saved size of the harvest target after its base record.
inline constexpr std::size_t kHarvestTargetExtraSize = 12;
// The saved size of a way without points (the route record: point count,
// break point, four bytes, size, request frame, range, target, start and
// break position); each point adds 12.
inline constexpr std::size_t kHarvestEmptyPathSize = 113;
// The saved size of the harvest part's own fields (after the part record)
// with both ways empty, its place among the controller's thinkers (4) the
// last of them.
inline constexpr std::size_t kHarvestPartFieldsSize = 78 + 2 * kHarvestEmptyPathSize;

class HarvestTarget : public CAttributeTarget {
 public:
  explicit HarvestTarget(CAttributePart* ownerPart) : CAttributeTarget("HarvestTarget", ownerPart) {}
  // The base record, the order word and the named resource.
  void Serialize(CWorldStream& stream) override;
  // Leaves the resource's chain and forgets it (the type, flags and value
  // stay); the worker starts its trip again.
  void Clear() override;

  DWORD m_dwOrder = 0;
  EntityId m_eidResource;
};

class CHarvestPart : public CAttributePart {
 public:
  CHarvestPart(SEntity* entity, AttributeControl* control, const HarvestShell* shell);
  ~CHarvestPart() override;

  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;
  void OnWaitEnd(CThinker* awaitedThinker, DWORD_PTR argument) override;

  void Start(SEntity* resource, BYTE targetType, DWORD targetFlags, DWORD word);
  void Stop();
  // Forgets the trip without the releases of Stop (the target stays).
  void Clear();
  // Gives the reserved place and the claim back to their resources.
  void ReleasePlaces();
  // The whole load to the owner's resources.
  void Deliver();
  // Sum of load x inverse capacity over the kinds (1 = full).
  float GetWeightedLoad() const;
  HarvestTarget* GetHarvestTarget() const { return static_cast<HarvestTarget*>(m_pTarget); }
  const HarvestShell* GetShell() const { return static_cast<const HarvestShell*>(m_pShell); }
  float GetCapacity(int kind) const;
  SEntity* GetHome() const { return m_eidHome.Resolve(); }

  // The searches (HarvesterSearch.cpp): the home, a resource of a kind and
  // the least crowded gold mine.
  void CalcHome();
  SEntity* FindResource(float maxDistance, BYTE mode, SEntity* reference, float limit, BYTE acceptFar, BYTE kind);
  SEntity* FindGoldMine();

  DWORD m_dwSaved = 0;
  BYTE m_cType = 0;
  float m_fHarvestRate = 0.0f;
  float m_fEmptyRatio = 1.0f;
  BYTE m_cCarringType = 0;
  float m_fCarringAmount[kHarvestKindCount] = {0, 0, 0, 0};
  float m_afInverseCapacity[kHarvestKindCount] = {0, 0, 0, 0};
  float m_fTripEstimate = 1.0f;
  BYTE m_bReserved = 0;
  EntityId m_eidReserved;
  CAttackPath* m_pResourcePath = nullptr;
  CAttackPath* m_pHomePath = nullptr;
  EntityId m_eidHome;
  DWORD m_dwLastStepFrame = 0;
  BYTE m_bOutOfWork = 0;
  DWORD m_dwConstant = kHarvestConstantWord;
  BYTE m_bClaim = 0;
  float m_fClaimAmount = 0.0f;
  EntityId m_eidClaim;
  BYTE m_bMoveOrdered = 0;
  // The path distance at which the last search found its entity.
  float m_fFoundStep = 0.0f;
  // Set by a load of an active part: a wait on the worker's own move or
  // garrison that the load did not take up again itself is taken up at the
  // first step. A wait the load did take up clears it when it ends (the
  // step then goes on as in the uninterrupted game, which would not wait
  // for the same move twice).
  BYTE m_bResumeWait = 0;

 private:
  // One state's step; false when the part waits, sleeps or went idle.
  bool RunState(SEntity* self);
  // The next resource of the trip (see the source), or null.
  SEntity* ChooseResource(SEntity* self, SEntity* current);
  void ReleaseReservation();
  void ReleaseClaim();
  // Claims the free capacity of the current kind on the resource.
  void MakeClaim(SEntity* resource);
  // Waits for the thinker; false (nothing to wait for) when it is null or
  // idle.
  bool WaitForThinker(CThinker* other);
};

class CAHarvest : public AttributeControl {
 public:
  // The twelve state measures are made under the controller's node.
  explicit CAHarvest(AttributeContainer* container);
  ~CAHarvest() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides which
  // worker claims a resource, a place in a mine or a load first).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  // A harvest part for types with a HarvestShell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  CHarvestPart* GetHarvestPart(const SEntity* entity) const { return static_cast<CHarvestPart*>(GetPart(entity)); }
  CMeasure* GetMeasure(int state) const { return state >= 0 && state < kHarvestStateCount ? m_apMeasures[state] : nullptr; }

  // Orders and queries; every one accepts an entity without a part and
  // answers 0, -1, none or false (IsIdle true).
  bool StartHarvest(SEntity* entity, SEntity* resource, BYTE targetType, DWORD targetFlags, DWORD word);
  void StopHarvest(SEntity* entity);
  void ClearPart(SEntity* entity);
  void Restart(SEntity* entity);
  void DeliverCarried(SEntity* entity);
  LONG GetCurrentResource(const SEntity* entity) const;
  float GetCarriedAmount(const SEntity* entity) const;
  float GetCarryableAmount(const SEntity* entity, LONG kind) const;
  float GetWorkTime(const SEntity* entity, LONG kind) const;
  float GetWorkSpace(const SEntity* entity, LONG kind) const;
  bool CanHarvestKind(const SEntity* entity, LONG kind) const;
  LONG GetTargetResourceKind(const SEntity* entity) const;
  SEntity* GetTargetEntity(const SEntity* entity) const;
  bool HasValidTarget(const SEntity* entity) const;
  SEntity* GetHomeEntity(const SEntity* entity) const;
  LONG GetTargetType(const SEntity* entity) const;
  bool IsIdle(const SEntity* entity) const;
  bool IsHarvesting(const SEntity* entity) const;
  DWORD GetLastWorkFrame(const SEntity* entity) const;
  // The load the visual entity shows.
  const float* GetCarryVisual(const SEntity* entity) const;
  // The first entity of the owner within 25 cells of the centre that is
  // finished, takes the kind and stands on the entity's land.
  SEntity* FindDropSiteNear(const SEntity* entity, const SEntity* centre, LONG kind) const;
  float GetFootprintDistance(const SEntity* entity, const SEntity* other) const;
  float EstimateRate(const SEntity* harvester, const SEntity* home, const SEntity* resource, float amount,
                     float factor) const;

 private:
  CMeasure* m_apMeasures[kHarvestStateCount] = {};
};
extern CAHarvest* g_pCAHarvest;
// The current Harvest controller's measures.
extern CAHarvest* g_pHarvestMeasureGroup;

// The world grid the entity stands in (null when none).
CWorldAttribute* HarvestWorldOf(const SEntity* entity);

// The owner of an entity delivers what it carries: the outline distance
// within which a mover's arrival at a friendly building delivers (cells).
inline constexpr float kHarvestDeliverDistance = 3.0f;
// The arrival step of a move: a worker that ends its move next to a
// friendly building that takes what it carries delivers it.
void DeliverOnArrival(SEntity* entity, SEntity* targetEntity);
