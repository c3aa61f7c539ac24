// The two bases of the per-entity data of the attribute controllers: the
// target (what an entity aims at: an entity or a map position, with the
// order's type, flags and parameters) and the part (the per-entity thinker
// of a controller that owns one target).
#pragma once

#include <string>

#include "core/thinkers/Thinker.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class AttributeControl;
class CAttributePart;
class CWorldStream;
struct SEntity;

// The size of a target's saved base record.
inline constexpr std::size_t kAttributeTargetRecordSize = 58;

class CAttributeTarget : public CXxxLinkItem {
 public:
  // The running target id of the game; every reset takes the next one.
  static DWORD m_stdwId;
  static DWORD GetStaticId() { return m_stdwId; }

  // Cleared, then reset with type 0 and flags 0 (a fresh target has an id).
  CAttributeTarget(const char* name, CAttributePart* owner);
  // Leaves the targeted entity's chain.
  ~CAttributeTarget() override;

  virtual void Dump(std::string& text) const;
  // The 58-byte base record (see the .cpp); in mode 3 the target joins the
  // chain of the loaded entity at the place its saved id gives it among the
  // targets there, and keeps the saved id, rise time and value.
  virtual void Serialize(CWorldStream& stream);
  // Releases what the target holds and ends with ClearTarget.
  virtual void Clear() = 0;

  // Leaves the targeted entity's chain; zeroes the target, flags, type and
  // value; the id and the rise time stay.
  void ClearTarget();
  void Reset(BYTE newType, DWORD newFlags);
  void SetTarget(const Complexid* newTarget, BYTE newType, DWORD newFlags, const DWORD* newValue);
  void SetTargetEntity(SEntity* entity, BYTE newType, DWORD newFlags);
  void SetTargetPos(const MapPos& pos, BYTE newType, DWORD newFlags);
  // A new target with the type and flags kept and the value zeroed.
  void ChangeTarget(const Complexid* newTarget);
  SEntity* GetOwnerEntity() const;
  void ClearFlags(DWORD mask) { flags &= ~mask; }
  // The live entity aimed at, or null.
  SEntity* GetTargetEntity() const;
  // 9999.0 to an entity of another world; otherwise the cell distance to
  // the entity or the position; 0 without a target.
  float DistanceToTarget(const SEntity* entity) const;
  // The range the attack and approach tests compare with.
  float TargetRange(const SEntity* entity) const;
  // The aimed entity's map position, or the target's own.
  void GetTargetMapPos(MapPos* out) const;
  // Whether the target stands on an entity's attach chain.
  bool IsAttached() const { return m_pAttachedTo != nullptr; }

  const char* name;
  Complexid target;
  CAttributePart* owner;
  DWORD flags = 0;
  BYTE type = 0;
  DWORD uniqueId = 0;
  DWORD riseTime = 0;
  DWORD value[2] = {0, 0};

 private:
  // Joins the chain of the entity the target names when that entity lives
  // and is not the owner's.
  void AttachToTargetEntity();
  // The same for a loaded target: it joins the chain at the place of its id
  // among the targets there (after the last one with an id not above its
  // own), the order in which the uninterrupted game attached them.
  void AttachInIdOrder();
  SEntity* m_pAttachedTo = nullptr;
};

class CAttributePart : public CThinker {
 public:
  // A thinker of the controller; the concrete part makes its target.
  CAttributePart(SEntity* entity, AttributeControl* control, const void* shell);
  // Deletes the owned target.
  ~CAttributePart() override;

  // Thinker record, target record (when the part has a target), action-state
  // frame and action state.
  virtual void SerializePart(CWorldStream& stream);
  // The part's place among its controller's thinkers, 4 bytes
  // (SerializeThinkerRank with the controller's block order): the last
  // field of the record of a part whose controller reads its block in
  // saved order. Answers the place written or read (0xFFFFFFFF: none).
  DWORD SerializeThinkerPlace(CWorldStream& stream);
  // One step of an awake part; the controller's Think calls it.
  virtual void Step() {}

  // Wakes the part and records the state and the frame.
  void SetActionState(BYTE newState);
  void SetTargetFlags(DWORD mask);
  void ClearTargetFlags(DWORD mask);
  void ClearPartTarget();
  const char* GetStateName() const;
  AttributeControl* GetAttributeControl() const;
  virtual void Dump(std::string& text) const;

  SEntity* m_pEntity;
  CAttributeTarget* m_pTarget = nullptr;
  const void* m_pShell;
  DWORD m_dwActionFrame = 0;
  BYTE m_ucActionState = 0;
};

// A thinker's 2-byte record on the world stream, through the thinker's own
// routine (which refuses a state above 3).
void SerializeThinkerRecord(CWorldStream& stream, CThinker& thinker);

// Appends the byte as a decimal number.
void AppendDumpByte(std::string& text, BYTE value);

// The entity-side operations on the targets that aim at an entity: clear
// them all, or point them all at another entity.
void ReleaseAttached(SEntity* entity);
void NotifyAttached(SEntity* entity, SEntity* replacement);
