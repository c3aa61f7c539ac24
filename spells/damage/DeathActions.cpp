/*
 * Deals the damage and deaths that spell chains cause. Builders turn a definition's parameters
 * into a chain of one element, and each class's Create rebuilds the same element from its saved
 * record. Every kill goes through one helper to the die controller, mostly after a check of the
 * run mode or of whether the target still lives. The life link also shares a table of counts by
 * entity slot, which outlives the elements and is cleared apart from them.
 */
#include "spells/damage/DeathActions.h"

#include <array>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

namespace {

const CVirtualClassCreator s_KillCreator("CSpellAction_Kill", &CSpellAction_Kill::Create);
const CVirtualClassCreator s_PercentDamageCreator("CSpellAction_PercentDamage", &CSpellAction_PercentDamage::Create);
const CVirtualClassCreator s_DieOnTouchCreator("CSpellAction_DieOnTouch", &CSpellAction_DieOnTouch::Create);
const CVirtualClassCreator s_DemolitionCreator("CSpellAction_Demolition", &CSpellAction_Demolition::Create);
const CVirtualClassCreator s_LifeLinkCreator("CSpellAction_LifeLink", &CSpellAction_LifeLink::Create);

// The link counts by entity slot, each with the unique number it belongs to.
struct DeathSLinkCount {
  DWORD dwUniqueId = 0;
  DWORD dwCount = 0;
};
std::array<DeathSLinkCount, kEntityTableSize> s_aLinkCounts{};

// Does nothing for a null entity or before the die controller exists, so callers can hand over a
// lookup's result unchecked. The killer may be null, as in the demolition and the life link.
void DeathKillEntity(SEntity* entity, DWORD flags, SEntity* killer) {
  if (entity != nullptr && g_pCADie != nullptr) g_pCADie->Kill(entity, 0, flags, killer, 255);
}

// Neither dead nor dying.
bool DeathIsLiving(const SEntity* entity) {
  if (entity == nullptr || entity->DeadTime != 0) return false;
  // Without a die controller nothing can be in the middle of dying, so DeadTime alone has decided
  // by this point.
  return g_pCADie == nullptr || !g_pCADie->IsDying(entity);
}

// 10216: the fraction, 0.5 for 0.
_TgActionChain* DeathBuildDemolition(const SActionElementInfo&, CActionParamList& params) {
  const float fraction = spell_build::FloatParam(params, 0);
  // A defined 0 turns into 0.5, so a definition cannot ask for a demolition without a refund. The
  // replacement happens only here: Create passes a saved 0 on unchanged.
  return spell_build::ChainOf<CSpellAction_Demolition>(fraction != 0.0f ? fraction : kDemolitionDefaultFraction);
}

// 10223: the radius.
_TgActionChain* DeathBuildDieOnTouch(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_DieOnTouch>(spell_build::FloatParam(params, 0));
}

// 10234: the percentage and the of-maximum flag. The factory's creators
// answer chains, so the element comes in a chain of its own.
_TgActionChain* DeathBuildPercentDamage(const SActionElementInfo&, CActionParamList& params) {
  // The count is tested before the second parameter is read; a row with one parameter takes its
  // share of the present hit points.
  const bool ofMaximum = params.GetCount() > 1 && params[1].iValue != 0;
  return spell_build::ChainOf<CSpellAction_PercentDamage>(spell_build::FloatParam(params, 0), ofMaximum);
}

// 10237 kills the target, 10238 the caster.
_TgActionChain* DeathBuildKill(const SActionElementInfo& info, CActionParamList&) {
  // Both rows share this builder and differ only by id, so any other id registered with it would
  // make a kill of the target.
  return spell_build::ChainOf<CSpellAction_Kill>(info.iId == 10238 ? DWORD{1} : DWORD{0});
}

}  // namespace

