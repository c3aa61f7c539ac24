/*
 * Carries an entity through a small state machine: fly, apply the effect chain, bounce or return,
 * die. Launch stores the target and picks the first state; Think then calls Step on the active
 * parts, and the end of a flight comes back through OnWaitEnd. Bounces and the way home call
 * Launch again with kSelfDestructGoesOn, so BounceCount and the Bounced list carry over from
 * flight to flight. ReserveDamage and ReleaseDamage must stay paired, since they add to and
 * subtract from a word kept on the target entity itself.
 */
#include "world/attributes/combat/SelfDestruct.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

CASelfDestruct* g_pCASelfDestruct = nullptr;
CMeasure* const* g_pSelfDestructMeasureGroup = nullptr;

namespace {

// The names stand in the order of the action state constants, because Think picks a measure by the
// part's state value: state 2 is timed as ThinkExplode. A new state needs its name at the same
// index.
constexpr const char* kSelfDestructMeasureNames[kSelfDestructStateCount] = {
    "ThinkWorldMove", "ThinkPathFindMove", "ThinkExplode", "ThinkBounce", "ThinkBounceHome"};

// The attack code's state value of the shooter at launch.
DWORD SelfDestructShooterValue(const SEntity* shooter) {
  return g_pCAAttack != nullptr && CAAttack::GetAttackPart(shooter) != nullptr ? g_pCAAttack->m_dwState : 0;
}

// The weapon the shooter has readied; none without Attack data.
CWeapon* SelfDestructReadiedWeapon(const SEntity* shooter) {
  const CAttackPart* part = CAAttack::GetAttackPart(shooter);
  return part != nullptr ? part->m_pReadiedWeapon : nullptr;
}

const WorldMoveShell* SelfDestructWorldMoveShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->WorldMoveShell.get() : nullptr;
}

// A null entity counts as dead. Otherwise either sign is enough, a DeadTime that is set or the
// word of the die controller.
bool SelfDestructIsDead(const SEntity* entity) {
  return entity == nullptr || entity->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDead(entity));
}

// The radius a homing flight may miss the target by: a part of its air
// radius when it flies, of its ground radius when it stands on the ground.
float SelfDestructTargetReach(const SEntity* target) {
  const SquareBaseShell* shell = target->pType != nullptr ? target->pType->SquareBaseShell.get() : nullptr;
  // Without a square base shell the flight gets no tolerance at all. With one, an air radius of 3
  // gives a flying target a reach of 0.99.
  if (shell == nullptr) return 0.0f;
  return kSelfDestructReachFactor * (target->ucLayer != 0 ? shell->fAirRadius : shell->fGroundRadius);
}

// The world cell of a coordinate (two units a cell), rounded down; a
// coordinate outside every map gives a cell outside too.
LONG SelfDestructFloorCell(float v) {
  const float half = v * 0.5f;
  // Written as a negated range test so that NaN, which fails both comparisons, is caught too. It
  // also keeps the cast below from overflowing.
  if (!(half > -1.0e6f && half < 1.0e6f)) return -0x7FFF;
  LONG cell = static_cast<LONG>(half);
  // The cast cuts toward zero, which is one cell too high for negative fractions: v = -3 gives
  // half -1.5 and cell -1, corrected here to -2. v = 5 gives 2.5 and stays at 2.
  if (static_cast<float>(cell) > half) --cell;
  return cell;
}

