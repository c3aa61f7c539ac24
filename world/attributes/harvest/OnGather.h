// The resource side of harvesting: the OnGather controller and the resource
// part of every entity whose type has an OnHarvestShell (trees, mines and
// other things that workers gather from). The part holds how much is left,
// whether the resource may be worked yet and how much its workers take
// together; it waits while a felled resource falls and handles the running
// out. The controller answers every other part of the game about the
// resource.
#pragma once

#include <string>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"

class CMeasure;
class CWorldStream;
struct OnHarvestShell;

// Server messages of a resource: the first harvest, the fall below a fifth
// of the initial amount, the running out.
inline constexpr BYTE kResourceFirstHarvestMessage = 25;
inline constexpr BYTE kResourceLowMessage = 26;
inline constexpr BYTE kResourceEmptyMessage = 27;
// The share of the initial amount below which message 26 is posted.
inline constexpr float kResourceLowShare = 0.2f;

// Waiter codes of the resource part.
inline constexpr DWORD kResourceReady = 10;
inline constexpr DWORD kResourceRanOut = 11;
inline constexpr DWORD kResourceWorkerLeft = 12;

// Action states of the resource part.
enum EResourceState : BYTE { eResourceShaking = 0, eResourceFallDown = 1, eResourceRunOut = 2 };
inline constexpr int kResourceStateCount = 3;

// Resource kinds with a meaning of their own.
inline constexpr BYTE kResourceKindGold = 0;
inline constexpr BYTE kResourceKindWood = 1;
inline constexpr BYTE kResourceKindMana = 3;

// The unique id of the entity types that a used-up wood resource takes
// along when it is loaded again (its stump decorations).
inline constexpr DWORD kResourceStumpTypeUniqueId = 167230022;

// The saved size of a resource part: the part record (thinker 2, action
// frame 4, action state 1), its 26 bytes and its place among the
// controller's thinkers (4).
inline constexpr std::size_t kResourcePartRecordSize = 37;

class ResourcePart : public CAttributePart {
 public:
  // Amounts from the shell; ready at once when the entity has no hit points.
  ResourcePart(SEntity* entity, AttributeControl* control, const OnHarvestShell* shell);

  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;

  // A worker with Harvest data starts or stops working the resource: its
  // work space for the resource's kind joins (leaves) the workload.
  void WorkerJoined(SEntity* worker);
  void WorkerLeft(SEntity* worker);
  // Takes an amount (see the source for the messages).
  void Consume(float amount);
  // The resource was felled: it waits out its fall delay.
  void FellDown();
  void Empty();
  // A worker promises to take an amount: the amount joins the claimed
  // amount and the worker the gatherer count (the count that the searches
  // read as the resource's crowding); the release takes both back.
  void AddClaim(float amount);
  void ReleaseClaim(float amount);

  const OnHarvestShell* GetShell() const { return static_cast<const OnHarvestShell*>(m_pShell); }
  BYTE GetKind() const;
  // The fall delay in game milliseconds: the duration of the type's death
  // (its fall), 0 without a die shell.
  DWORD GetFallDelay() const;

  DWORD m_dwFirstHarvestFrame = 0;
  float m_fInitialAmount = 0.0f;
  float m_fResourceAmount = 0.0f;
  BYTE m_bReadyForHarvest = 0;
  float m_fOnWorkersEfficiency = 0.0f;
  BYTE m_ucSpare = 0;
  float m_fNumOnHarvesting = 0.0f;
  DWORD m_dwFallStamp = 0;
};

class CAOnGather : public AttributeControl {
 public:
  // The three state measures are made under the controller's node.
  explicit CAOnGather(AttributeContainer* container);
  ~CAOnGather() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides which of two
  // resources used up in one frame is removed first).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  // A resource part for types with an OnHarvestShell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  // The part's record; a used-up wood resource made again from a save
  // leaves the ground once more (see the source).
  void SerializeEntityData(SEntity* entity, CWorldStream& stream) override;
  ResourcePart* GetResourcePart(const SEntity* entity) const { return static_cast<ResourcePart*>(GetPart(entity)); }
  CMeasure* GetMeasure(int state) const { return state >= 0 && state < kResourceStateCount ? m_apMeasures[state] : nullptr; }

  // The entry points; each answers the value given for an entity without a
  // part (also for null). The first three are virtual so that tests of
  // their readers can stand in for the controller.
  // The shell's resource kind; -1 without a part.
  virtual LONG GetResourceKind(const SEntity* entity) const;
  // A part exists and either amount is left or the shell's third value is
  // above 0.
  virtual bool IsHarvestable(const SEntity* entity) const;
  // The amount left; 0 without a part.
  virtual float GetAmount(const SEntity* entity) const;
  LONG GetWorkerPlaces(const SEntity* entity) const;
  float GetShellAmount(const SEntity* entity) const;
  float GetShellValue2(const SEntity* entity) const;
  float GetAmountRatio(const SEntity* entity) const;
  bool IsUntouched(const SEntity* entity) const;
  // True without a part.
  bool IsEmpty(const SEntity* entity) const;
  // 1 without a part or while amount is left; else the shell's third value
  // over its second (1 when the second is 0).
  float GetEmptyRatio(const SEntity* entity) const;
  bool HasThirdValue(const SEntity* entity) const;
  bool IsReady(const SEntity* entity) const;
  // Felled and still coming down: not ready yet, its fall under way.
  bool IsFalling(const SEntity* entity) const;
  float GetEfficiency(const SEntity* entity) const;
  BYTE GetSpareByte(const SEntity* entity) const;
  float GetWorkload(const SEntity* entity) const;
  DWORD GetFirstHarvestFrame(const SEntity* entity) const;
  DWORD GetFallStamp(const SEntity* entity) const;
  bool IsIdle(const SEntity* entity) const;
  // A part, no OnGarrison data, kind 0.
  bool IsPlainKind0(const SEntity* entity) const;
  // A part, OnGarrison data, kind 3.
  bool IsHostKind3(const SEntity* entity) const;
  // Whether the worker finds a place on the resource (see the source).
  bool HasRoomFor(const SEntity* resource, const SEntity* worker) const;
  void WorkerJoined(SEntity* resource, SEntity* worker);
  // The worker, or the resource when it has no part.
  SEntity* WorkerLeft(SEntity* resource, SEntity* worker);
  void Consume(SEntity* entity, float amount);
  void SetAmount(SEntity* entity, float amount);
  void FellDown(SEntity* entity);
  void Empty(SEntity* entity);
  // A standing resource that must be felled before it is worked (not ready,
  // not falling, amount left): its death at a gatherer's hand hands it on.
  bool HasGathererToHandOn(const SEntity* entity) const;
  // The felled resource stays: it falls and becomes ready after its fall
  // delay, for the gatherer that felled it.
  void HandOn(SEntity* entity, SEntity* gatherer);
  // A worker's claim on the resource (see ResourcePart::AddClaim).
  void AddClaim(SEntity* entity, float amount);
  void ReleaseClaim(SEntity* entity, float amount);
  // The resource part keeps no target: there is no harvester to set or to
  // read, so these answer neutrally.
  void SetHarvester(SEntity* resource, SEntity* worker, BYTE type, DWORD flags) {}
  SEntity* GetHarvester(const SEntity* entity) const { return nullptr; }

 private:
  CMeasure* m_apMeasures[kResourceStateCount] = {};
};
extern CAOnGather* g_pCAOnGather;
// The measures of the current OnGather controller (its three states).
extern CAOnGather* g_pResourceMeasureGroup;
