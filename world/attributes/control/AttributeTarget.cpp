#include "world/attributes/control/AttributeTarget.h"

#include <cstdio>

#include "core/objects/XxxMemStream.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/math/WorldIds.h"

DWORD CAttributeTarget::m_stdwId = 0;

namespace {

// The entity a target names while its slot still holds the unique number,
// dead or alive.
SEntity* ExistingTargetEntity(const Complexid& target) {
  return target.kind == Complexid::KIND_ENTITY ? target.eid.GetRecord() : nullptr;
}

}  // namespace

CAttributeTarget::CAttributeTarget(const char* targetName, CAttributePart* ownerPart)
    : name(targetName), owner(ownerPart) {
  Reset(0, 0);
}

CAttributeTarget::~CAttributeTarget() { ClearTarget(); }

SEntity* CAttributeTarget::GetOwnerEntity() const { return owner != nullptr ? owner->m_pEntity : nullptr; }

SEntity* CAttributeTarget::GetTargetEntity() const { return target.GetEntity(); }

void CAttributeTarget::AttachToTargetEntity() {
  SEntity* aimed = ExistingTargetEntity(target);
  SEntity* self = GetOwnerEntity();
  if (aimed == nullptr || self == nullptr || aimed == self) return;
  aimed->AttachChain.AddTail(this);
  m_pAttachedTo = aimed;
}

void CAttributeTarget::AttachInIdOrder() {
  SEntity* aimed = ExistingTargetEntity(target);
  SEntity* self = GetOwnerEntity();
  if (aimed == nullptr || self == nullptr || aimed == self) return;
  // Every target takes a new id as it is aimed and joins the tail, so a
  // chain holds its targets in the order of their ids; a loaded target goes
  // back to its place in that order, whatever order the load reads them in.
  CXxxLinkChain& chain = aimed->AttachChain;
  CXxxLinkItem* after = chain.GetTail();
  while (after != nullptr && static_cast<CAttributeTarget*>(after)->uniqueId > uniqueId) after = after->prev;
  // No such target: the head.
  chain.InsertAfter(after, this);
  m_pAttachedTo = aimed;
}

void CAttributeTarget::ClearTarget() {
  // An entity that was released emptied its chain already; the chain is
  // asked rather than trusted.
  if (m_pAttachedTo != nullptr && m_pAttachedTo->AttachChain.Contains(this)) m_pAttachedTo->AttachChain.Unlink(this);
  m_pAttachedTo = nullptr;
  target.Clear();
  flags = 0;
  type = 0;
  value[0] = value[1] = 0;
}

void CAttributeTarget::Reset(BYTE newType, DWORD newFlags) {
  ClearTarget();
  riseTime = XxxGetGameServerFrame();
  type = newType;
  flags = newFlags;
  uniqueId = ++m_stdwId;
}

void CAttributeTarget::SetTarget(const Complexid* newTarget, BYTE newType, DWORD newFlags, const DWORD* newValue) {
  Reset(newType, newFlags);
  if (newTarget != nullptr) target = *newTarget;
  AttachToTargetEntity();
  if (newValue != nullptr) {
    value[0] = newValue[0];
    value[1] = newValue[1];
  }
}

void CAttributeTarget::SetTargetEntity(SEntity* entity, BYTE newType, DWORD newFlags) {
  Reset(newType, newFlags);
  if (entity == nullptr) return;
  target.AssignEntityId(entity->Id);
  AttachToTargetEntity();
}

void CAttributeTarget::SetTargetPos(const MapPos& pos, BYTE newType, DWORD newFlags) {
  Reset(newType, newFlags);
  target.AssignMapPos(pos);
}

void CAttributeTarget::ChangeTarget(const Complexid* newTarget) {
  const BYTE keptType = type;
  const DWORD keptFlags = flags;
  ClearTarget();
  SetTarget(newTarget, keptType, keptFlags, nullptr);
}