// The entities whose distance from the entity's centre is below the radius,
// each once, in the order of the world grid's cells (rows from the lowest,
// each from its lowest column) and of each cell's chain.
std::vector<SEntity*> SelfDestructEntitiesAround(const SEntity* self, float radius) {
  std::vector<SEntity*> found;
  CWorldAttribute* world = GetEntityWorld(self);
  // A radius of zero, below zero or NaN finds nothing, so a bounce entry with a cRange of 0 yields
  // no further target.
  if (world == nullptr || !(radius > 0.0f)) return found;
  const Vec3 centre = self->fpCenterPos;
  // World cells are two units wide; a footprint reaches a few cells past
  // the cell of its position.
  const LONG reach = static_cast<LONG>(radius * 0.5f) + 4;
  const LONG cx = SelfDestructFloorCell(centre.x);
  const LONG cy = SelfDestructFloorCell(centre.y);
  for (LONG y = cy - reach; y <= cy + reach; ++y) {
    for (LONG x = cx - reach; x <= cx + reach; ++x) {
      for (SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext) {
        SEntity* entity = node->pEntity;
        // An entity may turn up in the chains of several cells, hence the search for duplicates.
        // The vector keeps the order of discovery, which decides between equally near targets in
        // FindBounceTarget.
        if (entity == nullptr || std::find(found.begin(), found.end(), entity) != found.end()) continue;
        if (EntityDistanceToPoint(entity, centre.x, centre.y) < radius) found.push_back(entity);
      }
    }
  }
  return found;
}

}  // namespace

// ---- The target.

void SelfDestructTarget::Serialize(CWorldStream& stream) {
  CAttributeTarget::Serialize(stream);
  shooterId.Serialize(stream);
}

void SelfDestructTarget::Clear() {
  ClearTarget();
  ClearTarget();
}

// ---- The part.

SelfDestructPart::SelfDestructPart(SEntity* entity, AttributeControl* control, const SelfDestructShell* shell)
    : CAttributePart(entity, control, shell) {
  m_pTarget = new SelfDestructTarget(this);
  // The part needs its own copy, because ThinkBounce scales the chain's amounts in place. Working
  // on the shell's chain would change it for every other entity that uses the same shell.
  if (shell != nullptr && shell->pTgActionChain.pChain != nullptr)
    m_pChain = static_cast<_TgActionChain*>(shell->pTgActionChain.pChain->Clone());
  m_ucActionState = kSelfDestructWorldMove;
  SetIdle();
}

SelfDestructPart::~SelfDestructPart() {
  // An entity removed in mid-flight has not reached ThinkExplode, so the reserve must come off
  // here or it would stay on the target.
  ReleaseDamage();
  // The bullet goes back to the shooter's charged weapon.
  if (SEntity* shooter = GetShooter()) {
    // The charge comes back when the part is destroyed, not when the bullet hits. It goes to the
    // weapon that is primary at that moment, and only if its shell has a nonzero fNumMaxBullet; a
    // shooter that no longer resolves gets nothing.
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(shooter);
    if (weapon != nullptr && weapon->m_pShell != nullptr && weapon->m_pShell->fNumMaxBullet != 0.0f)
      weapon->m_fCharge += 1.0f;
  }
  ReleaseChain();
  Bounced.Clear();
}

void SelfDestructPart::ReleaseChain() { DeleteActionChain(&m_pChain); }

int SelfDestructPart::GetBounceEntryCount() const {
  const SelfDestructShell* shell = GetShell();
  return shell != nullptr ? static_cast<int>(shell->Bounces.bounces.size()) : 0;
}

SEntity* SelfDestructPart::GetShooter() const {
  const SelfDestructTarget* target = GetSelfDestructTarget();
  return target != nullptr ? target->shooterId.Resolve() : nullptr;
}

