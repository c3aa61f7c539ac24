#include "world/attributes/combat/AttackPart.h"

#include <cmath>
#include <unordered_map>

#include "core/errors/XxxException.h"
#include "core/system/Measure.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/combat/TargetingCache.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"

namespace {

DWORD AttackPartFrame() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : XxxGetGameServerFrame();
}

// A value a saved record cannot hold.
[[noreturn]] void AttackPartCorrupt() { throw CXxxException(XXX_E_STREAMREAD); }

bool AttackPartIsFinite(float value) { return std::isfinite(value); }

// (-180, 180].
float AttackPartWrap(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  return a;
}

// The entity message that a shot in flight is dropped.
constexpr BYTE kAttackDropShotMessage = 23;
// The entity-type word that asks for the short targeting reach: no Move
// shell (entities that stand still look nearer).
float AttackPartTargetingReach(const SEntity* entity) {
  const bool standing = entity->pType == nullptr || entity->pType->MoveShell == nullptr;
  return standing ? 4.0f : 8.0f;
}

}  // namespace

void RunLevelUpAction(SEntity* entity, const SLevelUp& entry) {
  if (entry.pTgAction.pChain == nullptr) return;
  SActionChainResult result;
  RunActionChain(&result, entity, entity, kActionKindHit, entry.pTgAction.pChain, 1, 0, 0, 0, 0, nullptr, nullptr);
}

// ---- AttackTarget.

void AttackTarget::ClearWeapon() {
  ClearTarget();
  weapon = nullptr;
}

void AttackTarget::Clear() {
  auto* part = static_cast<CAttackPart*>(owner);
  SEntity* entity = GetOwnerEntity();
  if (entity != nullptr && entity->wTypeIndex == kAttackKeepShotTypeId && part != nullptr &&
      part->m_ucActionState == eThinkShoting) {
    const BYTE keptType = type;
    const DWORD keptFlags = flags;
    ClearTarget();
    type = keptType;
    flags = keptFlags;
  } else {
    if (g_pAArea != nullptr && entity != nullptr) g_pAArea->UnlockAttack(entity);
    if (part != nullptr) part->Stop();
    ClearTarget();
  }
  weapon = nullptr;
}

void AttackTarget::Serialize(CWorldStream& stream) {
  CAttributeTarget::Serialize(stream);
  DWORD id = weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0u;
  stream.SerializeU32(id);
  if (stream.IsWriting() || id == 0) return;
  weapon = CAAttack::FindWeapon(GetOwnerEntity(), id);
}

// ---- The targeting thinker and control.

CTargetingThinker::CTargetingThinker(ThinkerControl* control, SEntity* entity)
    : CThinker(control), m_pEntity(entity), m_dwInterval(30) {
  const AttackShell* shell =
      entity != nullptr && entity->pType != nullptr ? entity->pType->AttackShell.get() : nullptr;
  // An interval the wheel cannot hold would never wake the thinker (or
  // divide by 0): 1 to 30 frames.
  if (shell != nullptr && shell->iAutoTargetCustomUpdateRate > 0)
    m_dwInterval = std::min<DWORD>(static_cast<DWORD>(shell->iAutoTargetCustomUpdateRate), kMaxSleepFrames);
  const DWORD slot = entity != nullptr ? entity->Id.wId : 0u;
  Sleep(slot % m_dwInterval);
}

TargetingControl::TargetingControl(CAAttack* attack) : ThinkerControl("TargetingControl", nullptr, attack) {
  CMeasure* parent = attack != nullptr ? attack->GetMeasureNode() : nullptr;
  m_pWorldMeasure = new CMeasure("TargetingWorld", parent, 0);
  m_pEntitiesMeasure = new CMeasure("TargetingEntities", parent, 0);
  CTargetingCacheSet::Get().Clear();
}

TargetingControl::~TargetingControl() {
  DeleteAll();
  CTargetingCacheSet::Get().Clear();
  delete m_pEntitiesMeasure;
  delete m_pWorldMeasure;
}

void TargetingControl::Think() {
  m_pWorldMeasure->Start();
  CTargetingCacheSet::Get().Expire(AttackPartFrame());
  m_pWorldMeasure->Stop(1);
  m_pEntitiesMeasure->Start();
  const DWORD count = static_cast<DWORD>(ActiveChain.GetCount());
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) static_cast<CTargetingThinker*>(item)->Think();
  m_pEntitiesMeasure->Stop(count);
}