// Runs during static initialisation, called from the constructor of SManaActionBuilders, so
// nothing added here may count on game data being loaded.
void XxxRegisterDeathActions() {
  SetActionElementCreator(10216, &spell_build::KeepingDefinition<&DeathBuildDemolition>);
  SetActionElementCreator(10223, &spell_build::KeepingDefinition<&DeathBuildDieOnTouch>);
  SetActionElementCreator(10234, &spell_build::KeepingDefinition<&DeathBuildPercentDamage>);
  SetActionElementCreator(10237, &spell_build::KeepingDefinition<&DeathBuildKill>);
  SetActionElementCreator(10238, &spell_build::KeepingDefinition<&DeathBuildKill>);
}

DWORD GetLifeLinkCount(const SEntity* entity) {
  // The slot number indexes the table directly, so an id beyond it must be turned away; it reads
  // as not linked.
  if (entity == nullptr || entity->Id.wId >= kEntityTableSize) return 0;
  const DeathSLinkCount& entry = s_aLinkCounts[entity->Id.wId];
  // Slots are reused, so the unique number must match too. If slot 7 was written with count 3 for
  // number 500, an entity numbered 501 in slot 7 reads 0.
  return entry.dwUniqueId == entity->Id.uqId ? entry.dwCount : 0;
}

void SetLifeLinkCount(const SEntity* entity, DWORD count) {
  if (entity == nullptr || entity->Id.wId >= kEntityTableSize) return;
  // Takes the slot over from whichever entity wrote it last. A count of 0 keeps the unique number,
  // but reads the same as having no entry.
  s_aLinkCounts[entity->Id.wId] = {entity->Id.uqId, count};
}

void ResetLifeLinkCounts() { s_aLinkCounts.fill(DeathSLinkCount{}); }

// ---- CSpellAction_Kill

void CSpellAction_Kill::Apply(SActionContext* pContext) {
  // The estimate is counted before any lookup, so it is added even when the run has no target to
  // kill.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  SEntity* caster = GetCaster(pContext);
  if (dwKillCaster != 0) {
    // The caster stands as its own killer here, so the death still has one.
    DeathKillEntity(caster, 0, caster);
    return;
  }
  DeathKillEntity(GetTargetEntity(pContext), 0, caster);
}

void CSpellAction_Kill::Serialize(CXxxMemStream& stream) {
  // Handles saving only. Loading goes through Create, which must read the fields in the order they
  // are written here; the class id is written first, but Create starts after it, at the base
  // words.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteDword(stream, dwKillCaster);
}

_VirtualStruct* CSpellAction_Kill::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kKillRecordSize);
  return XxxNewStruct<CSpellAction_Kill>(0, XxxReadDword(stream));
}

// ---- CSpellAction_PercentDamage

void CSpellAction_PercentDamage::Apply(SActionContext* pContext) {
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  SEntity* target = GetTargetEntity(pContext);
  if (target == nullptr) return;
  const float base = bOfMaximum != 0 ? target->fMaxHp : target->fHp;
  // SetHp gets the new total, not the loss. With 100 of 400 hit points and 25 percent, the share
  // of the maximum takes 100 and asks for 0, while the share of the present takes 25 and asks for
  // 75.
  target->SetHp(target->fHp - base * fPercent * 0.01f);
  // Reads the hit points again after SetHp, so the test sees what was really stored; a rest of 0.5
  // also means death.
  if (target->fHp < 1.0f) DeathKillEntity(target, kPercentDamageDeathFlags, GetCaster(pContext));
}

void CSpellAction_PercentDamage::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, fPercent);
  XxxWriteDword(stream, bOfMaximum);
}

_VirtualStruct* CSpellAction_PercentDamage::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kPercentDamageRecordSize);
  const float percent = XxxReadFloat(stream);
  const DWORD ofMaximum = XxxReadDword(stream);
  // The flag is one byte in the element but four in the record. Only the low byte decides, so the
  // upper three have no effect.
  return XxxNewStruct<CSpellAction_PercentDamage>(0, percent, (ofMaximum & 0xFF) != 0);
}

// ---- CSpellAction_DieOnTouch