void SelfDestructPart::Launch(const Complexid& target, BYTE targetType, DWORD targetFlags, _TgActElement* chain,
                              SEntity* shooter, BYTE launchMask, const CWeapon* weapon) {
  SelfDestructTarget* own = GetSelfDestructTarget();
  own->SetTarget(&target, targetType, targetFlags, nullptr);
  own->shooterId = shooter != nullptr ? shooter->Id : EntityId();
  ShooterValue = SelfDestructShooterValue(shooter);
  LaunchMask = launchMask;
  // Flag 3 turns the order of things round: for target type 1 the chain is applied first, the
  // flight follows, and its end kills the entity without another explosion. It is read anew at
  // each launch.
  Flag3 = g_pCAWorldMove != nullptr && g_pCAWorldMove->HasShellFlag3(m_pEntity) ? 1 : 0;
  // Without a chain the part keeps the one it has, which is how a bounce carries its scaled chain
  // on. A chain passed in is cloned and stays the caller's. The old chain is freed before the copy
  // is made, so the argument must not be this part's own.
  if (chain != nullptr) {
    ReleaseChain();
    if (auto* asChain = dynamic_cast<_TgActionChain*>(chain)) {
      m_pChain = static_cast<_TgActionChain*>(asChain->Clone());
    } else {
      // A single element flies as a chain of its own.
      m_pChain = XxxNewStruct<_TgActionChain>(0);
      m_pChain->AddElement(static_cast<_TgActElement*>(chain->Clone()));
    }
  }
  // Type 0 explodes on the spot, type 1 flies (or explodes first with flag 3) and type 2 takes the
  // path state. Any other type keeps the default and flies.
  BYTE state = kSelfDestructWorldMove;
  if (targetType == 0) state = kSelfDestructExplode;
  if (targetType == 1) state = Flag3 != 0 ? kSelfDestructExplode : kSelfDestructWorldMove;
  if (targetType == 2) state = kSelfDestructPathMove;
  SetActionState(state);
  // Where the flight aims, on the own map of the world that holds the
  // target.
  MapPos aimed;
  TargetPos = MapPos();
  if (target.GetMapPos(&aimed)) {
    if (const CWorldAttribute* world = GetMapPosWorld(aimed)) TargetPos.eidMap = world->GetMapEntityId();
  }
  const WorldMoveShell* moveShell = SelfDestructWorldMoveShell(m_pEntity);
  Vec3 point{0.0f, 0.0f, 0.0f};
  // Reversed and homing flights aim at the target's own position, and so does a launch without a
  // weapon, such as a bounce. In the other cases the weapon supplies the point, with the target's
  // position as the fallback when it has none.
  const bool toTargetPos =
      weapon == nullptr ||
      (moveShell != nullptr && (moveShell->cFlags & (kWorldMoveReversed | kWorldMoveHoming)) != 0);
  if (toTargetPos || !weapon->GetAimPoint(target, &point)) point = target.GetWorldPos();
  TargetPos.fp = point;
  TargetPos.CellFromFloatFloor();
  // A fresh launch forgets the earlier hits, so the same entities may be hit again. The cursor is
  // reset along with the list because it points at one of the list's nodes.
  if ((targetFlags & kSelfDestructGoesOn) == 0) {
    BounceCount = 0;
    Bounced.Clear();
    HitCursor = nullptr;
  }
  ReserveDamage();
}

// Adds the expected damage to the target's reserve word and remembers both the holder and the
// amount. The amount is stored rather than worked out again later, since the chain may have
// changed by the time ReleaseDamage subtracts it.
void SelfDestructPart::ReserveDamage() {
  SEntity* target = m_pTarget->target.IsLiveEntity() ? m_pTarget->target.GetEntity() : nullptr;
  if (target == nullptr) return;
  // A reserve still held (a launch that interrupts a flight) goes first.
  ReleaseDamage();
  DamageHolder = target->Id;
  ReservedDamage = 0.0f;
  const SelfDestructShell* shell = GetShell();
  // Only kinds below the area effect get an estimate. An area effect still records the holder, but
  // with an amount of 0, as does a part without a chain.
  if (shell != nullptr && shell->cType < kSelfDestructAreaEffect && m_pChain != nullptr) {
    SActionChainResult estimate;
    RunActionChainMode2(&estimate, m_pEntity, target, kActionKindHit, m_pChain, 0);
    ReservedDamage = estimate.fB;
  }
  target->afMotion[kSelfDestructReserveWord] += ReservedDamage;
}

// Takes off exactly what was added: a word of 40 with 30 reserved goes back to 10. If the holder
// is gone there is nothing to correct. Amount and holder are then emptied, so a second call, for
// instance from the destructor after an explosion, changes nothing.
void SelfDestructPart::ReleaseDamage() {
  if (SEntity* holder = DamageHolder.Resolve()) holder->afMotion[kSelfDestructReserveWord] -= ReservedDamage;
  ReservedDamage = 0.0f;
  DamageHolder = EntityId();
}

// Puts the part back to state 0, idle and without a target. The chain is kept, so a later Launch
// that brings none still has it.
void SelfDestructPart::Stop() {
  m_pTarget->ClearTarget();
  m_ucActionState = kSelfDestructWorldMove;
  SetIdle();
}