// ---- The attack part.

CAttackPart::CAttackPart(SEntity* entity, CAAttack* control, const AttackShell* shell)
    : CAttributePart(entity, control, shell), m_AttackPath(entity) {
  m_fTargetingReach = AttackPartTargetingReach(entity);
  if (shell != nullptr) {
    m_ucWeaponCount = static_cast<BYTE>(shell->weapons.size());
    for (std::size_t i = 0; i < shell->weapons.size(); ++i)
      m_apWeapons.push_back(new CWeapon(entity, shell->weapons[i].pWeapon, static_cast<DWORD>(i)));
    m_ucFlags = shell->cFlags;
  }
  UpdatePrimaryWeapon();
  m_ucFireSetting = entity != nullptr && entity->Owner == kAttackNatureSlot ? 0 : 2;
  m_pTarget = new AttackTarget(this);
  m_pTargetingThinker = new CTargetingThinker(control->GetTargetingControl(), entity);
  m_ucActionState = eThinkMoving;
  SetIdle();
}

CAttackPart::~CAttackPart() {
  DeleteActionChain(&m_pTrapChain);
  delete m_pTargetingThinker;
  m_pTargetingThinker = nullptr;
  // The target first: clearing it must not reach the weapons.
  delete m_pTarget;
  m_pTarget = nullptr;
  m_pCurrentWeapon = nullptr;
  m_pReadiedWeapon = nullptr;
  m_pPrimaryWeapon = nullptr;
  for (CWeapon* weapon : m_apWeapons) delete weapon;
  m_apWeapons.clear();
}

CAAttack* CAttackPart::GetAttack() const { return static_cast<CAAttack*>(GetAttributeControl()); }

void CAttackPart::Start(const Complexid& target, CWeapon* weapon, BYTE type, DWORD flags, const DWORD* value,
                        CAttackPath* path) {
  m_dwAttackOrder = GetAttack()->NextOrderNumber();
  if (type != kAttackAutomatic) {
    m_AttackPath.Reset();
    if (m_pTargetingThinker != nullptr) m_pTargetingThinker->SetIdle();
  }
  AttackTarget* attackTarget = GetAttackTarget();
  attackTarget->ClearWeapon();
  attackTarget->SetTarget(&target, type, flags, value);
  attackTarget->weapon = weapon;
  // A route supplied with the order (the group's planned path, which its
  // command owns and may free while the attack goes on) is taken as the
  // part's own route; one made for another entity is not used.
  if (path != nullptr && path != &m_AttackPath && path->m_pEntity == m_pEntity) path->Clone(m_AttackPath);
  m_pCurrentWeapon = weapon;
  m_pReadiedWeapon = weapon;
  if (weapon != nullptr) weapon->ResetShot(&target, value != nullptr ? value[0] : 0u, value != nullptr ? value[1] : 0u);
  const bool inBuilding = IsGarrisoned() && GarrisonHost() != nullptr && GarrisonHost()->apData[ED_MOVE] == nullptr;
  SetActionState(inBuilding ? eThinkPrepareWeapon : eThinkMoving);
  SpringTrap(target.GetEntity());
}

void CAttackPart::SpringTrap(SEntity* target) {
  if (m_pTrapChain == nullptr) return;
  _TgActionChain* trap = m_pTrapChain;
  m_pTrapChain = nullptr;
  SActionChainResult result;
  RunActionChain(&result, m_pEntity, target != nullptr ? target : m_pEntity, kActionKindHit, trap, 1, 0, 0, 0, 0,
                 nullptr, nullptr);
  DeleteActionChain(&trap);
}

void CAttackPart::Stop() {
  AttackTarget* target = GetAttackTarget();
  if ((target->flags & kAttackEndsCommand) != 0 && g_pACommand != nullptr) g_pACommand->FinishAttackCommands(m_pEntity);
  if (m_pCurrentWeapon != nullptr && (m_pCurrentWeapon->m_dwFlags & kAttackWeaponUnstoppable) != 0) return;
  ReleaseWaiters(kAttackStopped);
  if (m_pCurrentWeapon != nullptr) {
    if (m_pCurrentWeapon->m_Bullets.Bullets.GetCount() != 0 && g_pGameServer != nullptr)
      g_pGameServer->PostEntityMessage(kAttackDropShotMessage, &m_pEntity->Id, static_cast<LONG>(target->value[0]),
                                       m_pCurrentWeapon);
    m_pCurrentWeapon->ClearShot();
  }
  target->ClearTarget();
  target->weapon = nullptr;
  if (m_pTargetingThinker != nullptr) m_pTargetingThinker->Activate();
  m_pCurrentWeapon = nullptr;
  if (g_pCARotate != nullptr) g_pCARotate->Stop(m_pEntity);
  m_ucActionState = eThinkMoving;
  SetIdle();
}

