/*
 * Carries out the combat orders of a player: attacks, weapon activations, automatic switches,
 * weapon and aggression modes, and self kills. A group step either settles the order for the whole
 * list, as the switches, modes and cooperative casts do, or leaves the work to the step that runs
 * for a single entity. Attack and activation share the acted mark: the steps set it once the order
 * counts as carried out, and the destructor reads it to decide whether the player gets a failure
 * message. Records are streamed base part first, and the factories at the end create the empty
 * commands by their type number.
 */
#include "gameserver/commands/CmdCombat.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// Null means either that the target is no entity or that the entity is gone; a caller that must
// tell the two apart checks the kind as well.
SEntity* CombatTargetEntity(const Complexid& target) {
  return target.kind == Complexid::KIND_ENTITY ? target.eid.Resolve() : nullptr;
}

bool CombatIsType(const SEntity* entity, DWORD uniqueId) {
  return entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == uniqueId;
}

// Message 29: the order never took effect.
void CombatReportFailure(SEntity* first, const Complexid& target, BYTE player) {
  if (g_pGameServer == nullptr) return;
  SEntity* targetEntity = CombatTargetEntity(target);
  g_pGameServer->PostMessage(kMsgOrderFailed, first != nullptr ? &first->Id : nullptr,
                             targetEntity != nullptr ? &targetEntity->Id : nullptr, player, 0, nullptr);
}

// The cooperative casts: caster type, least casters, weapon index, trigger
// type, mode and numbers.
struct SCoopCastRow {
  DWORD dwCasterType;
  int iLeast;
  // Position in the caster type's weapon list, not a weapon id; the id found there is compared
  // with the one the command carries.
  int iWeaponIndex;
  DWORD dwTriggerType;
  BYTE ucMode;
  float afNumbers[4];
};
constexpr DWORD kCoopTriggerType = 214310011;
// Rows are tried from top to bottom and the first that claims the order ends the search, so the
// order of rows matters if two could match the same command.
constexpr SCoopCastRow kCoopCasts[] = {
    {72, 3, 3, kCoopTriggerType, 0, {0.0f, 25.0f, 50.0f, 100.0f}},
    {34, 3, 3, kCoopTriggerType, 1, {0.2f, 0.0f, 0.0f, 0.0f}},
    {82, 3, 4, kCoopTriggerType, 2, {0.2f, 0.0f, 0.0f, 0.0f}},
    {75880018, 2, 2, kCoopTriggerType, 3, {0.2f, 0.0f, 0.0f, 0.0f}},
};
constexpr LONG kCoopLeaderValue = 100;

}  // namespace

// --- attack -----------------------------------------------------------------

CmdAttack::~CmdAttack() {
  // Stays silent when the order took effect, when it carries the GS command flag, or when the
  // control is closing.
  if (m_bActed != 0 || HasFlag(kCmdFlagGSCommand) || IsControlClosing()) return;
  CombatReportFailure(FirstValidEntity(), m_Target, m_cPlayer);
  ICommandServices* services = GetCommandServices();
  for (int i = 0; i < m_Entities.GetCount(); ++i)
    if (SEntity* entity = NEntityRefs::ToId(m_Entities[i]).Resolve()) services->StopCurrentMove(entity);
}

void CmdAttack::Execute() {
  CmdBase::Execute();
  // The count is read after the base execution, so a list that has shrunk to one entity by then
  // gets no group paths.
  if (CombatTargetEntity(m_Target) != nullptr && !HasFlag(kCmdFlagNext) && m_Entities.GetCount() > 1)
    GetCommandServices()->PlanGroupPaths(this);
}

// Ranks the entities that can fire the weapon and replaces the list with the winner. The result is
// false on every path, because the attack itself is still left to ExecuteOnEntity.
bool CmdAttack::ExecuteGroup() {
  if (m_dwWeaponId == 0) return false;
  ICommandServices* services = GetCommandServices();
  SEntity* best = nullptr;
  SEntity* bestFree = nullptr;
  float bestScore = 0.0f;
  float bestFreeScore = 0.0f;
  // NextValidEntity goes on from this member, so each walk over the list has to start by resetting
  // it.
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) {
    SCmdWeapon weapon;
    if (!services->FindWeapon(entity, m_dwWeaponId, &weapon)) continue;
    // One owner of the weapon without the single-caster flag ends the choice, and the list stays
    // as it was.
    if ((weapon.dwFlags & kWeaponFlagSingleCaster) == 0) return false;
    if (!weapon.bCanFire) continue;
    const DWORD queued = g_pACommand != nullptr ? g_pACommand->GetQueueLength(entity) : 0;
    // The lowest score wins, and a queued command weighs as much as 100 units of distance. With
    // two queued commands at distance 5 an entity scores 205 and loses to an idle one at distance
    // 150, which scores 150. Equal scores keep the earlier entity.
    const float score = 100.0f * static_cast<float>(queued) + services->DistanceTo(entity, m_Target);
    if (best == nullptr || score < bestScore) {
      best = entity;
      bestScore = score;
    }
    if (services->GetPresentWeaponId(entity) != m_dwWeaponId && (bestFree == nullptr || score < bestFreeScore)) {
      bestFree = entity;
      bestFreeScore = score;
    }
  }
  // An entity not already using this weapon wins over one that is, even with a worse score; this
  // spreads repeated casts over the group.
  SEntity* winner = bestFree != nullptr ? bestFree : best;
  // If no entity can fire, the list is left whole.
  if (winner == nullptr) return false;
  m_Entities.DestroyAll();
  m_Entities.Add(NEntityRefs::ToRef(winner->Id));
  return false;
}

