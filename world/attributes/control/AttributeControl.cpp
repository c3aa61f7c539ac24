#include "world/attributes/control/AttributeControl.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/math/Prefetch.h"
#include "world/math/WorldStream.h"

namespace {

void AppendString(CXxxString& sink, const std::string& text) {
  sink.Append(text.data(), static_cast<int>(text.size()));
}

void AppendCText(CXxxString& sink, const char* text) { sink.Append(text, static_cast<int>(std::strlen(text))); }

// The header lines that trace values 9999984 to 9999999 stand for; index 0
// is 9999984.
constexpr const char* kTraceMarkers[16] = {
    "      AreaEntityValues3:\n",
    "      AreaEntityValues2:\n",
    "      AreaEntityValues1:\n",
    "---------------        Think        ---------------\n",
    "///////////////      ThinkEnd       ///////////////\n",
    "///////////////      ThinkStart     ///////////////\n",
    "      AttributeTarget:\n",
    "      \n",
    "      CurrentWeaponValues:\n",
    "      AreaEntityValues:\n",
    "      ShellValues:\n",
    "      AttributeValues:\n",
    "   AttributeBasic UId,fpPos x,z, hp:\n",
    "   TargetEntity UId,fpPos x,z, hp:\n",
    "---  ENTITY UId,fpPos x,z, hp: ---\n",
    nullptr,  // 9999999: the controller's header
};

}  // namespace

AttributeControl::AttributeControl(const char* controlName, AttributeContainer* container)
    : ThinkerControl(controlName, container, nullptr), m_pContainer(container) {}

const char* AttributeControl::StateNameFrom(const char* const* names, int count, BYTE actionState) {
  return actionState < count ? names[actionState] : kUnknownStateName;
}

void AttributeControl::Think() {
  ActiveChain.StartIteration();
  // Whether a thinker is a part is a matter of its class: a thinker of the
  // class last found to be a part is taken as one without the cast.
  const std::type_info* partClass = nullptr;
  while (CXxxLinkItem* item = ActiveChain.Next()) {
    // The next thinker's record (its links and state, and a part's own
    // state after them) loads while this one steps.
    if (const char* next = reinterpret_cast<const char*>(item->next)) {
      PrefetchForRead(next);
      PrefetchForRead(next + 64);
      PrefetchForRead(next + 128);
    }
    CThinker* thinker = static_cast<CThinker*>(item);
    const std::type_info* thinkerClass = &typeid(*thinker);
    CAttributePart* part = nullptr;
    if (thinkerClass == partClass) {
      part = static_cast<CAttributePart*>(thinker);
    } else {
      part = dynamic_cast<CAttributePart*>(thinker);
      if (part != nullptr) partClass = thinkerClass;
    }
    if (part != nullptr) part->Step();
  }
}

const std::vector<CAttributePart*>& AttributeControl::CollectParts() {
  m_Parts.clear();
  // The list of all thinkers is newest first.
  for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl())
    if (CAttributePart* part = dynamic_cast<CAttributePart*>(thinker)) m_Parts.push_back(part);
  for (std::size_t i = 0, j = m_Parts.size(); i + 1 < j; ++i, --j) std::swap(m_Parts[i], m_Parts[j - 1]);
  return m_Parts;
}

void AttributeControl::SerializeEntityData(SEntity* entity, CWorldStream& stream) {
  if (CAttributePart* part = GetPart(entity)) part->SerializePart(stream);
}

void AttributeControl::SerializeBlockInSavedOrder(CWorldStream& stream, bool allEntities) {
  SThinkerRanks order;
  if (stream.IsWriting()) order.TakeThinkers(*this);
  {
    const CBlockOrderScope<SThinkerRanks> scope(m_pRankOrder, order);
    AttributeControl::SerializeBlock(stream, allEntities);
  }
  if (!stream.IsWriting()) OrderControlByRanks(*this, order.ranks);
}