void CAttackPart::StopAndResetWeapons() {
  Stop();
  for (CWeapon* weapon : m_apWeapons) weapon->ClearShotState();
  if (m_pTargetingThinker != nullptr) m_pTargetingThinker->SetIdle();
}

bool CAttackPart::IsBusy() const {
  return m_pCurrentWeapon != nullptr && GetState() == ACTION && m_pCurrentWeapon->GetState() != 0;
}

DWORD CAttackPart::GetLatestWeaponFrame() const {
  DWORD latest = 0;
  for (const CWeapon* weapon : m_apWeapons) latest = std::max(latest, weapon->m_dwLastShotFrame);
  return latest;
}

bool CAttackPart::IsInCombat() const {
  if (IsBusy()) return true;
  const DWORD latest = GetLatestWeaponFrame();
  return latest != 0 && AttackPartFrame() < latest + kAttackCombatFrames;
}

bool CAttackPart::IsInRange() const {
  if (m_pCurrentWeapon == nullptr) return false;
  const AttackTarget* target = GetAttackTarget();
  const float t = target->TargetRange(m_pEntity);
  const float d = target->DistanceToTarget(m_pEntity);
  const float m = t < d ? t : d;
  const SEntity* aimed = target->GetTargetEntity();
  const float b = aimed != nullptr && g_pCAMove != nullptr && g_pCAMove->IsMoving(aimed) ? 1.0f : 0.0f;
  if (!(m <= m_pCurrentWeapon->GetRange() + b)) return false;
  const float minimum = m_pCurrentWeapon->GetMinimumRange();
  return minimum == 0.0f || minimum <= t;
}

void CAttackPart::SetWeaponsFireSetting(BYTE setting) {
  for (CWeapon* weapon : m_apWeapons) weapon->m_ucFireSetting = setting;
}

void CAttackPart::GrantLevels() {
  const AttackShell* shell = GetShell();
  if (shell == nullptr) return;
  while (m_iLevel >= 0 && m_iLevel < static_cast<LONG>(shell->levelUps.size())) {
    RunLevelUpAction(m_pEntity, shell->levelUps[static_cast<std::size_t>(m_iLevel)]);
    ++m_iLevel;
  }
}

void CAttackPart::FireWeaponNow(CWeapon* weapon) {
  if (weapon == nullptr) return;
  SEntity* aimed = weapon->m_TargetId.Resolve();
  Complexid target;
  target.AssignEntity(aimed != nullptr ? aimed : m_pEntity);
  weapon->ResetShot(&target, 0, 0);
  weapon->Fire();
}

void CAttackPart::OnWaitEnd(CThinker*, DWORD_PTR value) {
  if (value == 0) SetActionState(m_ucActionState);
}

bool CAttackPart::IsGarrisoned() const {
  return g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(m_pEntity, nullptr);
}

SEntity* CAttackPart::GarrisonHost() const { return g_pCAGarrison != nullptr ? g_pCAGarrison->GetHost(m_pEntity) : nullptr; }

void CAttackPart::ReleaseAreaLock() {
  if (g_pAArea != nullptr) g_pAArea->UnlockAttack(m_pEntity);
}

void CAttackPart::Step() {
  CAAttack* attack = GetAttack();
  attack->m_bAbort = false;
  if (!GetAttackTarget()->target.IsValid() && m_pEntity->wTypeIndex != kAttackKeepShotTypeId) Stop();
  if (m_ucActionState == eThinkMoving) ThinkMoving();
  if (m_ucActionState == eThinkRotating) ThinkRotating();
  if (m_ucActionState == eThinkPrepareWeapon) ThinkPrepareWeapon();
  if (m_ucActionState == eThinkShoting) {
    ThinkShoting();
    // The shot may have taken this part away: nothing of it is touched.
    if (attack->m_bAbort) {
      attack->m_bAbort = false;
      return;
    }
  }
  if (m_ucActionState == eThinkAttackOver) {
    ReleaseAreaLock();
    Stop();
  }
}