bool CmdAttack::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  ICommandServices* services = GetCommandServices();
  SCmdWeapon weapon;
  const bool armed = services->FindWeapon(entity, m_dwWeaponId, &weapon);
  // Weapon id 0 names no particular weapon, so only a named weapon that the entity lacks ends the
  // step here.
  if (m_dwWeaponId != 0 && !armed) return false;
  // An entity without move data cannot walk to a map position, so unless its weapon can fire at
  // the ground it drops its present target.
  if (!services->HasMoveData(entity) && m_Target.kind == Complexid::KIND_MAPPOS &&
      (!armed || (weapon.dwFlags & kWeaponFlagMapPosition) == 0))
    services->ClearAttackTarget(entity);
  if (services->StartAttack(entity, m_Target, m_dwWeaponId, m_cParam, 1, m_cPlayer, PlayerUid,
                            services->FindEntityData(this, entity))) {
    // One successful start is enough to mark the whole command, which suppresses the failure
    // message for the other entities too.
    m_bActed = 1;
    return true;
  }
  // From here on the attack could not start. An entity with two or more queued commands is left
  // alone instead of being sent walking.
  if (g_pACommand != nullptr && g_pACommand->GetQueueLength(entity) >= 2) return false;
  if (services->IsGarrisonHost(entity)) services->StopCurrentMove(entity);
  // A target entity the owner cannot see is not approached.
  if (SEntity* target = CombatTargetEntity(m_Target);
      target != nullptr && !services->IsVisibleTo(entity->Owner, target))
    return false;
  if (!armed || !weapon.bCanFire) return false;
  if (CommandContainer* container = GetRunningCommandContainer()) {
    // The move goes out for this entity alone, so the rest of the group is not dragged along.
    CEntityRefArray alone = CommandContainer::Alone(entity);
    container->IssueMove(alone, entity->Owner, m_Target, 0, 0, 0, 0.0f, 0.0f);
  }
  return false;
}

bool CmdAttack::IsSameAs(const CmdBase* other) const {
  // The base comparison has to stay first: the cast is valid only if the other command is an
  // attack too.
  return CmdBase::IsSameAs(other) && static_cast<const CmdAttack*>(other)->m_dwWeaponId == m_dwWeaponId;
}

void CmdAttack::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU32(m_dwWeaponId);
  SerializeEntityData(stream);
}

void CmdAttack::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_dwWeaponId: ";
  text += std::to_string(m_dwWeaponId);
}

// --- activate weapon ----------------------------------------------------------

CmdActivateWeapon::~CmdActivateWeapon() {
  if (m_bActed != 0 || HasFlag(kCmdFlagGSCommand) || IsControlClosing()) return;
  SEntity* first = FirstValidEntity();
  // The first valid entity alone decides this exception, even in a mixed list.
  if (first != nullptr && CombatIsType(first, kSpecialCasterTypeUniqueId)) return;
  CombatReportFailure(first, m_Target, m_cPlayer);
}

