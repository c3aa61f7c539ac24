/*
 * Leads an army of casters to one joint weapon activation that summons a unit. Think drives it:
 * prerequisites decide whether the army composition is registered, and once the composition misses
 * no unit, Cast sends the order and starts listening for new units. OnNewUnit recognises the
 * summoned unit, takes it into the army and marks the tactic completed, after which Think does
 * nothing. Questions and commands to the game pass through one function table shared by all
 * instances, which AISetCooperativeFacts can replace entry by entry.
 */
#include "ai/army/AITacticsCooperativeSpell.h"

#include <set>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIWorkers.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/containers/XxxDArray.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AICooperativeSpellCreator, CAITactics_CooperativeSpell);

// ---- The game's answers.
DWORD GameCoopOwned(const CAIPlayer* player, const SEntityType* type) {
  return player != nullptr && type != nullptr ? player->CountOwned(type) : 0;
}
DWORD GameCoopFinished(const CAIPlayer* player, const SEntityType* type) {
  if (player == nullptr || type == nullptr) return 0;
  const DWORD all = player->CountOwned(type);
  const DWORD pending = player->CountOwnedGoals(type);
  // Pending goals are taken off the owned count: 3 owned with 1 pending gives 2. The comparison
  // guards the unsigned subtraction, which would wrap to a huge count if more were pending than
  // owned.
  return all > pending ? all - pending : 0;
}
// Without a worker manager the request is dropped, and the planning result is ignored;
// CheckPrerequisites asks again on a later Think while the step is still not owned.
void GameCoopBuild(CAIPlayer* player, const SEntityType* type) {
  CAIP_Workers* workers = AIGetWorkers(player);
  if (workers == nullptr || type == nullptr) return;
  SAIBuildingRequest request;
  request.pType = type;
  request.dwFlags = CAITactics_CooperativeSpell::kBuildFlags;
  (void)workers->PlanBuilding(request);
}
// An entity counts as casting while the casting effect is found among its triggers; a null entity
// does not.
bool GameCoopCasting(const SEntity* entity) {
  return entity != nullptr && g_pCAOnTrigger != nullptr &&
         g_pCAOnTrigger->FindEntityTrigger(entity, CAITactics_CooperativeSpell::kCastingEffect) != nullptr;
}
// Answers 0 when the entity, its weapon of that kind or the weapon's shell is missing.
DWORD GameCoopWeaponId(const SEntity* entity, BYTE kind) {
  const CWeapon* weapon = entity != nullptr ? CAAttack::GetWeapon(entity, kind) : nullptr;
  return weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0;
}
void GameCoopActivate(CAIPlayer* player, const CEntityRefArray& entities, DWORD weaponId) {
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (container == nullptr || player == nullptr) return;
  container->IssueActivateWeapon(entities, player->GetSlot(), 0, 0, weaponId);
}

// The entries are matched to the struct's members by position, so their order must follow its
// declaration.
const SAICooperativeFacts kGameCoopFacts = {&GameCoopOwned,    &GameCoopFinished, &GameCoopBuild,
                                            &GameCoopCasting,  &GameCoopWeaponId, &GameCoopActivate};
SAICooperativeFacts g_AICoopFacts = kGameCoopFacts;

// The weapon kinds of the joint spell by caster code.
constexpr BYTE kCoopWeaponKind = 3;
constexpr BYTE kCoopWeaponKindRace2 = 4;
}  // namespace