// State 0 is set before the kill so that the tests still to come in Step match nothing. The entity
// is passed as its own killer.
void SelfDestructPart::KillSelf() {
  m_ucActionState = kSelfDestructWorldMove;
  SetIdle();
  if (g_pCADie != nullptr) g_pCADie->Kill(m_pEntity, kSelfDestructKillKind, 0, m_pEntity, kActionChainKillerPlayer);
}

// Also called directly by ThinkWorldMove when no flight can start, so a missing flight and a
// finished one lead to the same end. Other wake-up arguments are ignored.
void SelfDestructPart::OnWaitEnd(CThinker* /*awaited*/, DWORD_PTR argument) {
  if (argument != kWorldMoveFlightEnded) return;
  if (Flag3 != 0) {
    KillSelf();
    return;
  }
  SetActionState(kSelfDestructExplode);
}

// These are separate tests, not a chain of else branches, so one call can run through several
// states: a flight that cannot start explodes in the same frame and may go on into the bounce. The
// bounce's Launch sets a state whose test has already passed, so the new flight starts with the
// next Step.
void SelfDestructPart::Step() {
  if (m_ucActionState == kSelfDestructWorldMove) ThinkWorldMove();
  if (m_ucActionState == kSelfDestructExplode) ThinkExplode();
  if (m_ucActionState == kSelfDestructBounce) ThinkBounce();
  if (m_ucActionState == kSelfDestructBounceHome) ThinkBounceHome();
}

void SelfDestructPart::ThinkWorldMove() {
  // The action state stays at 0 during the whole flight. This test keeps a waiting part from
  // starting a second one.
  if (GetState() == WAITING) return;
  const SelfDestructTarget* own = GetSelfDestructTarget();
  const WorldMoveShell* moveShell = SelfDestructWorldMoveShell(m_pEntity);
  Complexid aim;
  float reach = 0.0f;
  const SEntity* aimed = own->target.GetEntity();
  // A homing flight is given the entity itself and may miss by the reach. Any other flight, or a
  // homing one whose target entity is gone, goes to the position stored at launch with a reach of
  // 0.
  if (moveShell != nullptr && (moveShell->cFlags & kWorldMoveHoming) != 0 && aimed != nullptr) {
    aim = own->target;
    reach = SelfDestructTargetReach(aimed);
  } else {
    aim.AssignMapPos(TargetPos);
  }
  WorldMovePart* flight = g_pCAWorldMove != nullptr ? g_pCAWorldMove->GetWorldMovePart(m_pEntity) : nullptr;
  if (flight == nullptr || !g_pCAWorldMove->StartFlight(m_pEntity, aim, own->type, own->flags, reach)) {
    // Nothing can fly the entity: it has arrived where it stands.
    OnWaitEnd(nullptr, kWorldMoveFlightEnded);
    return;
  }
  WaitFor(flight);
}