void CAttackPart::ThinkMoving() {
  SEntity* entity = m_pEntity;
  AttackTarget* target = GetAttackTarget();
  CWeapon* weapon = m_pCurrentWeapon;
  if (weapon == nullptr && GetState() == IDLE) return;
  if (IsInRange() && (weapon->IsMovingMelee() || CAAttack::UsesFarAttack(entity, target->target, weapon))) {
    m_fLastTargetRange = -1.0f;
    if (g_pCAMove != nullptr) g_pCAMove->Stop(entity);
    if (entity->apData[ED_MOVE] != nullptr && entity->ucLayer != 1 && g_pAArea != nullptr) {
      const SEntity* aimed = target->GetTargetEntity();
      if (entity->apData[ED_HARVEST] != nullptr && aimed != nullptr && aimed->apData[ED_ONGATHER] != nullptr) {
        g_pAArea->Lock(entity);
        if (AreaEntity* record = AArea::GetRecord(entity)) record->fLockedRadius = g_pAArea->GetRadius(entity) + 1.0f;
      } else {
        g_pAArea->LockForAttack(entity);
      }
    }
    m_ucActionState = eThinkRotating;
    m_dwActionFrame = AttackPartFrame();
    return;
  }
  if (IsGarrisoned()) {
    SEntity* host = GarrisonHost();
    if (host != nullptr && g_pCAMove != nullptr && g_pCAMove->IsMoving(host)) {
      Sleep(30);
      return;
    }
  }
  if (entity->apData[ED_MOVE] == nullptr || g_pCAMove == nullptr || g_pCAMove->IsAnchored(entity) ||
      g_pCAMove->GetSpeed(entity) == 0.0f || weapon == nullptr) {
    Stop();
    return;
  }
  const bool melee = weapon->IsMovingMelee();
  DWORD mode = (target->type == kAttackAutomatic || (!melee && (target->flags & kAttackLooseApproach) != 0)) ? 0 : 2;
  const float r = target->TargetRange(entity);
  if (r == m_fLastTargetRange) {
    m_fLastTargetRange = -1.0f;
    Stop();
    Sleep(30);
    return;
  }
  m_fLastTargetRange = r;
  float approach = weapon->GetRange();
  if (!melee) {
    mode |= 8;
    const SEntity* aimed = target->GetTargetEntity();
    if (aimed != nullptr && g_pCAMove->IsMoving(aimed) && approach > 1.0f) approach -= 1.0f;
  }
  CAttackPath* path = m_AttackPath.m_pEntity == entity ? &m_AttackPath : nullptr;
  if ((weapon->m_dwFlags & kAttackWeaponNearApproach) != 0) {
    if (r < 10.0f)
      mode |= 0x40;
    else
      approach = 9.0f;
  }
  if (IsGarrisoned()) approach -= 2.0f;
  if (!g_pCAMove->MoveTo(entity, target->target, 3, mode, path, weapon->GetMinimumRange(), approach)) {
    Sleep(10);
    return;
  }
  m_pReadiedWeapon = nullptr;
  if (path != nullptr) path->Reset();
  if (MovePart* mover = g_pCAMove->GetMovePart(entity)) WaitFor(mover);
}

void CAttackPart::ThinkRotating() {
  m_pReadiedWeapon = m_pCurrentWeapon;
  CWeapon* weapon = m_pCurrentWeapon;
  if (weapon == nullptr) {
    Stop();
    return;
  }
  SEntity* entity = m_pEntity;
  AttackTarget* target = GetAttackTarget();
  if (g_pCARotate != nullptr)
    g_pCARotate->RotateTo(entity, target->target,
                          (weapon->m_dwFlags & 0x200) != 0 ? kRotateStopWhenReached : 0u);
  const Vec3 from = m_ucFiringPosSet != 0 ? m_FiringPos : entity->fpCenterPos;
  const Vec3 to = target->target.GetWorldPos();
  const Vec2 v{to.x - from.x, to.y - from.y};
  const float angle = std::fabs(AttackPartWrap(Vec2Angle(&v) - entity->Dir));
  if (angle <= weapon->m_fTurnLimit) {
    MapPos aim;
    target->GetTargetMapPos(&aim);
    weapon->SetTargetPosition(aim);
    m_ucActionState = eThinkPrepareWeapon;
    m_dwActionFrame = AttackPartFrame();
    return;
  }
  if (entity->apData[ED_ROTATE] == nullptr && !weapon->CanAimAt(target->target)) Stop();
}