float CAttributeTarget::DistanceToTarget(const SEntity* entity) const {
  if (entity == nullptr) return 0.0f;
  if (const SEntity* aimed = GetTargetEntity()) {
    if (aimed->pWorldPlace != entity->pWorldPlace) return kOtherWorldTargetDistance;
    // Footprints join the measure with the square-base controller's data;
    // until then each entity stands on its cell.
    return CellDistance({entity->spPos.x, entity->spPos.y}, {aimed->spPos.x, aimed->spPos.y});
  }
  if (target.kind == Complexid::KIND_MAPPOS)
    return CellDistance({entity->mpPos.sp.x, entity->mpPos.sp.y}, {target.mpPos.sp.x, target.mpPos.sp.y});
  return 0.0f;
}

float CAttributeTarget::TargetRange(const SEntity* entity) const {
  if (entity == nullptr) return 0.0f;
  return DistanceToComplexid(entity, target, true);
}

void CAttributeTarget::GetTargetMapPos(MapPos* out) const {
  if (out == nullptr) return;
  if (const SEntity* aimed = GetTargetEntity()) {
    *out = aimed->mpPos;
    return;
  }
  *out = target.kind == Complexid::KIND_MAPPOS ? target.mpPos : MapPos();
}

void CAttributeTarget::Dump(std::string& text) const {
  target.Dump(text);
  char line[96];
  std::snprintf(line, sizeof line, "\n type: %d RiseTime %u", static_cast<int>(static_cast<signed char>(type)),
                riseTime);
  text += line;
  std::snprintf(line, sizeof line, "uniqueid: %u\n", uniqueId);
  text += line;
}

// flags 4, type 1, unique id 4, rise time 4, value 8, then the 37-byte
// Complexid: 58 bytes.
void CAttributeTarget::Serialize(CWorldStream& stream) {
  stream.SerializeU32(flags);
  stream.SerializeU8(type);
  stream.SerializeU32(uniqueId);
  stream.SerializeU32(riseTime);
  CheckSavedPastFrame(stream, riseTime);
  stream.SerializeU32(value[0]);
  stream.SerializeU32(value[1]);
  if (stream.IsWriting()) {
    // A target whose entity is gone is written as no entity.
    target.Serialize(stream);
    return;
  }
  Complexid loaded;
  loaded.Serialize(stream);
  if (stream.GetMode() != 3) {
    target = loaded;
    return;
  }
  // Mode 3: the target joins the loaded entity's chain. The saved id, rise
  // time and value stay: they carry the order's parameters (an attack's
  // weapon), and replacing them would make a loaded game play differently.
  const BYTE keptType = type;
  const DWORD keptFlags = flags;
  const DWORD keptId = uniqueId;
  const DWORD keptRise = riseTime;
  const DWORD keptValue[2] = {value[0], value[1]};
  ClearTarget();
  type = keptType;
  flags = keptFlags;
  target = loaded;
  uniqueId = keptId;
  AttachInIdOrder();
  // The counter restarts with every loaded game; it goes on past each
  // loaded target so that no target made later takes a saved one's id
  // (an attack and an enchantment tell their targets apart by it).
  if (keptId > m_stdwId) m_stdwId = keptId;
  riseTime = keptRise;
  value[0] = keptValue[0];
  value[1] = keptValue[1];
}

CAttributePart::CAttributePart(SEntity* entity, AttributeControl* controller, const void* shell)
    : CThinker(controller), m_pEntity(entity), m_pShell(shell) {}

CAttributePart::~CAttributePart() {
  delete m_pTarget;
  m_pTarget = nullptr;
}

AttributeControl* CAttributePart::GetAttributeControl() const { return static_cast<AttributeControl*>(control); }

void CAttributePart::SetActionState(BYTE newState) {
  Activate();
  m_ucActionState = newState;
  m_dwActionFrame = XxxGetGameServerFrame();
}