void AttributeControl::SerializeBlock(CWorldStream& stream, bool allEntities) {
  if (stream.IsWriting()) {
    // A copy: saving a part never adds or removes thinkers, but the walk
    // must not depend on it.
    const std::vector<CAttributePart*> parts = CollectParts();
    for (CAttributePart* part : parts) {
      SEntity* entity = part->m_pEntity;
      if (entity == nullptr || (!allEntities && !IsSavedEntity(entity))) continue;
      EntityId id = entity->Id;
      SerializeEntityIdRaw(stream, id);
      SerializeEntityData(entity, stream);
    }
    stream.SerializePadding(8);
    SerializeBlockTail(stream);
    return;
  }
  for (;;) {
    EntityId id;
    id.Serialize(stream);
    if (id.wId == 0) {
      SerializeBlockTail(stream);
      return;
    }
    // Entries carry no length: one that names no entity with this
    // controller's data cannot be passed over. Corpses are saved too: the
    // record may be dead.
    SEntity* entity = id.GetRecord();
    CAttributePart* part = entity != nullptr ? GetPart(entity) : nullptr;
    if (part == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    SerializeEntityData(entity, stream);
    // The parts were made again in the order their entities were, which
    // need not be the order the saved game made them in: each part read
    // becomes the newest, so that the parts of the saved entities stand in
    // the order the block was written in, and a save written after the load
    // lists them as the loaded one did.
    MoveThinkerToNewest(part);
  }
}

void AttributeControl::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    CWorldStream block(1);
    SerializeBlock(block, false);
    stream.Write(block.GetBuffer().data(), static_cast<DWORD>(block.GetBuffer().size()));
    return;
  }
  const DWORD remaining = stream.GetRemaining();
  CWorldStream block(static_cast<int>(stream.GetMode()), stream.cursor, remaining);
  SerializeBlock(block, false);
  stream.Skip(static_cast<DWORD>(block.GetPosition()));
}

void AttributeControl::DumpEntity(const SEntity* entity, std::string& text) const {
  const CAttributePart* part = GetPart(entity);
  if (part == nullptr) return;
  text += "\n ";
  text += GetName();
  part->Dump(text);
}

void AttributeControl::CrashDump(CXxxString& sink) {
  AppendCText(sink, "\n Default AttributeControl crash handler \n");
  Dump(sink);
  AppendCText(sink, "\n");
  CXxxLinkItem* current = ActiveChain.GetCurrent();
  if (current == nullptr) return;
  CAttributePart* part = dynamic_cast<CAttributePart*>(static_cast<CThinker*>(current));
  if (part == nullptr || part->m_pEntity == nullptr) {
    AppendCText(sink, " Invalid active entity!");
    return;
  }
  std::string text;
  part->m_pEntity->Dump(text);
  if (part->m_pTarget != nullptr) {
    if (const SEntity* aimed = part->m_pTarget->GetTargetEntity()) {
      text += "\n\nTargetEntity:\n";
      aimed->Dump(text);
    }
  }
  AppendString(sink, text);
}

void AttributeControl::OutOfSyncDump(CXxxString& sink) {
  char line[96];
  AppendCText(sink, "OutOfSync in: attributeControl ");
  AppendCText(sink, GetName());
  std::snprintf(line, sizeof line, "m_iValueIndex :%d\nCrc value: %u", static_cast<int>(m_iValueIndex), m_dwCheckLow);
  AppendCText(sink, line);
  // Only values that truncate to a marker are markers; the test stays on
  // floats so that no value (huge, NaN) is converted out of range.
  const float trace = m_fTraceValue;
  if (trace >= 9999984.0f && trace < 10000000.0f) {
    const int marker = static_cast<int>(trace);
    if (marker == 9999999) {
      AppendCText(sink, "                     ATTRIBUTECONTROL:  ");
      AppendCText(sink, GetName());
      AppendCText(sink, "\n                     GameServer frame: \n");
    } else {
      AppendCText(sink, kTraceMarkers[marker - 9999984]);
    }
    return;
  }
  DWORD bits = 0;
  std::memcpy(&bits, &trace, sizeof bits);
  std::snprintf(line, sizeof line, "         Value: %f (0x%x)\n", static_cast<double>(trace), bits);
  AppendCText(sink, line);
}