void CSpellAction_DieOnTouch::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  // An estimating run leaves without counting anything, so this element never adds to the totals.
  if (!DeathIsLiving(target) || !IsCarryingOut(pContext)) return;
  CEntityRangeQuery query;
  query.StartAtEntity(target, fRadius, true);
  SEntity* toucher = nullptr;
  while (SEntity* entity = query.Next()) {
    // The query is centred on the target and can return it, so it is passed over here along with
    // everything of the two neutral owners.
    if (entity == target || entity->Owner == kNeutralHostileOwner || entity->Owner == kNeutralPassiveOwner) continue;
    if (entity->pType == nullptr || entity->pType->cType != 1) continue;
    toucher = entity;
    break;
  }
  // The loop only remembers the toucher, so that the query is closed before the kill and no death
  // is handled while it still walks the entities.
  query.End();
  if (toucher != nullptr) DeathKillEntity(target, 0, toucher);
}

void CSpellAction_DieOnTouch::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, fRadius);
}

_VirtualStruct* CSpellAction_DieOnTouch::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kDieOnTouchRecordSize);
  return XxxNewStruct<CSpellAction_DieOnTouch>(0, XxxReadFloat(stream));
}

// ---- CSpellAction_Demolition

void CSpellAction_Demolition::Apply(SActionContext* pContext) {
  SEntity* target = GetTargetEntity(pContext);
  // Comes before the estimate, so a dead or dying target is not counted, unlike in the kill
  // action.
  if (!DeathIsLiving(target)) return;
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // The owner indexes the player records, so an owner without a slot gets no refund; the target
  // dies all the same.
  if (target->apData[ED_ONBUILD] != nullptr && target->Owner < kPlayerSlotCount) {
    if (const float* cost = GetEntityTypeCost(target->pType)) {
      SPlayerRecord& owner = g_aPlayerRecords[target->Owner];
      // Each resource is paid back by itself: a cost of 300 at fraction 0.5 returns 150.
      for (int i = 0; i < kPlayerResourceCount; ++i)
        CPlayerResources::AddResource(owner, i, cost[i] * fFraction, kDemolitionRefundReason, target);
    }
  }
  // The kill comes last, because the refund reads the owner, type and build data of the target
  // while it still stands.
  DeathKillEntity(target, 0, nullptr);
}

void CSpellAction_Demolition::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  XxxWriteFloat(stream, fFraction);
}

_VirtualStruct* CSpellAction_Demolition::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kDemolitionRecordSize);
  return XxxNewStruct<CSpellAction_Demolition>(0, XxxReadFloat(stream));
}

// ---- CSpellAction_LifeLink

CSpellAction_LifeLink::CSpellAction_LifeLink(const CEntityList* linked, bool share) : m_bShare(share ? 1 : 0) {
  // A null list leaves the element empty, which is how Create makes it before filling it. Invalid
  // ids are dropped, so they do not raise the number the hit points are divided by.
  if (linked != nullptr) {
    for (CEntityListNode* node = linked->GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      if (node->m_Id.IsValid()) m_Linked.AddId(node->m_Id);
  }
  if (share) ShareAmongLinked();
}

void CSpellAction_LifeLink::SwitchOn(SEntity*) {
  // Outside loading the constructor has already divided the hit points; dividing again here would
  // shrink them twice.
  if (g_bLoadingGameState && m_bShare != 0) ShareAmongLinked();
}

void CSpellAction_LifeLink::ShareAmongLinked() {
  // Counts the list's ids, not the entities found. With four ids, one of them without a record,
  // the other three still get a quarter each.
  const DWORD count = static_cast<DWORD>(m_Linked.GetCount());
  if (count == 0) return;
  for (CEntityListNode* node = m_Linked.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* entity = node->m_Id.GetRecord();
    if (entity == nullptr) continue;
    // Four linked entities of 400 maximum and 200 present hit points come down to 100 and 50 each.
    entity->fMaxHp /= static_cast<float>(count);
    entity->fHp /= static_cast<float>(count);
    SetLifeLinkCount(entity, count);
  }
}

CSpellAction_LifeLink::CSpellAction_LifeLink(const CSpellAction_LifeLink& other)
    : CSpellAction(other), m_bShare(other.m_bShare) {
  // Only the list and the flag are copied. m_pCurrent stays null, since it would point into the
  // other element's list, and the hit points are not divided again.
  m_Linked.CopyFrom(other.m_Linked);
}

void CSpellAction_LifeLink::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  std::vector<SEntity*> linked;
  // The cursor is a member, and it is null again on every way out of this loop.
  for (m_pCurrent = m_Linked.GetHead(); m_pCurrent != nullptr; m_pCurrent = CEntityList::NextOf(m_pCurrent)) {
    SEntity* entity = m_pCurrent->m_Id.Resolve();
    if (!DeathIsLiving(entity)) {
      // A caster that is itself no longer living must not set off its own kill; it is also left
      // out of the mean.
      if (caster != nullptr && m_pCurrent->m_Id.SameEntity(caster->Id)) continue;
      m_pCurrent = nullptr;
      if (caster != nullptr) {
        // Cleared before the kill, so whatever runs during the death already reads the caster as
        // not linked.
        SetLifeLinkCount(caster, 0);
        DeathKillEntity(caster, 0, nullptr);
      }
      return;
    }
    linked.push_back(entity);
  }
  // An element without the share only watches for deaths. BuildLifeLinkChain gives the share to
  // one element of a group, so the mean is taken once and not by every member.
  if (m_bShare == 0 || linked.empty()) return;
  float sum = 0.0f;
  for (const SEntity* entity : linked) sum += entity->fHp;
  if (sum < 1.0f) {
    if (caster != nullptr) {
      SetLifeLinkCount(caster, 0);
      DeathKillEntity(caster, 0, nullptr);
    }
    return;
  }
  // The sum is complete before any entity is changed. Hit points of 30, 60 and 90 add up to 180,
  // and each entity is set to 60.
  const float share = sum / static_cast<float>(linked.size());
  for (SEntity* entity : linked) entity->SetHp(share);
}