void CAttributePart::SetTargetFlags(DWORD mask) {
  if (m_pTarget != nullptr) m_pTarget->flags |= mask;
}

void CAttributePart::ClearTargetFlags(DWORD mask) {
  if (m_pTarget != nullptr) m_pTarget->ClearFlags(mask);
}

void CAttributePart::ClearPartTarget() {
  if (m_pTarget != nullptr) m_pTarget->ClearTarget();
}

const char* CAttributePart::GetStateName() const {
  AttributeControl* controller = GetAttributeControl();
  return controller != nullptr ? controller->GetStateName(m_ucActionState) : nullptr;
}

void SerializeThinkerRecord(CWorldStream& stream, CThinker& thinker) {
  BYTE record[2] = {0, 0};
  CXxxMemStream thinkerStream;
  if (stream.IsWriting()) {
    thinkerStream.Open(CXxxMemStream::kModeWrite, sizeof record, record);
    thinker.CThinker::Serialize(thinkerStream);
    stream.Write(record, sizeof record);
  } else {
    stream.Read(record, sizeof record);
    thinkerStream.Open(static_cast<DWORD>(stream.GetMode()), sizeof record, record);
    thinker.CThinker::Serialize(thinkerStream);
  }
}

void CAttributePart::SerializePart(CWorldStream& stream) {
  // The thinker's own record goes through the thinker's routine, which
  // checks the state byte.
  SerializeThinkerRecord(stream, *this);
  if (m_pTarget != nullptr) m_pTarget->Serialize(stream);
  stream.SerializeU32(m_dwActionFrame);
  CheckSavedPastFrame(stream, m_dwActionFrame);
  stream.SerializeU8(m_ucActionState);
}

DWORD CAttributePart::SerializeThinkerPlace(CWorldStream& stream) {
  AttributeControl* owner = GetAttributeControl();
  if (owner != nullptr) return SerializeThinkerRank(stream, *owner, owner->GetRankOrder(), this);
  // A part of no controller has no place; one read is dropped.
  DWORD place = kAreaNoPlace;
  stream.SerializeU32(place);
  return place;
}

void AppendDumpByte(std::string& text, BYTE byteValue) { text += std::to_string(static_cast<unsigned>(byteValue)); }

void CAttributePart::Dump(std::string& text) const {
  CXxxString state;
  DumpState(state);
  text.append(state.GetText(), static_cast<std::size_t>(state.GetLength()));
  if (const char* stateName = GetStateName()) {
    text += "  ActionState ";
    text += stateName;
  }
  if (GetState() == IDLE) {
    text += "\n   No Target: ";
    return;
  }
  text += "\n      Target: ";
  if (m_pTarget == nullptr) {
    text += " NULL ";
    return;
  }
  m_pTarget->Dump(text);
  text += " Range ";
  AppendDumpFloat(text, m_pTarget->TargetRange(m_pEntity));
}

void ReleaseAttached(SEntity* entity) {
  if (entity == nullptr) return;
  // Every Clear leaves the chain, so the loop ends.
  while (CXxxLinkItem* head = entity->AttachChain.GetHead()) {
    CAttributeTarget* aiming = static_cast<CAttributeTarget*>(head);
    aiming->Clear();
    // A target class whose Clear forgot to leave the chain must not hang
    // the loop.
    if (entity->AttachChain.GetHead() == head) entity->AttachChain.Unlink(head);
  }
}

void NotifyAttached(SEntity* entity, SEntity* replacement) {
  if (entity == nullptr) return;
  Complexid newTarget;
  if (replacement != nullptr) newTarget.AssignEntityId(replacement->Id);
  CXxxLinkChain& chain = entity->AttachChain;
  chain.StartIteration();
  while (CXxxLinkItem* item = chain.Next()) static_cast<CAttributeTarget*>(item)->ChangeTarget(&newTarget);
}