void SelfDestructPart::ThinkExplode() {
  const SelfDestructShell* shell = GetShell();
  SEntity* self = m_pEntity;
  if (g_pGameServer != nullptr) g_pGameServer->PostMessage(kSelfDestructExplodeMessage, &self->Id, nullptr, 0, 0, nullptr);
  SEntity* shooter = GetShooter();
  SEntity* target = m_pTarget->target.IsLiveEntity() ? m_pTarget->target.GetEntity() : nullptr;
  // Exploded is set only for the way home. A bullet arriving back at its shooter therefore skips
  // the hit and the bounces and goes straight to its end, unless flag 3 is set.
  if (Exploded == 0 || Flag3 != 0) {
    if (m_pChain != nullptr && shell != nullptr) {
      // An area effect needs no live target; it is run around the shooter if there is one, else
      // around the entity itself. A direct hit is dropped when the target is gone or has gone into
      // a garrison.
      if (shell->cType == kSelfDestructAreaEffect) {
        SEntity* centre = shooter != nullptr ? shooter : self;
        const BYTE relation = target != nullptr ? GetPlayerRelation(self->Owner, target->Owner) : 0;
        SActionChainResult result;
        RunActionChain(&result, self, centre, kActionKindHit, m_pChain, 4, shell->cThreatType, relation, 0, 0,
                       shooter, nullptr);
      } else if (target != nullptr && !IsGarrisonedEntity(target) && g_pCAAttack != nullptr) {
        // The hit is the shooter's while it lives, else the bullet's own; the
        // bullet is the source (its launch time stamps the hit), without push.
        g_pCAAttack->ApplyWeaponHit(shooter != nullptr ? shooter : self, self, target, m_pChain, nullptr,
                                    shell->cThreatType);
      }
    }
    // Only now, with the hit applied, may the reserve go. It must also happen before a bounce
    // launches, which makes a reserve on the next target.
    ReleaseDamage();
    // The hit may have ended the target.
    if (m_pTarget->target.IsLiveEntity()) Bounced.AddEntity(m_pTarget->target.GetEntity());
    // The hit may have killed the shooter as well, so the pointer taken above is no longer good
    // and the id is resolved again.
    shooter = GetShooter();
    if (BounceCount < GetBounceEntryCount() && shooter != nullptr) {
      // The target just hit is already in Bounced, so the search cannot choose it again. With two
      // bounce entries a bullet can hit three targets in all: the first one, then one for entry 0
      // and one for entry 1.
      if (SEntity* next = FindBounceTarget()) {
        NextTarget = next->Id;
        SetActionState(kSelfDestructBounce);
        return;
      }
    }
    // The way home comes only after the bounces have run out or found no target, and only while
    // the shooter still exists.
    if (Exploded == 0 && shell != nullptr && (shell->Bounces.cFlags & kSelfDestructReturnHome) != 0 &&
        shooter != nullptr) {
      SetActionState(kSelfDestructBounceHome);
      return;
    }
  }
  // With flag 3 the effect came first, so the entity now sets off instead of dying; OnWaitEnd
  // kills it when the flight ends.
  if (Flag3 != 0) {
    if (m_pTarget->type == 1) {
      SetActionState(kSelfDestructWorldMove);
    } else if (m_pTarget->type == 2) {
      SetActionState(kSelfDestructPathMove);
    }
    return;
  }
  KillSelf();
}

// Uses the entry that FindBounceTarget chose by, so BounceCount may only go up after the entry has
// been read. With the keep bit the scaling builds up: multipliers of 0.5 on two bounces turn 100
// into 50 and then 25. Without it the chain is freed and the next arrival applies no effect.
void SelfDestructPart::ThinkBounce() {
  const SelfDestructShell* shell = GetShell();
  const int entry = static_cast<int>(BounceCount);
  if (shell != nullptr && entry >= 0 && entry < GetBounceEntryCount() &&
      (shell->Bounces.bounces[static_cast<std::size_t>(entry)].cFlags & kSelfDestructKeepChain) != 0) {
    auto* element = dynamic_cast<_TAE_StandardHpModify*>(FindActionElement(m_pChain, kStandardHpModifyClass));
    if (element != nullptr) element->ScaleAmounts(shell->Bounces.bounces[static_cast<std::size_t>(entry)].fStandardDamageMul);
  } else {
    ReleaseChain();
  }
  ++BounceCount;
  Complexid next;
  next.AssignEntityId(NextTarget);
  Launch(next, m_pTarget->type, m_pTarget->flags | kSelfDestructGoesOn, nullptr, GetShooter(), LaunchMask, nullptr);
}

// The chain is freed before Launch, so the flight home reserves no damage on the shooter.
void SelfDestructPart::ThinkBounceHome() {
  ReleaseChain();
  Exploded = 1;
  SEntity* shooter = GetShooter();
  Complexid home;
  if (shooter != nullptr) home.AssignEntity(shooter);
  Launch(home, m_pTarget->type, m_pTarget->flags | kSelfDestructGoesOn, nullptr, shooter, LaunchMask, nullptr);
}