void AISetCooperativeFacts(const SAICooperativeFacts* facts) {
  // Starting from the game's own functions means that a table with null entries replaces just what
  // it fills in, and that a null table restores everything.
  g_AICoopFacts = kGameCoopFacts;
  if (facts == nullptr) return;
  if (facts->pfnOwned != nullptr) g_AICoopFacts.pfnOwned = facts->pfnOwned;
  if (facts->pfnFinished != nullptr) g_AICoopFacts.pfnFinished = facts->pfnFinished;
  if (facts->pfnPlanBuilding != nullptr) g_AICoopFacts.pfnPlanBuilding = facts->pfnPlanBuilding;
  if (facts->pfnCasting != nullptr) g_AICoopFacts.pfnCasting = facts->pfnCasting;
  if (facts->pfnWeaponId != nullptr) g_AICoopFacts.pfnWeaponId = facts->pfnWeaponId;
  if (facts->pfnActivateWeapon != nullptr) g_AICoopFacts.pfnActivateWeapon = facts->pfnActivateWeapon;
}
const SAICooperativeFacts& AICooperativeFacts() { return g_AICoopFacts; }

CAITactics_CooperativeSpell::CAITactics_CooperativeSpell(CAIPlayer* player, DWORD casterCode)
    : CAITactics_Army(player, nullptr, kThinkInterval) {
  Activate();
  // The code must be stored before GetCasterType is called below, which picks the unit type by it.
  // A code without a type leaves the composition without an entry.
  m_dwCasterCode = casterCode;
  auto* composition = AINew<CAIArmyComposition>(player, player, 0.0f, 0.0f, nullptr, BYTE{0}, DWORD{0});
  composition->m_Queue.dwOptions = kCompositionFlags;
  // The handle is the tactic's hold on a composition it owns; the destructor deletes it through
  // this handle. It is not registered here, as that waits for the prerequisites in Think.
  m_hComposition = CAIHandle<CAIArmyComposition>(composition);
  if (const SEntityType* caster = GetCasterType()) composition->m_Queue.SetEntry(caster, 0.0f, 0, 0.0f, kCasters, kCasters);
  CAIP_Military* military = AIEnsureMilitary(player);
  // An army of this name that already exists is taken over before a new one is made, so its units
  // are kept.
  CAIP_Army* army = military != nullptr ? military->FindArmy(kArmyName) : nullptr;
  if (army == nullptr && military != nullptr) army = military->CreateTacticArmy(kArmyName);
  if (army != nullptr) {
    AttachArmy(army);
    composition->SetArmy(army);
    const CAIP_BaseList* bases = AIGetBaseList(player);
    // The main base, if there is one, becomes both the army's target and the remembered home;
    // otherwise both are left as they are.
    if (CAIP* base = bases != nullptr ? bases->GetMainBase() : nullptr) {
      army->m_Target.hObject = base->GetHandle();
      army->m_Target.ucKind = kAIRefEntity;
      m_hHome = base->GetHandle();
    }
  }
}

CAITactics_CooperativeSpell::CAITactics_CooperativeSpell(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  try {
    SaveLoad(stream);
  } catch (...) {
    // A failed load does not reach this class's destructor, so the link, which may already carry
    // this object's address, and the composition are released here.
    m_NewUnitLink.Unsubscribe();
    if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
    m_hComposition.Clear();
    throw;
  }
}

CAITactics_CooperativeSpell::~CAITactics_CooperativeSpell() {
  // The link holds a pointer to this tactic; left subscribed, the next new unit would call into a
  // destroyed object.
  m_NewUnitLink.Unsubscribe();
  if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
  m_hComposition.Clear();
}

CAIClassRegistration* CAITactics_CooperativeSpell::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_CooperativeSpell::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_CooperativeSpell::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_CooperativeSpell>(stream);
}

const SEntityType* CAITactics_CooperativeSpell::GetCasterType() const {
  switch (m_dwCasterCode) {
    case 0: return AIRaceType(m_pAIPlayer, kAIRaceHorde, 14);
    case 1: return AIRaceType(m_pAIPlayer, kAIRaceHuman, 27);
    case 2: return AIRaceType(m_pAIPlayer, kAIRaceDaravezaz, 24);
    default: return nullptr;
  }
}

CAIArmyComposition* CAITactics_CooperativeSpell::GetComposition() const { return m_hComposition.Get(); }

