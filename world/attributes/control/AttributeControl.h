// The base of the 28 attribute controllers: a thinker control, child of the
// attribute container, that keeps one aspect of the entities (its per-entity
// data behind one pointer of the entity record), creates and releases that
// data with the entity, saves and loads it, and steps the awake parts once a
// frame.
#pragma once

#include <string>
#include <vector>

#include "core/thinkers/ThinkerControl.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class AttributeContainer;
class CAttributePart;
class CWorldStream;
struct SEntity;
struct SEntityType;
struct SThinkerRanks;

class AttributeControl : public ThinkerControl {
 public:
  AttributeControl(const char* controlName, AttributeContainer* container);
  ~AttributeControl() override = default;

  // The controller's block on the core stream (see SerializeBlock).
  void Serialize(CXxxMemStream& stream) override;
  // Steps every awake part of the active chain, on the chain's own
  // iterator (a crash dump reads where it stands).
  void Think() override;
  // Stores this controller in its class's global.
  virtual void MakeCurrent() = 0;
  virtual void ContainerHook() = 0;
  // Makes the entity's data when its type has this controller's shell.
  virtual void CreateEntityData(SEntity* entity, const SEntityType* type) {}
  // Once the entity has been created and placed.
  virtual void OnEntityEvent(SEntity* entity, const SEntityType* type) {}
  // Destroys the entity's data and clears its pointer.
  virtual void ReleaseEntityData(SEntity* entity) {}
  // One entity's data in the controller's own format.
  virtual void SerializeEntityData(SEntity* entity, CWorldStream& stream);
  virtual void CrashDump(CXxxString& sink);
  virtual void OutOfSyncDump(CXxxString& sink);
  // The name of an action state (the byte may come from a save: a number
  // the controller does not know gives kUnknownStateName).
  virtual const char* GetStateName(BYTE actionState) const = 0;
  // The entity record's pointer for this controller.
  virtual void* GetEntityData(const SEntity* entity) const { return nullptr; }
  // The entity's data when it is a part of this controller.
  virtual CAttributePart* GetPart(const SEntity* entity) const { return nullptr; }

  // The block: for every part, oldest first, whose entity passes the save
  // test (every part with allEntities), the entity's id and data; then 8
  // zero bytes. Reading stops at the first id with slot 0; an id that names
  // no entity record (alive or dead) with this controller's data throws
  // 0x80048811.
  virtual void SerializeBlock(CWorldStream& stream, bool allEntities);
  // What a controller keeps for the whole game, behind its block's 8 zero
  // bytes; nothing by default.
  virtual void SerializeBlockTail(CWorldStream& stream) {}
  // Once every controller's block of a loaded game has been read (also
  // when a failed load has put the parts back).
  virtual void OnBlocksLoaded() {}
  // "\n " + the controller's name + the part's dump; nothing without data.
  void DumpEntity(const SEntity* entity, std::string& text) const;
  // The parts of the list of all thinkers, oldest first.
  const std::vector<CAttributePart*>& CollectParts();

  SEntity* GetTargetEntity(const SEntity* entity) const;
  // The aimed entity's position or the target's own; false without a part
  // or a target.
  bool GetTargetMapPos(const SEntity* entity, MapPos* out) const;
  BYTE GetTargetType(const SEntity* entity) const;
  DWORD GetTargetUniqueId(const SEntity* entity) const;
  DWORD GetTargetRiseTime(const SEntity* entity) const;
  DWORD GetFramesInAction(const SEntity* entity) const;
  SEntity* GetNextIdleEntity(const SEntity* entity) const;
  SEntity* FindNextOfType(const SEntityType* type, const SEntity* after);
  SEntity* FindNextOfTypeAndOwner(const SEntityType* type, const SEntity* after, BYTE entityOwner,
                                  const SEntity* first);

  AttributeContainer* GetContainer() const { return m_pContainer; }
  // The order of the block being read or written by
  // SerializeBlockInSavedOrder; null outside one.
  SThinkerRanks* GetRankOrder() const { return m_pRankOrder; }
  ULONGLONG GetCheckValue() const { return (ULONGLONG(m_dwCheckHigh) << 32) | m_dwCheckLow; }

  static constexpr const char* kUnknownStateName = "unknown state";

  DWORD m_dwCheckLow = 0;
  DWORD m_dwCheckHigh = 0;
  LONG m_iValueIndex = 0;
  float m_fTraceValue = 0.0f;

 protected:
  // The state names of a controller with states; a state past the table
  // gives kUnknownStateName.
  static const char* StateNameFrom(const char* const* names, int count, BYTE actionState);
  // SerializeBlock for a controller whose parts save their places among its
  // thinkers (SerializeThinkerRank with GetRankOrder): a block read whole
  // puts the parts back in their saved order in the active chain and in each
  // slot of the sleep wheel (a load links them in the order of the
  // entities).
  void SerializeBlockInSavedOrder(CWorldStream& stream, bool allEntities);

 private:
  AttributeContainer* m_pContainer;
  std::vector<CAttributePart*> m_Parts;
  SThinkerRanks* m_pRankOrder = nullptr;
};