void CAttackPart::ThinkPrepareWeapon() {
  SEntity* entity = m_pEntity;
  AttackTarget* target = GetAttackTarget();
  CWeapon* weapon = m_pCurrentWeapon;
  SEntity* aimed = target->GetTargetEntity();
  if (weapon == nullptr || (aimed != nullptr && !IsEntityVisibleToPlayer(aimed, entity->Owner))) {
    Stop();
    return;
  }
  if (IsGarrisoned() && aimed != nullptr) {
    SEntity* host = GarrisonHost();
    if (host != nullptr && !(EntityOutlineDistance(host, aimed, true) < weapon->GetRange())) {
      Stop();
      return;
    }
  }
  const bool skipsTest = weapon->m_pShell != nullptr && (weapon->m_pShell->Targeting.cFlags & kWeaponSpell) != 0;
  if (!skipsTest && !weapon->CanInfluenceTgt(&target->target)) {
    Stop();
    return;
  }
  if (!weapon->IsReady()) return;
  weapon->StartCycle();
  if ((weapon->m_dwFlags & kAttackWeaponUnstoppable) != 0 && g_pACommand != nullptr) g_pACommand->LockCommands(entity);
  m_dwReadiedFrame = AttackPartFrame();
  m_ucActionState = eThinkShoting;
  m_dwActionFrame = AttackPartFrame();
}

void CAttackPart::ThinkShoting() {
  CWeapon* weapon = m_pCurrentWeapon;
  if (weapon == nullptr) {
    Stop();
    return;
  }
  CAAttack* attack = GetAttack();
  m_dwLastShootingFrame = AttackPartFrame();
  weapon->Think();
  if (attack->m_bAbort || weapon->GetState() != 0) return;
  if ((weapon->m_dwFlags & kAttackWeaponUnstoppable) != 0 && g_pACommand != nullptr)
    g_pACommand->UnlockCommands(m_pEntity);
  AttackTarget* target = GetAttackTarget();
  const SEntity* aimed = target->GetTargetEntity();
  if (aimed != nullptr && aimed->fHp == 0.0f) {
    ReleaseWaiters(kAttackTargetKilled);
    m_ucActionState = eThinkAttackOver;
    return;
  }
  if ((target->type != kAttackAutomatic && weapon->m_ucKind == 3) || weapon->m_ucFired == 0 ||
      !target->target.IsValid()) {
    m_ucActionState = eThinkAttackOver;
    return;
  }
  if (IsGarrisoned()) {
    m_ucActionState = eThinkPrepareWeapon;
    return;
  }
  if (target->type == kAttackAutomatic && m_pTargetingThinker != nullptr) m_pTargetingThinker->Activate();
  m_ucActionState = eThinkMoving;
}

// ---- The record.

// The stepping order of a block of attack parts. Writing: the places of
// the controller's and the targeting control's thinkers. Reading: the rank
// each part and targeting thinker read, applied once the block is read.
struct SAttackBlockOrder : SThinkerPlaces {
  std::unordered_map<const CXxxLinkItem*, DWORD> partRanks;
  std::unordered_map<const CXxxLinkItem*, DWORD> targetingRanks;
};

void CTargetingThinker::RestoreSavedTimes(DWORD inState, DWORD lastLook) {
  stateFrame = XxxGetGameServerFrame() - inState;
  m_dwLastTargetingFrame = lastLook;
}

void CAttackPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  if (!stream.IsWriting() && m_ucActionState > eThinkAttackOver) AttackPartCorrupt();
  stream.SerializeU32(m_dwLastShootingFrame);
  CheckSavedPastFrame(stream, m_dwLastShootingFrame);
  stream.SerializeU32(m_dwReadiedFrame);
  CheckSavedPastFrame(stream, m_dwReadiedFrame);
  DWORD kills = static_cast<DWORD>(m_iKillCount);
  stream.SerializeU32(kills);
  DWORD level = static_cast<DWORD>(m_iLevel);
  stream.SerializeU32(level);
  stream.SerializeFloat(m_fExperience);
  const AttackShell* shell = GetShell();
  const std::size_t entries = shell != nullptr ? shell->weapons.size() : 0;
  if (!stream.IsWriting()) {
    const LONG levels = shell != nullptr ? static_cast<LONG>(shell->levelUps.size()) : 0;
    const LONG loadedLevel = static_cast<LONG>(level);
    if (loadedLevel < 0 || loadedLevel > levels || !AttackPartIsFinite(m_fExperience) || m_fExperience < 0.0f)
      AttackPartCorrupt();
    m_iKillCount = static_cast<LONG>(kills);
    m_iLevel = loadedLevel;
  }
  // One record per weapon entry of the shell, whatever the list holds now
  // (a spell may have added or removed a weapon): the list's weapon at that
  // place, or a stand-in whose record is written empty and read away.
  for (std::size_t i = 0; i < entries; ++i) {
    if (i < m_apWeapons.size()) {
      m_apWeapons[i]->Serialize(stream);
    } else {
      CWeapon standIn(nullptr, shell->weapons[i].pWeapon, static_cast<DWORD>(i));
      standIn.Serialize(stream);
    }
  }
  BYTE count = m_ucWeaponCount;
  stream.SerializeU8(count);
  stream.SerializeU8(m_ucFireSetting);
  stream.SerializeU8(m_ucFlags);
  for (DWORD& word : m_adwSavedWords) stream.SerializeU32(word);
  stream.SerializeFloat(m_fTargetingReach);
  stream.SerializeU32(m_dwAttackOrder);
  // The targeting thinker: when it looks for a target next (a part of the
  // game that was saved looks on the frame it would have looked on).
  // The targeting thinker's record, then how long it has been in its state
  // (a wake-up within 10 frames of falling asleep is ignored) and its last
  // look. Read back, the thinker takes its state as of the frame it took it
  // in the saved game.
  // The record is taken only once the two words are read too.
  BYTE thinker[2] = {0, 0};
  DWORD inState = 0;
  DWORD lastLook = 0;
  if (stream.IsWriting()) {
    if (m_pTargetingThinker != nullptr) {
      SerializeThinkerRecord(stream, *m_pTargetingThinker);
      inState = m_pTargetingThinker->FramesInState();
      lastLook = m_pTargetingThinker->m_dwLastTargetingFrame;
    } else {
      stream.SerializePadding(sizeof thinker);
    }
  } else {
    stream.Read(thinker, sizeof thinker);
  }
  stream.SerializeU32(inState);
  stream.SerializeU32(lastLook);
  if (!stream.IsWriting() && m_pTargetingThinker != nullptr) {
    CWorldStream record(stream.GetMode(), thinker, sizeof thinker);
    SerializeThinkerRecord(record, *m_pTargetingThinker);
    m_pTargetingThinker->RestoreSavedTimes(inState, lastLook);
  }
  SerializeTail(stream);
  if (stream.IsWriting()) return;
  if (count != entries || !AttackPartIsFinite(m_fTargetingReach)) AttackPartCorrupt();
  m_ucWeaponCount = count;
  if (stream.GetMode() != 3) return;
  m_pCurrentWeapon = m_pLoadedCurrent;
  m_pReadiedWeapon = m_pLoadedReadied;
  if (CAAttack::GetStartLevelCount(m_pEntity->pType) == 0) {
    // The levels are given again from the experience, running the actions
    // of the levels reached.
    const float experience = m_fExperience;
    m_iLevel = 0;
    m_fExperience = 0.0f;
    ApplyExperienceStep(m_pEntity, experience);
  }
}

namespace {

// A weapon of the part by its shell's unique id (0: none). Read back, an
// id none of the entity's weapons has gives none.
CWeapon* AttackPartSaveWeapon(CWorldStream& stream, const SEntity* entity, const CWeapon* weapon) {
  DWORD id = weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0u;
  stream.SerializeU32(id);
  if (stream.IsWriting() || id == 0) return nullptr;
  return CAAttack::FindWeapon(entity, id);
}

}  // namespace