// One member with the effect is enough. The member's entity is passed on unchecked, so a replaced
// pfnCasting has to accept null, as the default does.
bool CAITactics_CooperativeSpell::IsCasting() const {
  const CAIP_Army* army = GetArmy();
  if (army == nullptr) return false;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next)
    if (const CAIE_Army* member = CAIP_Army::MemberOf(node))
      if (g_AICoopFacts.pfnCasting(member->GetEntity())) return true;
  return false;
}

bool CAITactics_CooperativeSpell::CheckPrerequisites() {
  // The building chain exists for code 0 alone. Other codes answer false, so Think takes their
  // composition out of registration.
  if (m_dwCasterCode != 0) return false;
  const SEntityType* steps[4];
  for (int i = 0; i < 4; ++i) steps[i] = AIRaceType(m_pAIPlayer, kAIRaceHorde, kChain[i]);
  const auto owned = [&](int i) { return steps[i] != nullptr && g_AICoopFacts.pfnOwned(m_pAIPlayer, steps[i]) != 0; };
  const auto finished = [&](int i) {
    return steps[i] != nullptr && g_AICoopFacts.pfnFinished(m_pAIPlayer, steps[i]) != 0;
  };
  // Owning the last building is enough here even if it is unfinished, so the casters can be raised
  // meanwhile; Cast checks for itself that it is finished.
  if (owned(3)) return true;
  const SEntityType* plan = nullptr;
  // One step at most is planned per call, and each waits for the one before it. With step 0
  // finished and step 1 owned but still under construction, no branch applies and nothing is
  // planned. A step whose type is missing counts as not owned and leaves the plan null, which
  // halts the chain there.
  if (!owned(0))
    plan = steps[0];
  else if (finished(0) && !owned(1))
    plan = steps[1];
  else if (finished(1) && !owned(2))
    plan = steps[2];
  else if (finished(2))
    plan = steps[3];
  if (plan != nullptr) g_AICoopFacts.pfnPlanBuilding(m_pAIPlayer, plan);
  return false;
}

void CAITactics_CooperativeSpell::Think() {
  // Completion is final, and while a member is casting neither the composition nor the buildings
  // are touched.
  if (m_bCompleted != 0 || IsCasting()) return;
  CAIArmyComposition* composition = GetComposition();
  if (CheckPrerequisites()) {
    if (composition != nullptr) composition->Register();
  } else if (composition != nullptr) {
    composition->Unregister();
  }
  // This test does not look at the result of the prerequisites; Cast applies its own conditions
  // before it orders anything.
  if (composition != nullptr && !composition->HasMissingUnit()) Cast();
}

void CAITactics_CooperativeSpell::Cast() {
  CAIP_Army* army = GetArmy();
  if (army == nullptr || army->GetMemberCount() < static_cast<DWORD>(kCasters)) return;
  // For code 0 the last building of the chain must be finished, not merely owned as
  // CheckPrerequisites accepts.
  if (m_dwCasterCode == 0) {
    const SEntityType* own = AIRaceType(m_pAIPlayer, kAIRaceHorde, kChain[3]);
    if (own == nullptr || g_AICoopFacts.pfnFinished(m_pAIPlayer, own) == 0) return;
  }
  // The target position object is not made: the joint cast goes on
  // without one (its handle stays empty).
  if (CAIArmyComposition* composition = GetComposition()) composition->Unregister();
  m_bCasting = 1;
  CEntityRefArray list;
  // Guards against listing an entity twice: insert reports false for an id sum already seen, and
  // that member is skipped.
  std::set<ULONGLONG> seen;
  const SEntity* first = nullptr;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr || !seen.insert(entity->Id.GetSum()).second) continue;
    if (first == nullptr) first = entity;
    list.AddUnique(SXxxEntityRef{1, entity->Id.wId, entity->Id.uqId});
  }
  // One weapon id is sent for the whole list, taken from the first usable member, which relies on
  // the casters sharing a weapon. Code 2 reads weapon kind 4, the others kind 3. With no usable
  // member, first is null and the function has to cope with that.
  const DWORD weapon =
      g_AICoopFacts.pfnWeaponId(first, m_dwCasterCode == 2 ? kCoopWeaponKindRace2 : kCoopWeaponKind);
  g_AICoopFacts.pfnActivateWeapon(m_pAIPlayer, list, weapon);
  // The summoned unit shows up later as a new-unit event, so the tactic listens from now until
  // OnNewUnit accepts one or the tactic is destroyed.
  m_NewUnitLink.Subscribe(kAIListenerCallbacks, this, &NewUnitCallback);
}