void CSpellAction_LifeLink::SwitchOff(SEntity* pEntity) {
  // Writes only when the entity has a count of its own; otherwise the call could overwrite the
  // entry of another entity in the same slot.
  if (GetLifeLinkCount(pEntity) != 0) SetLifeLinkCount(pEntity, 0);
}

void CSpellAction_LifeLink::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  const BYTE share = m_bShare;
  stream.Write(&share, 1);
  // The list is written to a stream of its own and its bytes are appended as they are. No length
  // goes before them, because the list begins with its own count, which Create relies on.
  CWorldStream list(1);
  m_Linked.Serialize(list);
  const std::vector<BYTE>& bytes = list.GetBuffer();
  stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

_VirtualStruct* CSpellAction_LifeLink::Create(CXxxMemStream& stream) {
  // One share byte and the four bytes of the count.
  stream.EnsureReadable(5);
  BYTE share = 0;
  stream.Read(&share, 1);
  const DWORD count = XxxReadDword(stream);
  // Each id takes eight bytes; a count the record cannot hold fails before
  // anything is made.
  if (count > kSavedEntityListLimit || stream.GetRemaining() / 8 < count) throw CXxxException(XXX_E_STREAMREAD);
  // The list reads its count itself, so the count taken from the stream is put back in front of
  // the ids, low byte first: 300 becomes 2C 01 00 00.
  std::vector<BYTE> bytes(4 + static_cast<std::size_t>(count) * 8);
  bytes[0] = static_cast<BYTE>(count);
  bytes[1] = static_cast<BYTE>(count >> 8);
  bytes[2] = static_cast<BYTE>(count >> 16);
  bytes[3] = static_cast<BYTE>(count >> 24);
  if (count != 0) stream.Read(bytes.data() + 4, count * 8);
  // Made empty and without the share, then given the saved flag directly, so nothing is divided
  // here; SwitchOn does that during loading.
  auto* element = XxxNewStruct<CSpellAction_LifeLink>(0, nullptr, false);
  element->m_bShare = share;
  try {
    CWorldStream list(0, bytes.data(), bytes.size());
    element->m_Linked.Serialize(list);
  } catch (...) {
    // Nobody else holds the element yet, so it has to be deleted here before the error goes on to
    // the caller.
    element->Delete();
    throw;
  }
  return element;
}

_TgActionChain* BuildLifeLinkChain(const CEntityList* linked, bool first) {
  return spell_build::ChainOf<CSpellAction_LifeLink>(linked, first);
}