void CAttackPart::SerializeTail(CWorldStream& stream) {
  // The weapon in use and the weapon readied: they may differ from the
  // target's weapon (a stopped attack keeps its readied weapon, an approach
  // has none readied, a chosen weapon has no target yet).
  m_pLoadedCurrent = AttackPartSaveWeapon(stream, m_pEntity, m_pCurrentWeapon);
  m_pLoadedReadied = AttackPartSaveWeapon(stream, m_pEntity, m_pReadiedWeapon);
  // Who hit the entity last, where it stood, when, and the game time of
  // that hit: the automatic targeting falls back on that attacker, and a
  // death credits it with the kill.
  SerializeMapPos(stream, m_LastAttackerPos);
  m_LastAttackerId.Serialize(stream);
  stream.SerializeU32(m_dwLastAttackerFrame);
  CheckSavedPastFrame(stream, m_dwLastAttackerFrame);
  stream.SerializeU32(m_dwLastHitTime);
  // The range to the target when the approach last set out (-1: none): an
  // approach that finds its target no nearer than that gives up.
  float lastRange = m_fLastTargetRange;
  stream.SerializeFloat(lastRange);
  if (!stream.IsWriting()) {
    if (!AttackPartIsFinite(lastRange)) AttackPartCorrupt();
    m_fLastTargetRange = lastRange;
  }
  // The part's place in the controller's chains and the targeting thinker's
  // in the targeting control's: the order in which they step.
  CAAttack* attack = GetAttack();
  SAttackBlockOrder* order = attack->GetBlockOrder();
  SThinkerPlaces::SPlace part;
  SThinkerPlaces::SPlace targeting;
  if (stream.IsWriting()) {
    // A part saved on its own takes the places as a block would.
    SThinkerPlaces own;
    const SThinkerPlaces* places = order;
    if (places == nullptr) {
      own.TakeThinkers(*attack);
      if (attack->GetTargetingControl() != nullptr) own.TakeThinkers(*attack->GetTargetingControl());
      places = &own;
    }
    part = places->PlaceOf(this);
    targeting = places->PlaceOf(m_pTargetingThinker);
  }
  stream.SerializeU32(part.rank);
  stream.SerializeU32(targeting.rank);
  // The route the attack took from its order (a group's planned path) and
  // its progress along it: a loaded attack walks on along it instead of
  // searching again.
  m_AttackPath.Serialize(stream);
  // The entity held in the part's grip (remapped on loading).
  m_HeldEntity.Serialize(stream);
  // The trap the entity holds, until it springs.
  SerializeOwnedActionChain(stream, m_pTrapChain);
  if (stream.IsWriting() || order == nullptr) return;
  order->partRanks[this] = part.rank;
  if (m_pTargetingThinker != nullptr) order->targetingRanks[m_pTargetingThinker] = targeting.rank;
}

void CAAttack::SerializeBlock(CWorldStream& stream, bool allEntities) {
  SAttackBlockOrder order;
  if (stream.IsWriting()) {
    order.TakeThinkers(*this);
    if (m_pTargeting != nullptr) order.TakeThinkers(*m_pTargeting);
  }
  {
    const CBlockOrderScope<SAttackBlockOrder> scope(m_pBlockOrder, order);
    AttributeControl::SerializeBlock(stream, allEntities);
  }
  if (stream.IsWriting()) return;
  // Read whole: the parts and the targeting thinkers step in their saved
  // order (a load links them in the order of the entities).
  OrderControlByRanks(*this, order.partRanks);
  if (m_pTargeting != nullptr) OrderControlByRanks(*m_pTargeting, order.targetingRanks);
}

void CAttackPart::Dump(std::string& text) const {
  CXxxString state;
  if (m_pTargetingThinker != nullptr) m_pTargetingThinker->DumpState(state);
  text += "\n    Targeting: ";
  text.append(state.GetText(), static_cast<std::size_t>(state.GetLength()));
  text += "m_dwLastTargetingFrame: ";
  text += std::to_string(m_pTargetingThinker != nullptr ? m_pTargetingThinker->m_dwLastTargetingFrame : 0u);
  text += " \n";
  CAttributePart::Dump(text);
  if (GetState() == IDLE) return;
  text += "IsFighting(): ";
  AppendDumpByte(text, IsBusy() ? 1 : 0);
  text += "    Automatic: ";
  AppendDumpByte(text, GetAttackTarget()->type == kAttackAutomatic ? 1 : 0);
  text += "\n    CurrentWeapon: ";
  if (m_pCurrentWeapon != nullptr && m_pCurrentWeapon->m_pShell != nullptr) {
    text += m_pCurrentWeapon->m_pShell->szName.GetText();
    text += " Range: ";
    AppendDumpFloat(text, m_pCurrentWeapon->GetRange() * 0.5f);
  } else {
    text += " none";
  }
}