// Candidates must be alive, visible to the bullet's owner, not yet hit, outside a garrison and in
// the relation the entry asks for. The range is checked from the entity's centre, while the
// nearest is chosen by the distance between outlines.
SEntity* SelfDestructPart::FindBounceTarget() {
  const SelfDestructShell* shell = GetShell();
  const int entry = static_cast<int>(BounceCount);
  if (shell == nullptr || entry < 0 || entry >= GetBounceEntryCount()) return nullptr;
  const SBounce& bounce = shell->Bounces.bounces[static_cast<std::size_t>(entry)];
  SEntity* self = m_pEntity;
  SEntity* best = nullptr;
  float bestDistance = kSelfDestructNoBounceDistance;
  const float radius = static_cast<float>(bounce.cRange);
  for (SEntity* found : SelfDestructEntitiesAround(self, radius)) {
    if (found == self || SelfDestructIsDead(found) || found->Id.kind > 3) continue;
    if (Bounced.Contains(found) || IsGarrisonedEntity(found)) continue;
    if (!IsEntityVisibleToPlayer(found, self->Owner)) continue;
    if (found->apData[ED_SQUAREBASE] == nullptr) continue;
    // The layer plus one serves as a mask bit: layer 0 needs bit 1 and layer 1 needs bit 2, so a
    // LaunchMask of 3 admits both.
    if ((LaunchMask & static_cast<BYTE>(found->ucLayer + 1)) == 0) continue;
    if (GetPlayerRelation(found->Owner, self->Owner) != bounce.cToRelation) continue;
    const float distance = EntityOutlineDistance(self, found, true);
    // Strictly less, so of two equally near entities the first in grid order wins and the choice
    // does not vary.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = found;
    }
  }
  return best;
}

// The order of the calls is the save format, and reading and writing share it. A field moved or
// added here makes existing saves unreadable.
void SelfDestructPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeFloat(ReservedDamage);
  stream.SerializeU8(LaunchMask);
  DWORD count = static_cast<DWORD>(BounceCount);
  stream.SerializeU32(count);
  BounceCount = static_cast<LONG>(count);
  stream.SerializeU8(Exploded);
  SerializeMapPos(stream, TargetPos);
  stream.SerializePadding(2);
  stream.SerializeU32(ShooterValue);
  NextTarget.Serialize(stream);
  SerializeOwnedActionChain(stream, m_pChain);
  // Before reading, old entries are dropped so that they do not mix with the loaded ones. The
  // cursor goes first, as it points into the list.
  if (!stream.IsWriting()) {
    HitCursor = nullptr;
    Bounced.Clear();
  }
  Bounced.Serialize(stream);
  DamageHolder.Serialize(stream);
  stream.SerializeU8(Flag3);
  SerializeThinkerPlace(stream);
  // Runs when writing too, so a walk begun with BeginHits does not survive a save.
  HitCursor = nullptr;
  if (stream.IsWriting() || stream.GetMode() != 3) return;
  // A loaded flight under way: the part waits for it again.
  if (m_ucActionState == kSelfDestructWorldMove && GetState() == ACTION && g_pCAWorldMove != nullptr &&
      g_pCAWorldMove->IsFlying(m_pEntity))
    WaitFor(g_pCAWorldMove->GetWorldMovePart(m_pEntity));
}

// ---- The controller.

CASelfDestruct::CASelfDestruct(AttributeContainer* container) : AttributeControl("SelfDestruct", container) {
  for (int i = 0; i < kSelfDestructStateCount; ++i)
    m_apMeasures[i] = new CMeasure(kSelfDestructMeasureNames[i], measureNode, 0);
}