// Tries one table row. It fails when the command's weapon is not the row's weapon or when no ready
// caster of the row's type is listed; otherwise the ready casters are split into groups of exactly
// the row's least number.
bool CmdActivateWeapon::TryCooperativeCast(int row) {
  const SCoopCastRow& cast = kCoopCasts[row];
  ICommandServices* services = GetCommandServices();
  const SEntityType* casterType = GetPlayerEntityType(GetEntityTypeIndexByUniqueId(cast.dwCasterType), m_cPlayer);
  SCmdWeapon weapon;
  // The order of the tests matters: the weapon's id may be read only after the lookup has filled
  // it in.
  if (casterType == nullptr || !services->GetTypeWeaponAt(casterType, cast.iWeaponIndex, &weapon) ||
      weapon.dwId != m_dwWeaponId)
    return false;
  std::vector<SEntity*> casters;
  bool listed = false;
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) {
    if (!CombatIsType(entity, cast.dwCasterType)) continue;
    listed = true;
    if (services->IsWeaponIndexReady(entity, cast.iWeaponIndex)) casters.push_back(entity);
  }
  if (!listed) return false;
  const bool singleGroup = (weapon.dwFlags & kWeaponFlagSingleCaster) != 0;
  size_t next = 0;
  // With seven ready casters and a least number of three, the groups are 0 to 2 and 3 to 5, and
  // the seventh does not cast. The subtraction cannot wrap, since next only advances over casters
  // already counted.
  while (casters.size() - next >= static_cast<size_t>(cast.iLeast)) {
    CEntityRefArray group;
    for (int i = 0; i < cast.iLeast; ++i) group.Add(NEntityRefs::ToRef(casters[next + i]->Id));
    for (int i = 0; i < cast.iLeast; ++i) {
      SEntity* caster = casters[next + i];
      PrepareEntity(caster);
      SCoopCast action;
      action.ucMode = cast.ucMode;
      action.fPower = weapon.fPower;
      action.fNumber = cast.afNumbers[0];
      for (int k = 0; k < 3; ++k) action.afSpell[k] = weapon.afSpell[k];
      action.dwTriggerTypeUniqueId = cast.dwTriggerType;
      // The first caster of each group leads and alone carries the leader value; the others get 0.
      action.ucLeader = i == 0 ? 1 : 0;
      action.lValue = i == 0 ? kCoopLeaderValue : 0;
      services->AddCooperativeCast(caster, group, action, i == 0);
    }
    next += static_cast<size_t>(cast.iLeast);
    // A single-caster weapon is cast by one group only, however many casters are ready.
    if (singleGroup) break;
  }
  // True as soon as one caster was ready, even if there were too few for a group; the remaining
  // rows are then not tried.
  return !casters.empty();
}

bool CmdActivateWeapon::ExecuteGroup() {
  for (int row = 0; row < static_cast<int>(sizeof kCoopCasts / sizeof kCoopCasts[0]); ++row)
    if (TryCooperativeCast(row)) {
      m_bActed = 1;
      return true;
    }
  return false;
}

bool CmdActivateWeapon::ExecuteOnEntity(SEntity* entity) {
  ICommandServices* services = GetCommandServices();
  SCmdWeapon weapon;
  if (!services->FindWeapon(entity, m_dwWeaponId, &weapon)) return false;
  if (services->IsInstantSelfAbility(entity, m_dwWeaponId)) {
    // Set before the base step, so an instant ability counts as carried out even if that step ends
    // the work for this entity.
    m_bActed = 1;
    // Without range, or while the weapon cannot fire, the ability is switched on directly;
    // otherwise it runs as an attack on the entity itself.
    if (!weapon.bCanFire || weapon.fRange <= 0.0f) {
      services->ActivateWeapon(entity, m_dwWeaponId, m_dwFlags);
      return false;
    }
    if (CmdBase::ExecuteOnEntity(entity)) return false;
    services->AttackSelf(entity, m_dwWeaponId);
    return true;
  }
  // An entity already using this weapon is passed over, so a repeated order does not restart its
  // cast.
  if (weapon.bReady && services->GetPresentWeaponId(entity) != m_dwWeaponId) {
    // A computer player's cast names its target: the command casts at it,
    // or not at all once the named unit is gone. Other commands let the
    // attack controller choose one.
    const bool named = HasFlag(kCmdFlagAICommand) && m_Target.kind != Complexid::KIND_NONE;
    if (named && m_Target.kind == Complexid::KIND_ENTITY && CombatTargetEntity(m_Target) == nullptr) return false;
    // The choice works on a copy, so a failed search leaves the command's target untouched for the
    // next entity.
    Complexid target = m_Target;
    if (named || services->ChooseWeaponTarget(entity, m_dwWeaponId, CombatIsType(entity, kSpecialCasterTypeUniqueId),
                                              weapon.fRange, &target)) {
      m_Target = target;
      if (CmdBase::ExecuteOnEntity(entity)) return false;
      // Unlike in CmdAttack, the mark is set before the attack starts, so a refused start is not
      // reported either.
      m_bActed = 1;
      return services->StartAttack(entity, m_Target, m_dwWeaponId, m_cParam, 1, m_cPlayer, PlayerUid, nullptr);
    }
  }
  return false;
}

void CmdActivateWeapon::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU32(m_dwWeaponId);
}

void CmdActivateWeapon::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " weaponid: ";
  text += std::to_string(m_dwWeaponId);
}

// --- switches ---------------------------------------------------------------