void CAITactics_CooperativeSpell::NewUnitCallback(CAIEventLink* link, void* data, DWORD) {
  // A static callback has no object, so the tactic is recovered from the link's owner; a null or
  // foreign owner makes the event pass without effect.
  auto* tactic = link != nullptr ? dynamic_cast<CAITactics_CooperativeSpell*>(link->m_pOwner) : nullptr;
  if (tactic != nullptr) tactic->OnNewUnit(static_cast<SAIEntity*>(data));
}

void CAITactics_CooperativeSpell::OnNewUnit(SAIEntity* record) {
  CAIE_Army* element = record != nullptr ? AIArmyElementOf(record, false) : nullptr;
  if (element == nullptr) return;
  const SEntityType* summoned = AIRaceType(m_pAIPlayer, kAIRaceHorde, kSummonedEntry);
  const SEntity* entity = record->pEntity;
  // Types are compared by unique id, not by pointer. Units of other types are ignored and the
  // subscription stays, so the wait goes on.
  if (summoned == nullptr || entity == nullptr || entity->pType == nullptr ||
      entity->pType->etiIndex.dwUniqueId != summoned->etiIndex.dwUniqueId)
    return;
  // A unit that another army already holds is not taken away, and it does not complete the tactic.
  if (element->GetUnitArmy() != nullptr) return;
  if (CAIP_Army* army = GetArmy()) element->JoinArmy(army);
  m_hTargetPos = CXxxObjectHandle();
  m_NewUnitLink.Unsubscribe();
  // Set even when there was no army for the unit to join; from here on Think returns at once.
  m_bCompleted = 1;
}

void CAITactics_CooperativeSpell::PrintText(std::string& text) const {
  const CAIP_Army* army = GetArmy();
  // The cast value is the live answer of IsCasting, while the completed value is the stored flag.
  AIAppendDebugFormat(text, "%s Member %d cast %d Completed %d", AIClassName(),
                      static_cast<int>(army != nullptr ? army->GetMemberCount() : 0), IsCasting() ? 1 : 0,
                      static_cast<int>(m_bCompleted));
  if (const CAIArmyComposition* composition = GetComposition()) composition->PrintStatus(text);
}

int CAITactics_CooperativeSpell::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintText(text);
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_CooperativeSpell::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  AISerializeCompositionInline(stream, m_hComposition);
  SerializeValue(stream, m_dwCasterCode);
  SerializeValue(stream, m_bCasting);
  SerializeValue(stream, m_bCompleted);
  // The composition has been read by now, so throwing here relies on the load constructor's catch
  // block to delete it.
  if (loading && (m_dwCasterCode > kHighestCode || m_bCasting > 1 || m_bCompleted > 1))
    throw CXxxException(XXX_E_BADFORMAT);
  // The callback and this object are passed in again because addresses from an earlier run would
  // mean nothing after loading.
  m_NewUnitLink.Serialize(stream, kAIListenerCallbacks, this, &NewUnitCallback);
  SerializeWeakReference(stream, m_hHome);
  SerializeWeakReference(stream, m_hTargetPos);
  WriteCheckWord(stream);
}

void CAITactics_CooperativeSpell::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Army::SerializeState(stream);
  SaveLoad(stream);
}