CASelfDestruct::~CASelfDestruct() {
  // Entities may outlive the controller, so their pointers to its parts are cleared. The
  // comparison leaves alone a slot that holds some other part.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_SELFDESTRUCT] == part)
      part->m_pEntity->apData[ED_SELFDESTRUCT] = nullptr;
  // Another controller may have become current in the meantime; its globals must then stay.
  if (g_pCASelfDestruct == this) {
    g_pCASelfDestruct = nullptr;
    g_pSelfDestructMeasureGroup = nullptr;
  }
  for (int i = kSelfDestructStateCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void CASelfDestruct::MakeCurrent() {
  g_pCASelfDestruct = this;
  g_pSelfDestructMeasureGroup = m_apMeasures;
}

void CASelfDestruct::Think() {
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) {
    auto* part = dynamic_cast<SelfDestructPart*>(static_cast<CThinker*>(item));
    if (part == nullptr) continue;
    // The state is read before Step, which may change it, so the whole step counts for the state
    // it began in. A step that explodes and bounces is measured as ThinkExplode.
    const BYTE state = part->m_ucActionState;
    CMeasure* measure = state < kSelfDestructStateCount ? m_apMeasures[state] : nullptr;
    if (measure != nullptr) measure->Start();
    part->Step();
    if (measure != nullptr) measure->Stop(1);
  }
}

void CASelfDestruct::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || type->SelfDestructShell == nullptr ||
      entity->apData[ED_SELFDESTRUCT] != nullptr)
    return;
  entity->apData[ED_SELFDESTRUCT] = new SelfDestructPart(entity, this, type->SelfDestructShell.get());
}

// The slot is emptied before the delete, so that lookups made while the part is being destroyed
// find nothing.
void CASelfDestruct::ReleaseEntityData(SEntity* entity) {
  SelfDestructPart* part = GetSelfDestructPart(entity);
  if (part == nullptr) return;
  entity->apData[ED_SELFDESTRUCT] = nullptr;
  delete part;
}

void* CASelfDestruct::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_SELFDESTRUCT] : nullptr;
}

CAttributePart* CASelfDestruct::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // A part that belongs to another controller is reported as none. Every call that goes through
  // GetSelfDestructPart relies on this.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

bool CASelfDestruct::Launch(SEntity* entity, const Complexid& target, BYTE targetType, DWORD targetFlags,
                            _TgActElement* chain, SEntity* shooter, BYTE launchMask) {
  SelfDestructPart* part = GetSelfDestructPart(entity);
  if (part == nullptr) return false;
  part->Launch(target, targetType, targetFlags, chain, shooter, launchMask, SelfDestructReadiedWeapon(shooter));
  return true;
}

void CASelfDestruct::Stop(SEntity* entity) {
  if (SelfDestructPart* part = GetSelfDestructPart(entity)) part->Stop();
}

SEntity* CASelfDestruct::GetShooter(const SEntity* entity) const {
  const SelfDestructPart* part = GetSelfDestructPart(entity);
  return part != nullptr ? part->GetShooter() : nullptr;
}

_TgActionChain* CASelfDestruct::GetActionChain(const SEntity* entity) const {
  const SelfDestructPart* part = GetSelfDestructPart(entity);
  return part != nullptr ? part->GetActionChain() : nullptr;
}

SelfDestructTarget* CASelfDestruct::GetPartObject(const SEntity* entity) const {
  const SelfDestructPart* part = GetSelfDestructPart(entity);
  return part != nullptr ? part->GetSelfDestructTarget() : nullptr;
}

void CASelfDestruct::BeginHits(const SEntity* entity) {
  if (SelfDestructPart* part = GetSelfDestructPart(entity)) part->HitCursor = part->Bounced.GetHead();
}

// The cursor moves on before the id is resolved, and ids that no longer resolve are passed over:
// with hits A (gone) and B, the first call gives B and the next null. There is one cursor per
// part, so two walks over the same entity disturb each other.
SEntity* CASelfDestruct::NextHit(const SEntity* entity) {
  SelfDestructPart* part = GetSelfDestructPart(entity);
  if (part == nullptr) return nullptr;
  while (CEntityListNode* node = part->HitCursor) {
    part->HitCursor = CEntityList::NextOf(node);
    if (SEntity* hit = node->m_Id.Resolve()) return hit;
  }
  return nullptr;
}

bool CASelfDestruct::HasShellEntries(const SEntity* entity) const {
  const SelfDestructPart* part = GetSelfDestructPart(entity);
  return part != nullptr && part->GetBounceEntryCount() > 0;
}

float CASelfDestruct::GetShellValue(const SEntity* entity) const {
  const SelfDestructPart* part = GetSelfDestructPart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->fRangeToExplode : 0.0f;
}