bool CmdAutoCast::ExecuteOnEntity(SEntity* entity) {
  ICommandServices* services = GetCommandServices();
  // The parameter selects the switch; values other than 0 and 1 change nothing.
  if (m_cParam == 0)
    services->SetAutoCast(entity, m_dwWeaponId, m_bOn != 0);
  else if (m_cParam == 1)
    services->SetAutoRepair(entity, m_bOn != 0);
  return false;
}

void CmdAutoCast::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU32(m_dwWeaponId);
  stream.SerializeU8(m_bOn);
}

void CmdAutoCast::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_dwWeaponId: ";
  text += std::to_string(m_dwWeaponId);
  text += " m_bOn:";
  text += std::to_string(m_bOn);
}

bool CmdAutoRepair::ExecuteGroup() {
  ICommandServices* services = GetCommandServices();
  // A stale entry has no entity to switch.
  for (int i = 0; i < m_Entities.GetCount(); ++i)
    if (SEntity* entity = NEntityRefs::ToId(m_Entities[i]).Resolve()) services->SetAutoRepair(entity, m_bOn != 0);
  return true;
}

void CmdAutoRepair::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU8(m_bOn);
}

void CmdAutoRepair::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_bOn: ";
  text += std::to_string(m_bOn);
}

bool CmdSetAggresion::ExecuteGroup() {
  ICommandServices* services = GetCommandServices();
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) services->SetAggression(entity, m_cParam);
  return true;
}

bool CmdSetWeaponTargetingMode::ExecuteGroup() {
  ICommandServices* services = GetCommandServices();
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) services->SetTargetingMode(entity, m_cWeaponId, m_cMode, m_cModeParam);
  return true;
}

void CmdSetWeaponTargetingMode::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  // The stream order is mode, weapon, mode parameter, which differs from the order of the fields
  // and of the dump. Changing it would make existing records read wrongly.
  stream.SerializeU8(m_cMode);
  stream.SerializeU8(m_cWeaponId);
  stream.SerializeU8(m_cModeParam);
}

void CmdSetWeaponTargetingMode::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_cMode: ";
  text += std::to_string(m_cMode);
  text += " m_cModeParam:";
  text += std::to_string(m_cModeParam);
  text += " m_cWeaponId:";
  text += std::to_string(m_cWeaponId);
}

// --- self kill --------------------------------------------------------------

bool CmdSelfKill::ExecuteGroup() {
  ICommandServices* services = GetCommandServices();
  if (m_cParam == 0) {
    SEntity* first = FirstValidEntity();
    // If the first valid entity is already dying, nothing is killed; the order does not move on to
    // the next one.
    if (first == nullptr || first->DeadTime != 0) return false;
    ExecuteOnEntity(first);
    return true;
  }
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) {
    // Only parameter 2 filters, so finished entities in a mixed list survive it.
    if (m_cParam == 2 && !services->IsUnfinishedBuilding(entity)) continue;
    if (entity->DeadTime != 0) continue;
    ExecuteOnEntity(entity);
  }
  return true;
}

bool CmdSelfKill::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  // Checked here as well, so an entity that is already dying is not killed a second time whichever
  // way this step is reached.
  if (entity->DeadTime != 0) return false;
  ICommandServices* services = GetCommandServices();
  // The entity is passed as its own killer, and the death kind separates a building site from
  // everything else.
  services->Kill(entity, entity, 255,
                 services->IsUnfinishedBuilding(entity) ? kDeathKindSelfKillSite : kDeathKindSelfKill);
  return false;
}

// --- loading ----------------------------------------------------------------

namespace {
// Needs a constructor that takes just the control; the classes without their own get it through
// the inherited base constructors. The caller owns the new command.
template <class T>
CmdBase* MakeCombatFamily(CommandControl* control) {
  return new T(control);
}
}  // namespace

// Each number must equal the GetType() of the class beside it, or a record would be read into the
// wrong class. A new command of this family needs its entry here.
void RegisterCombatCommands() {
  RegisterCommandClass(eCmdAttack, &MakeCombatFamily<CmdAttack>);
  RegisterCommandClass(eCmdActivateWeapon, &MakeCombatFamily<CmdActivateWeapon>);
  RegisterCommandClass(eCmdSetAutoCast, &MakeCombatFamily<CmdAutoCast>);
  RegisterCommandClass(eCmdSetAutoRepair, &MakeCombatFamily<CmdAutoRepair>);
  RegisterCommandClass(eCdmSetAggression, &MakeCombatFamily<CmdSetAggresion>);
  RegisterCommandClass(eCmdSetWeaponTargetingMode, &MakeCombatFamily<CmdSetWeaponTargetingMode>);
  RegisterCommandClass(eCmdSelfKill, &MakeCombatFamily<CmdSelfKill>);
}
