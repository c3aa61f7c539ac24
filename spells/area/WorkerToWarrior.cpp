/*
 * Turns the casting entity from worker to warrior, or back, at a building that keeps count of the
 * conversions it has left. The row builder or Create supplies the four type keys, and AcceptEntity
 * then does everything: it tests the candidate building, chooses the new type, changes the counter
 * and queues the morph. The counter lives in the building's OnBuild part, not in the spell, so all
 * casts at one building share it.
 */
#include "spells/area/WorkerToWarrior.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/server/GameServer.h"
#include "spells/elements/Conditions.h"
#include "spells/items/ItemGiving.h"
#include "spells/researches/Researches.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

const CVirtualClassCreator s_WorkerToWarriorCreator("CSpellWorkerToWarrior", &CSpellWorkerToWarrior::Create);

// The target alone, among the caster's friends.
constexpr BYTE kConversionTargetAlone = 1;
constexpr BYTE kConversionFriends = 2;
// The OnBuild part's counter that holds the conversions made.
constexpr int kConversionCounter = 1;

SEntityTypeKey ConversionKey(const SActionRef& ref) { return SEntityTypeKey{ref.dwValue, ref.dwUniqueId}; }

void ConversionWriteKey(CXxxMemStream& stream, const SEntityTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}
SEntityTypeKey ConversionReadKey(CXxxMemStream& stream) {
  SEntityTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}

// Gives null when the controller, the building or its part is absent, so the callers need just one
// test.
OnBuildPart* ConversionPart(const SEntity* building) {
  return g_pCAOnBuild != nullptr && building != nullptr ? g_pCAOnBuild->GetOnBuildPart(building) : nullptr;
}

// 30003: worker, warrior, veteran, research.
_TgActionChain* BuildWorkerToWarrior(const SActionElementInfo&, CActionParamList& params) {
  using namespace spell_build;
  return Wrap(XxxNewStruct<CSpellWorkerToWarrior>(0, ConversionKey(RefParam(params, 0)),
                                                  ConversionKey(RefParam(params, 1)),
                                                  ConversionKey(RefParam(params, 2)),
                                                  ConversionKey(RefParam(params, 3))));
}

}  // namespace

LONG GetConversionCount(const SEntity* building) {
  const OnBuildPart* part = ConversionPart(building);
  return part != nullptr ? part->Counters[kConversionCounter] : 0;
}

DWORD GetConversionLimit(const SEntity* building) {
  const OnBuildPart* part = ConversionPart(building);
  // A limit of 0 also makes AcceptEntity refuse the building, so a missing part and a building
  // that converts nothing look alike here.
  return part != nullptr ? part->ShellValues[0] : 0;
}

CSpellWorkerToWarrior::CSpellWorkerToWarrior(const SEntityTypeKey& worker, const SEntityTypeKey& warrior,
                                             const SEntityTypeKey& veteran, const SEntityTypeKey& research)
    : CSpellAreaVariant(kConversionTargetAlone, kConversionFriends, 1.0f, SActionRef{}, nullptr, 0, 0),
      m_Worker(worker),
      m_Warrior(warrior),
      m_Veteran(veteran),
      m_Research(research) {}

// Both a test and the deed: on a carrying-out run, true means that the caster's conversion has
// been counted. The refusals come first and the counter changes last, so a refused cast leaves the
// count as it was.
bool CSpellWorkerToWarrior::AcceptEntity(SActionContext* pContext, SEntity* pEntity) {
  SEntity* caster = m_pCurrentCaster;
  OnBuildPart* part = ConversionPart(pEntity);
  if (caster == nullptr || part == nullptr || caster->pType == nullptr) return false;
  const DWORD limit = part->ShellValues[0];
  // A limit of 0 marks a building that does not convert at all. This check and the next refuse
  // without stopping the building's activities, unlike an exhausted counter below.
  if (limit == 0 || part->Clearing != 0 || part->Progress < kOnBuildComplete) return false;
  if (FindCarriedItem(caster, kResearchReservedItemUniqueId) != nullptr) return false;
  // A research index of 0 means that none is named, and the result is then the plain warrior. The
  // research is looked up for the building's owner, while the cost below is tested for the
  // caster's owner.
  const bool researched =
      m_Research.dwIndex != 0 &&
      GetPlayerTypeWord(pEntity->Owner, m_Research.dwIndex, kConditionWordCount) != 0;
  const SEntityTypeKey& upgrade = researched ? m_Veteran : m_Warrior;
  // Only the worker type is recognised. A caster of any other type, veterans included, is treated
  // as a warrior and turns back into a worker.
  const bool isWorker = caster->pType->etiIndex.dwUniqueId == m_Worker.dwUniqueId;
  const SEntityTypeKey& next = isWorker ? upgrade : m_Worker;
  // A reference into the building's part, so the change below is stored there directly.
  LONG& count = part->Counters[kConversionCounter];
  if (isWorker) {
    if (count == 0) {
      StopEntityActivities(pEntity);
      return false;
    }
  } else {
    const SEntityType* queued = GetEntityTypeByUniqueId(kConversionQueuedTypeUid);
    const DWORD inQueue = g_pCAProduce != nullptr && queued != nullptr ? g_pCAProduce->CountOf(pEntity, queued, 2) : 0;
    // Queued products already claim room. With a limit of 10 and a count of 8, two in the queue
    // make 10 and the warrior is refused; with one in the queue, 9 is below 10 and the count rises
    // to 9.
    if (static_cast<DWORD>(count) + inQueue >= limit) {
      StopEntityActivities(pEntity);
      return false;
    }
  }
  // A call without a context counts as carrying out. An estimate ends here, before the cost is
  // looked at, so its true does not promise that the real cast will succeed.
  if (pContext != nullptr && !IsCarryingOut(pContext)) return true;
  const SEntityType* to = GetEntityTypeByUniqueId(next.dwUniqueId);
  if (to == nullptr || !CAMorph::CanAffordMorph(caster->pType, to, caster->Owner, 1)) {
    if (g_pGameServer != nullptr)
      g_pGameServer->PostEntityMessage(kConversionRefusedMessage, &pEntity->Id, pEntity->Owner, nullptr);
    return false;
  }
  // A worker uses up one conversion, 3 becoming 2, and a returning warrior gives one back, 3
  // becoming 4. The bounds were checked above, so the count neither falls below 0 nor passes the
  // limit here.
  count += isWorker ? -1 : 1;
  if (g_pCAMorph != nullptr) g_pCAMorph->QueueMorph(caster, next.dwUniqueId, 0);
  StopEntityActivities(caster);
  return true;
}

void CSpellWorkerToWarrior::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveBase(stream);
  // The order must match LoadFields, which reads the four keys as one block of 32 bytes after the
  // base record.
  for (const SEntityTypeKey* key : {&m_Worker, &m_Warrior, &m_Veteran, &m_Research}) ConversionWriteKey(stream, *key);
}

_VirtualStruct* CSpellWorkerToWarrior::Create(CXxxMemStream& stream) {
  return LoadAreaVariant<CSpellWorkerToWarrior>(stream);
}

void CSpellWorkerToWarrior::LoadFields(CXxxMemStream& stream) {
  stream.EnsureReadable(32);
  for (SEntityTypeKey* key : {&m_Worker, &m_Warrior, &m_Veteran, &m_Research}) *key = ConversionReadKey(stream);
}

void XxxRegisterWorkerToWarriorBuilder() { SetActionElementCreator(30003, &BuildWorkerToWarrior); }