SEntity* AttributeControl::GetTargetEntity(const SEntity* entity) const {
  const CAttributePart* part = GetPart(entity);
  if (part == nullptr || part->m_pTarget == nullptr) return nullptr;
  const Complexid& target = part->m_pTarget->target;
  if (target.kind != Complexid::KIND_ENTITY) return nullptr;
  return target.eid.GetRecord();
}

bool AttributeControl::GetTargetMapPos(const SEntity* entity, MapPos* out) const {
  const CAttributePart* part = GetPart(entity);
  if (part == nullptr || part->m_pTarget == nullptr || out == nullptr) return false;
  return part->m_pTarget->target.GetMapPos(out);
}

BYTE AttributeControl::GetTargetType(const SEntity* entity) const {
  const CAttributePart* part = GetPart(entity);
  return part != nullptr && part->m_pTarget != nullptr ? part->m_pTarget->type : 0;
}

DWORD AttributeControl::GetTargetUniqueId(const SEntity* entity) const {
  const CAttributePart* part = GetPart(entity);
  return part != nullptr && part->m_pTarget != nullptr ? part->m_pTarget->uniqueId : 0;
}

DWORD AttributeControl::GetTargetRiseTime(const SEntity* entity) const {
  const CAttributePart* part = GetPart(entity);
  return part != nullptr && part->m_pTarget != nullptr ? part->m_pTarget->riseTime : 0;
}

DWORD AttributeControl::GetFramesInAction(const SEntity* entity) const {
  const CAttributePart* part = GetPart(entity);
  return part != nullptr ? XxxGetGameServerFrame() - part->m_dwActionFrame : 0;
}

SEntity* AttributeControl::GetNextIdleEntity(const SEntity* entity) const {
  CXxxLinkItem* from = nullptr;
  if (entity != nullptr && entity->Id.Resolve() == entity) {
    const CAttributePart* part = GetPart(entity);
    if (part == nullptr) return nullptr;
    if (part->GetState() == IDLE)
      from = const_cast<CAttributePart*>(part)->next;
    else
      from = IdleChain.GetHead();
  } else {
    from = IdleChain.GetHead();
  }
  for (CXxxLinkItem* item = from; item != nullptr; item = item->next)
    if (CAttributePart* part = dynamic_cast<CAttributePart*>(static_cast<CThinker*>(item))) return part->m_pEntity;
  return nullptr;
}

SEntity* AttributeControl::FindNextOfType(const SEntityType* type, const SEntity* after) {
  SEntity* best = nullptr;
  SEntity* smallest = nullptr;
  const DWORD bound = after != nullptr ? after->Id.uqId : 0;
  for (CAttributePart* part : CollectParts()) {
    SEntity* e = part->m_pEntity;
    if (e == nullptr || e->pType != type) continue;
    if (smallest == nullptr || e->Id.uqId < smallest->Id.uqId) smallest = e;
    if (after != nullptr && e->Id.uqId > bound && (best == nullptr || e->Id.uqId < best->Id.uqId)) best = e;
  }
  return best != nullptr ? best : smallest;
}

SEntity* AttributeControl::FindNextOfTypeAndOwner(const SEntityType* type, const SEntity* after, BYTE entityOwner,
                                                  const SEntity* first) {
  const SEntity* stop = first;
  const SEntity* at = after;
  for (;;) {
    SEntity* found = FindNextOfType(type, at);
    if (found == nullptr) return nullptr;
    if (found->Owner == entityOwner) return found;
    if (stop == nullptr)
      stop = found;
    else if (found == stop)
      return nullptr;
    at = found;
  }
}
