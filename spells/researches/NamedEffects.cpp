/*
 * Carries out a group of named spell effects and upgrades, and registers a builder for the action
 * number of each. A builder turns the parsed parameters into an action chain; when the chain runs,
 * Execute finds its caster and target through the context. Where an effect tests the context's
 * mode, an estimate only fills in totals and a carrying-out run changes the world. The Execute
 * methods here return 0 in every case, so outcomes show in the world, in the context's totals or
 * in its result flags. Type records come from the owner's own table when there is one, which lets
 * upgrades differ between players. The registration function has to run before chains for these
 * numbers can be built.
 */
#include "spells/researches/NamedEffects.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "spells/context/SpellBuildHelpers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityVisibility.h"
#include "world/math/Vectors.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

constexpr DWORD kActing = 1;
// The creation kinds of the entities the effects make.
constexpr BYTE kCreateKindSpell = 4;
constexpr BYTE kCreateKindSummon = 7;
// The OnBuild flags a summoned helper sets on an unfinished site.
constexpr BYTE kSiteHelpFlags = 0x2 | 0x8;
// The flag of an entity that holds resource kind 3, and the amount one ray
// gives.
constexpr DWORD kResource3Flag = 8u << 3;
// The same kind number is the shift in the flag above, where 8 << 3 gives 0x40. The two have to
// change together, or the ray would look for one kind and pay out another.
constexpr int kVortexResource = 3;
constexpr float kVortexAmount = 2.0f;
constexpr int kVortexReach = 20;
// Fire rain: the full spread and the time it takes to grow to it.
constexpr float kFireRainSpread = 3.5f;
constexpr DWORD kFireRainGrowMs = 1000;
// The ogre's smash: the farthest target, and the kill of a smashed entity.
constexpr float kOgreReach = 1.6f;
constexpr BYTE kKillerSlotNone = 255;

// Tests one bit, so a mode with further bits set still acts as long as this one is among them.
bool EffectActs(const SActionContext* context) { return (context->dwMode & kActing) != 0; }

// The time is handed out unsigned, so that ages and deadlines are found by wrapping subtraction.
DWORD EffectGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// A number in [0, 1) from the synchronised stream (0 without its table).
float EffectRandom01() {
  // Each call takes one number from a stream that has to stay in step, so adding, dropping or
  // reordering calls changes what later users of the stream receive.
  CSyncRand& rand = CSyncRand::st_Global;
  if (!rand.HasTable()) return 0.0f;
  return static_cast<float>(rand.Next()) * rand.m_fRecScale;
}

SEntity* EffectMapEntity(const SEntity* entity) {
  const CWorldAttribute* world = entity != nullptr ? GetEntityWorld(entity) : nullptr;
  return world != nullptr ? world->GetMapEntity() : nullptr;
}

// The record with that unique id in the player's own table (the global
// table for a player without one, and for 255); null without one.
SEntityType* EffectPlayersType(BYTE player, DWORD uniqueId) {
  // The result points into the table itself, and the upgrades write through it. For a player
  // without a table of his own that is the global record, so the write reaches everyone who uses
  // the global table.
  const SPlayerRecord* record = player < kPlayerSlotCount ? &g_aPlayerRecords[player] : nullptr;
  const bool own = record != nullptr && record->pEntityTypes != nullptr;
  SEntityType* table = own ? record->pEntityTypes : g_pEntityTypes;
  const WORD count = own ? record->wEntityTypeCount : g_wEntityTypeCount;
  if (table == nullptr || uniqueId == 0) return nullptr;
  // Records run from 1 to count inclusive; slot 0 is not searched, and the id 0 was turned away
  // above as no type.
  for (WORD index = 1; index <= count; ++index)
    if (table[index].etiIndex.dwUniqueId == uniqueId) return &table[index];
  return nullptr;
}

// The arguments are in the opposite order to EffectPlayersType. BYTE and DWORD convert into each
// other silently, so a call with them swapped would still compile.
const SEntityType* EffectOwnerType(DWORD uniqueId, BYTE owner) { return EffectPlayersType(owner, uniqueId); }

// Adds instead of setting, so several effects that share one context sum up.
void EffectAddTotals(SActionContext* context) {
  context->fTotalA += 1.0f;
  context->fTotalB += 1.0f;
}

// Every entity of the player (the whole table) whose type has the id.
template <typename F>
void EffectForEachOfType(BYTE player, DWORD uniqueId, F&& f) {
  // The match is on the unique id and not on the record's address, because players with their own
  // tables have separate records for the same type.
  SEntitySlotIterator entities(nullptr);
  while (SEntity* entity = entities.Next())
    if (entity->Owner == player && entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == uniqueId)
      f(entity);
}

}  // namespace

// The cell a world coordinate lies in: 12.7 gives 12. The result has 16 bits, so the coordinate
// must fit a SHORT.
SHORT GridPosFromVector(float value) { return static_cast<SHORT>(XxxFloatToIntDown(value)); }

// The flat direction from a to b; height plays no part. Two entities on the same spot have no
// direction between them, and 0 is returned without asking for the angle of a zero vector.
float HeadingTo(const SEntity* a, const SEntity* b) {
  Vec2 v{b->fpPos.x - a->fpPos.x, b->fpPos.y - a->fpPos.y};
  if (v.x == 0.0f && v.y == 0.0f) return 0.0f;
  return Vec2Angle(&v);
}

// ---- creating entities

DWORD _TAE_Action_CreateEntity::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  // Counted before the mode and the target are looked at, so an estimate adds 1 to both totals
  // even when a run would find no target.
  EffectAddTotals(pContext);
  if (!EffectActs(pContext)) return 0;
  SEntity* target = GetContextTarget(pContext);
  DWORD typeIndex = 0;
  // The type index is not a field of this effect but comes from the context item that dwTypeItem
  // names. BuildCreate puts an element in front that fills it; without that item nothing is
  // created.
  if (target == nullptr || !ReadActionItem(pContext, dwTypeItem, &typeIndex, sizeof typeIndex)) return 0;
  const SEntityType* type = GetPlayerEntityType(static_cast<int>(typeIndex), target->Owner);
  if (type == nullptr || g_pEntityManager == nullptr) return 0;
  Vec3 position = target->fpCenterPos;
  // The position handed on is the corner of the new entity's base, so half its size is taken off
  // to centre it on the target. A centre of 10 and a width of 3 give 8.5, which lies in cell 8.
  if (type->OnWorldShell != nullptr) {
    position.x -= static_cast<float>(type->OnWorldShell->iWidth) * 0.5f;
    position.y -= static_cast<float>(type->OnWorldShell->iHeight) * 0.5f;
  }
  CellPos cell;
  cell.x = GridPosFromVector(position.x);
  cell.y = GridPosFromVector(position.y);
  g_pEntityManager->CreateEntity(kCreateKindSummon, EffectMapEntity(target), cell, static_cast<WORD>(typeIndex),
                                 target->Owner, &position, 1, nullptr, nullptr, 0.0f);
  return 0;
}

// Grows in a straight line with age: 250 ms gives 3.5 * 250 / 1000 = 0.875, and from 1000 ms on it
// stays at 3.5.
float _TAE_Action_EntityFireRain::Spread(DWORD age) {
  if (age >= kFireRainGrowMs) return kFireRainSpread;
  return kFireRainSpread * static_cast<float>(age) / static_cast<float>(kFireRainGrowMs);
}

DWORD _TAE_Action_EntityFireRain::Execute(SActionContext* pContext) {
  if (pContext == nullptr || !EffectActs(pContext)) return 0;
  SEntity* source = GetContextTarget(pContext);
  if (source == nullptr) return 0;
  const float spread = Spread(EffectGameTime() - source->BoreTime);
  Vec3 position = source->fpCenterPos;
  // Stretches a draw from [0, 1) to [-1, 1) and scales it, so the impacts fill a square around the
  // source. At full spread a draw of 0.25 shifts by -1.75. The x draw has to stay ahead of the y
  // draw to keep the synchronised order.
  position.x += (EffectRandom01() * 2.0f - 1.0f) * spread;
  position.y += (EffectRandom01() * 2.0f - 1.0f) * spread;
  position.z = source->fpPos.z;
  // The type is looked up for the source's owner, so the created entity follows that player's own
  // record.
  const SEntityType* type = EffectOwnerType(kFireRainTypeUniqueId, source->Owner);
  if (type == nullptr || g_pEntityManager == nullptr) return 0;
  CellPos cell;
  cell.x = GridPosFromVector(position.x);
  cell.y = GridPosFromVector(position.y);
  g_pEntityManager->CreateEntity(kCreateKindSpell, ResolveActionEntity(2), cell,
                                 static_cast<WORD>(type->etiIndex.index), source->Owner, &position, 1, nullptr,
                                 nullptr, 0.0f);
  return 0;
}

// ---- moving and trapping

namespace {
// The kind of a target that flies: its flight's aim is the destination.
constexpr DWORD kEffectFlightTargetKind = 4;

// The destination of a target of kind 1 (its map position) or of kind 4
// (the position its flight aims at, when it aims at one); other kinds name
// no position here.
bool EffectDestination(SActionContext* context, MapPos* out) {
  SEntity* target = GetContextTarget(context);
  if (target == nullptr) return false;
  if (context->dwKind == kActionKindHit) {
    *out = target->mpPos;
    return true;
  }
  if (context->dwKind != kEffectFlightTargetKind || g_pCASelfDestruct == nullptr) return false;
  const SelfDestructPart* flight = g_pCASelfDestruct->GetSelfDestructPart(target);
  // A map id of 0 means that the flight aims at no position. On every false return *out is left
  // unwritten, so callers may read it only after true.
  if (flight == nullptr || flight->TargetPos.eidMap.wId == 0) return false;
  *out = flight->TargetPos;
  return true;
}
}  // namespace

DWORD _TAE_Action_Teleport::Execute(SActionContext* pContext) {
  if (pContext == nullptr || !EffectActs(pContext)) return 0;
  SEntity* caster = GetContextCaster(pContext);
  MapPos destination;
  if (caster == nullptr || !EffectDestination(pContext, &destination)) return 0;
  // The caster must fit at the destination before he is moved. If he does not, he stays where he
  // is and the effect ends without a report.
  if (g_pPathFinder == nullptr || !g_pPathFinder->CanPlaceEntity(caster, destination, false)) return 0;
  CAOnWorld::TeleportEntity(caster, destination);
  return 0;
}

DWORD _TAE_ECall_SetMineTrap1::Execute(SActionContext* pContext) {
  if (pContext == nullptr || !EffectActs(pContext) || g_pCAOnTrigger == nullptr) return 0;
  SEntity* caster = GetContextCaster(pContext);
  if (caster == nullptr) return 0;
  // The trigger on the caster is what entitles him to lay a trap; without one the effect does
  // nothing.
  _EntityTriggerElement* trap = g_pCAOnTrigger->FindEntityTriggerByKind(caster, kMineTrapTriggerKind);
  if (trap == nullptr) return 0;
  // One trigger pays for one trap. It is spent before the destination and the type are looked up,
  // so it is gone even when no entity gets created.
  g_pCAOnTrigger->RemoveEntityTrigger(caster, trap);
  MapPos destination;
  const SEntityType* type = EffectOwnerType(kMineTrapTypeUniqueId, caster->Owner);
  if (!EffectDestination(pContext, &destination) || type == nullptr || g_pEntityManager == nullptr) return 0;
  SEntityCreateParams params;
  params.createKind = kCreateKindSpell;
  params.pos = destination;
  params.typeIndex = static_cast<DWORD>(type->etiIndex.index);
  params.owner = caster->Owner;
  g_pEntityManager->CreateEntityFromParams(params);
  return 0;
}

// ---- resources and building sites

DWORD _TAE_ManaWortexRay1::Execute(SActionContext* pContext) {
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr) return 0;
  // A target still under construction yields nothing. One without a build part counts as finished,
  // and so does one whose progress has reached 100.
  if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetOnBuildPart(target) != nullptr &&
      g_pCAOnBuild->GetProgress(target) < 100.0f)
    return 0;
  CWorldAttribute* world = GetEntityWorld(target);
  if (world == nullptr) return 0;
  // The world grid's cells are two world units wide.
  CellPos cell;
  CellPosFromVec3(&cell, target->fpPos);
  // Turns the world cell into a grid cell: 12 becomes 6. Without the halving the search would be
  // centred at twice the real distance from the origin.
  cell.Halve();
  CGridShape* shape = nullptr;
  if (target->pType != nullptr && target->pType->SquareBaseShell != nullptr)
    shape = target->pType->SquareBaseShell->GetFootprintShape(target->Dir);
  // A type without a footprint still needs a shape to search from, so shape 0 stands in. OgreQuery
  // does the same.
  if (shape == nullptr) shape = FindGridShape(0);
  CAreaQuery* query =
      CAreaQuery::Begin(world, cell.x, cell.y, shape, kVortexReach, nullptr, true, 1, "ManaWortexRay1", __LINE__);
  if (query == nullptr) return 0;
  // The first finished holder of the resource that the query returns ends the search, so one ray
  // pays at most once. The 2 units go to that holder's owner, who need not own the target; an
  // owner outside the player slots receives nothing, yet the search still stops.
  while (SEntity* entity = query->Next()) {
    const bool unfinished = g_pCAOnBuild != nullptr && g_pCAOnBuild->GetOnBuildPart(entity) != nullptr &&
                            g_pCAOnBuild->GetProgress(entity) < 100.0f;
    if (unfinished || (entity->dwFlags2 & kResource3Flag) == 0) continue;
    if (entity->Owner < kPlayerSlotCount)
      CPlayerResources::AddResource(g_aPlayerRecords[entity->Owner], kVortexResource, kVortexAmount, 2, nullptr);
    break;
  }
  // Reached both after the break and when the query runs out, so the query is closed on either
  // path.
  query->End();
  return 0;
}

DWORD _TAE_ECall_BuilderImpSummonAction::Execute(SActionContext* pContext) {
  SEntity* site = GetContextTarget(pContext);
  if (site == nullptr || g_pCAOnBuild == nullptr) return 0;
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  if (part == nullptr || part->Progress >= 100.0f) return 0;
  // Set in both modes, and set instead of added: a site that can be helped is worth exactly 1,
  // however often this runs on the same context.
  pContext->fTotalA = 1.0f;
  // Compares the whole mode with 1, unlike EffectActs, which tests a bit. The flags are merged in
  // by OR, so a second helper on the same site changes nothing.
  if (pContext->dwMode == 1) part->Flags |= kSiteHelpFlags;
  return 0;
}

// ---- the ogre's smash

namespace {

// Whether the entity carries a throw already: a trigger of the throw's kind,
// or one whose chain holds a throw (the throw's own trigger has no item
// type to give it a kind).
bool IsBeingThrown(const SEntity* entity) {
  if (g_pCAOnTrigger == nullptr) return false;
  if (g_pCAOnTrigger->FindEntityTriggerByKind(entity, kOgreBummTriggerKind) != nullptr) return true;
  const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(entity);
  if (part == nullptr) return false;
  for (int i = 0; i < part->GetCount(); ++i) {
    _EntityTriggerElement* trigger = part->GetAt(i);
    // The class is found by its name as text, so this string has to follow if _TAE_OgreBumm is
    // ever renamed.
    if (trigger != nullptr && trigger->m_pActionChain != nullptr &&
        trigger->m_pActionChain->FindByName("_TAE_OgreBumm") != nullptr)
      return true;
  }
  return false;
}

// Whether the entity may be smashed by the caster (the target decides
// whether only enemies count).
bool OgreMayHit(const SEntity* caster, const SEntity* target, SEntity* entity) {
  if (entity == caster || entity->DeadTime != 0) return false;
  if (g_pCADie != nullptr && g_pCADie->IsDead(entity)) return false;
  // When the target is an enemy, only enemies of the caster can be hit. When it is not, this line
  // excludes nobody, and friend and foe alike may be smashed.
  if (AreEntitiesEnemies(caster, target) && !AreEntitiesEnemies(caster, entity)) return false;
  if (IsGarrisonedEntity(entity)) return false;
  // Keeps an entity from getting a second throw while the first is still running.
  return !IsBeingThrown(entity);
}

// Searches one step around the caster's footprint. The result is null when the caster has no
// world; otherwise the caller has to close it with End().
CAreaQuery* OgreQuery(SEntity* caster) {
  CWorldAttribute* world = GetEntityWorld(caster);
  if (world == nullptr) return nullptr;
  CellPos cell;
  CellPosFromVec3(&cell, caster->fpPos);
  cell.Halve();
  CGridShape* shape = nullptr;
  if (caster->pType != nullptr && caster->pType->SquareBaseShell != nullptr)
    shape = caster->pType->SquareBaseShell->GetFootprintShape(caster->Dir);
  if (shape == nullptr) shape = FindGridShape(0);
  return CAreaQuery::Begin(world, cell.x, cell.y, shape, 1, nullptr, true, 1, "OgreBummHit", __LINE__);
}

}  // namespace

DWORD _TAE_OgreBummHit::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  SEntity* caster = GetContextCaster(pContext);
  SEntity* target = GetContextTarget(pContext);
  if (!EffectActs(pContext)) {
    // With bit 0 of the word clear, the estimate is a flat 1 that looks at neither target nor
    // surroundings.
    if ((pContext->dwWord & 1) == 0) {
      pContext->fTotalA = 1.0f;
      pContext->fTotalB = 1.0f;
      return 0;
    }
    // A target farther than 1.6 from outline to outline leaves the totals as they were.
    if (caster == nullptr || target == nullptr || EntityOutlineDistance(caster, target, false) > kOgreReach) return 0;
    CAreaQuery* query = OgreQuery(caster);
    if (query == nullptr) return 0;
    // The estimate centres the angle range on the direction to the target, while the run below
    // centres it on the way the caster faces.
    const float targetHeading = HeadingTo(caster, target);
    int count = 0;
    float sum = 0.0f;
    while (SEntity* entity = query->Next()) {
      if (!OgreMayHit(caster, target, entity)) continue;
      const float delta = AngleDelta(HeadingTo(caster, entity), targetHeading);
      // The range includes its lower end and excludes its upper one: with -45 and 45, -45 is in
      // and 45 is out. Written this way, an angle that is not a number is dropped as well.
      if (delta < fMinAngle || !(delta < fMaxAngle)) continue;
      ++count;
      sum += entity->fHp;
    }
    query->End();
    // A smash is worth something only from three entities on. Two give 0 for both totals; three
    // with 100, 50 and 30 hit points give 3 and 180.
    pContext->fTotalA = count >= 3 ? static_cast<float>(count) : 0.0f;
    pContext->fTotalB = count >= 3 ? sum : 0.0f;
    return 0;
  }
  if (caster == nullptr || target == nullptr) return 0;
  CAreaQuery* query = OgreQuery(caster);
  if (query == nullptr) return 0;
  // The entities are gathered first and dealt with after the query is closed, because killing them
  // or adding triggers could change what the query is walking over.
  std::vector<SEntity*> taken;
  while (SEntity* entity = query->Next()) {
    if (!OgreMayHit(caster, target, entity)) continue;
    // -u, where u is the heading of E less the caster's facing.
    const float minusU = AngleDelta(HeadingTo(caster, entity), caster->Dir);
    if (minusU < fMinAngle || !(minusU < fMaxAngle)) continue;
    taken.push_back(entity);
  }
  query->End();
  for (SEntity* entity : taken) {
    // The id is read from the owner's own record at this type index and not from pType, so what
    // that player's table says decides about resistance.
    const SEntityType* own =
        entity->pType != nullptr ? GetPlayerEntityType(static_cast<int>(entity->pType->etiIndex.index), entity->Owner)
                                 : nullptr;
    // An entity that is not resistant, or has no record, dies at once. A resistant one goes on
    // below and is thrown.
    if (own == nullptr || own->etiIndex.dwUniqueId != kOgreBummResistantUniqueId) {
      if (g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 2, caster, kKillerSlotNone);
      continue;
    }
    if (g_pCAOnTrigger == nullptr) continue;
    // The heading runs from the caster to the entity, so the throw leads away from him. He is
    // stored by id and not by pointer, because he may be gone before the impact.
    auto* bumm = XxxNewStruct<_TAE_OgreBumm>(0, HeadingTo(caster, entity), caster->Id);
    _TgActionChain* chain = spell_build::Wrap(bumm);
    chain->dwChainKind = 6;
    auto* trigger = new _EntityTriggerElement(nullptr, caster->Id);
    trigger->m_pActionChain = chain;
    g_pCAOnTrigger->AddEntityTrigger(entity, trigger, false);
  }
  return 0;
}

DWORD _TAE_OgreBumm::Execute(SActionContext* pContext) {
  if (pContext == nullptr || !EffectActs(pContext)) return 0;
  SEntity* entity = GetContextTarget(pContext);
  if (entity == nullptr) return 0;
  SEntity* thrower = attacker.Resolve();
  // The signed difference keeps the test right when the clock wraps. With an impact time of 1000,
  // the value at 1000 is 0 and the throw still waits; at 1001 it is -1 and the impact happens.
  if (static_cast<LONG>(dwImpactTime - EffectGameTime()) < 0) {
    bDone = 1;
    if (g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0, thrower, kKillerSlotNone);
    // fAngle - 180 wrapped into [-180, 180).
    entity->Dir = AngleDelta(180.0f, fAngle);
    const Vec3 direction = Vec3::FromAngle(fAngle);
    // One draw gives a strength from 0.8 to just under 1.3 and scales all parts of the push, so
    // the slope is the same for each throw. At 0.8 the push is 0.24 along the heading and 0.2
    // upwards.
    const float f = 0.8f + 0.49999994f * EffectRandom01();
    if (g_pCAPhysics != nullptr)
      g_pCAPhysics->Push(entity, {direction.x * f * 0.3f, direction.y * f * 0.3f, f * 0.25f});
    return 0;
  }
  // Before the impact, the loss or death of the thrower calls the throw off: the trigger ends and
  // the entity is not killed by it.
  if (thrower == nullptr || (g_pCADie != nullptr && g_pCADie->IsDead(thrower)))
    pContext->dwResultFlags |= kActionResultEndTrigger | kActionResultEndTriggerToo;
  return 0;
}

// ---- prayer

DWORD _TAE_Prayer::Execute(SActionContext* pContext) {
  SEntity* entity = GetContextTarget(pContext);
  if (entity == nullptr) return 0;
  // The effect alternates between two runs: the first adds the amount and the second takes it
  // back. bState is all that tells them apart, so it must start at 0.
  if (bState == 0) {
    bState = 1;
    if (fAmount != 0.0f) entity->SetHp(entity->fHp + fAmount);
    return 0;
  }
  bState = 0;
  // Taking the bonus back must not kill. With an amount of 25, an entity at 15 would fall to -10
  // and is left at 1 instead, while one at 100 goes to 75.
  if (entity->fHp - fAmount < 1.0f)
    entity->fHp = 1.0f;
  else if (fAmount != 0.0f)
    entity->SetHp(entity->fHp - fAmount);
  // The bonus has been returned, so the trigger has no more work and is told to end.
  pContext->dwResultFlags |= kActionResultEndTriggerToo;
  return 0;
}

// ---- the upgrades of the target's owner

DWORD _TAE_UpgradePeasantHouses::Execute(SActionContext* pContext) {
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr) return 0;
  const BYTE player = target->Owner;
  SPlayerRecord* record = player < kPlayerSlotCount ? &g_aPlayerRecords[player] : nullptr;
  // The houses' room is taken out of the player's record while the type still has its old value
  // and put back after the change. Three houses going from 5 to 9 take out 15 and bring back 27;
  // with the type changed first, both steps would use 9 and the gain would be lost.
  if (record != nullptr)
    EffectForEachOfType(player, kPeasantHouseUniqueId, [&](SEntity* e) { CPlayerResources::RemoveHeadroom(*record, e); });
  SEntityType* type = EffectPlayersType(player, kPeasantHouseUniqueId);
  if (type != nullptr && type->SquareBaseShell != nullptr)
    type->SquareBaseShell->HeadRoom[0] = static_cast<signed char>(type->SquareBaseShell->HeadRoom[0] + 4);
  if (record != nullptr)
    EffectForEachOfType(player, kPeasantHouseUniqueId, [&](SEntity* e) { CPlayerResources::AddHeadroom(*record, e); });
  return 0;
}

// Takes unique ids, not table indexes. The range covers 40 to 47 with both ends included, so 47
// passes and 48 does not; the remaining ids are scattered and listed one by one.
bool _TAE_Fortify::IsFortified(DWORD uniqueId) {
  static constexpr DWORD kIds[] = {14, 18, 37, 98, 10021, 103320012, 213420013, 272030062};
  if (uniqueId >= 40 && uniqueId <= 47) return true;
  for (DWORD id : kIds)
    if (id == uniqueId) return true;
  return false;
}

DWORD _TAE_Fortify::Execute(SActionContext* pContext) {
  SEntity* target = GetContextTarget(pContext);
  if (target == nullptr) return 0;
  const BYTE player = target->Owner;
  SEntitySlotIterator entities(nullptr);
  while (SEntity* entity = entities.Next()) {
    if (entity->Owner != player || entity->pType == nullptr || !IsFortified(entity->pType->etiIndex.dwUniqueId))
      continue;
    // The maximum is raised before the hit points, so the new value has room: 80 of 100 becomes 96
    // of 120, the same share as before. Each further run multiplies again, so two runs give a
    // factor of 1.44.
    entity->fMaxHp *= 1.2f;
    if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
    entity->SetHp(entity->fHp * 1.2f);
  }
  // The entities above already exist; the type records are raised as well, so that those created
  // later start out with the same values.
  const SPlayerRecord* record = player < kPlayerSlotCount ? &g_aPlayerRecords[player] : nullptr;
  const bool own = record != nullptr && record->pEntityTypes != nullptr;
  SEntityType* table = own ? record->pEntityTypes : g_pEntityTypes;
  const WORD count = own ? record->wEntityTypeCount : g_wEntityTypeCount;
  if (table == nullptr) return 0;
  // Goes through the table directly instead of calling EffectPlayersType, since many ids qualify
  // and one pass finds them all.
  for (WORD index = 1; index <= count; ++index) {
    SEntityType& type = table[index];
    if (!IsFortified(type.etiIndex.dwUniqueId)) continue;
    SEntityTypeHp& p = type.fP;
    p.MaxHp *= 1.2f;
    if (p.Hp > p.MaxHp) p.Hp = p.MaxHp;
    p.Hp *= 1.2f;
    // After the raise the hit points are held between 0 and the new maximum: 200 of 200 becomes
    // 240 of 240.
    if (p.Hp > p.MaxHp) p.Hp = p.MaxHp;
    if (p.Hp < 0.0f) p.Hp = 0.0f;
  }
  return 0;
}

// Applies the factor twice over: to the player's existing entities of the type, and to the type
// record for those still to come. Entities or types without a movement part are passed over.
void UpgradeTypeSpeed(BYTE player, DWORD uniqueId, float factor) {
  EffectForEachOfType(player, uniqueId, [&](SEntity* entity) {
    MovePart* part = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(entity) : nullptr;
    if (part == nullptr) return;
    part->MoveSpeed *= factor;
    // MoveSpeed2 is derived from MoveSpeed and has to be worked out again after each change, or
    // the two would disagree. A speed of 0 keeps the old value, which avoids a division by zero.
    if (part->MoveSpeed != 0.0f) part->MoveSpeed2 = kMoveStepScale / part->MoveSpeed;
  });
  SEntityType* type = EffectPlayersType(player, uniqueId);
  if (type == nullptr || type->MoveShell == nullptr) return;
  type->MoveShell->fPathUnitPerFrame *= factor;
  if (type->MoveShell->fPathUnitPerFrame != 0.0f)
    type->MoveShell->fMoveTime = kMoveStepScale / type->MoveShell->fPathUnitPerFrame;
}

DWORD _TAE_Sail::Execute(SActionContext* pContext) {
  // A factor of 0.8 on the speed raises the derived step value by 1 / 0.8 = 1.25.
  if (SEntity* target = GetContextTarget(pContext)) UpgradeTypeSpeed(target->Owner, kSailTypeUniqueId, 0.8f);
  return 0;
}

DWORD _TAE_RocLighterArmour::Execute(SActionContext* pContext) {
  // 0.8333333 is about 1 / 1.2, so the derived step value grows by a fifth.
  if (SEntity* target = GetContextTarget(pContext)) UpgradeTypeSpeed(target->Owner, kRocTypeUniqueId, 0.8333333f);
  return 0;
}

// ---- the rows

namespace {

using spell_build::FloatParam;
using spell_build::IntParam;
using spell_build::Wrap;

// Makes the effect and wraps it in a chain of its own, the form in which the builders hand their
// result back.
template <typename T, typename... Args>
_TgActionChain* EffectChain(Args... args) {
  return Wrap(XxxNewStruct<T>(0, args...));
}

// 10007 and 10046: a chain whose only child is the chain of the effect.
_TgActionChain* BuildFireRain(const SActionElementInfo&, CActionParamList&) {
  return Wrap(EffectChain<_TAE_Action_EntityFireRain>());
}
_TgActionChain* BuildTeleport(const SActionElementInfo&, CActionParamList&) {
  return Wrap(EffectChain<_TAE_Action_Teleport>());
}

// 10045: the type index stored in item 8, then the creation.
_TgActionChain* BuildCreate(const SActionElementInfo&, CActionParamList& params) {
  const DWORD index = spell_build::RefParam(params, 0).dwValue;
  _TgActionChain* inner = XxxNewStruct<_TgActionChain>(0);
  auto* value = XxxNewStruct<_VDWORD>(0, index);
  // Both elements have to name the same item, because the creation reads the index from where this
  // one stores it. It also has to come first, or the creation would find no item and do nothing.
  inner->AddElement(XxxNewStruct<_TAE_StItem_Static>(0, DWORD{8}, static_cast<_VirtualStruct*>(value), BYTE{1}));
  inner->AddElement(XxxNewStruct<_TAE_Action_CreateEntity>(0, DWORD{8}));
  return Wrap(inner);
}

_TgActionChain* BuildVortex(const SActionElementInfo&, CActionParamList&) { return EffectChain<_TAE_ManaWortexRay1>(); }

_TgActionChain* BuildImpSummon(const SActionElementInfo&, CActionParamList&) {
  _TgActionChain* chain = EffectChain<_TAE_ECall_BuilderImpSummonAction>();
  // The chain kind belongs to the chain and not to the effect inside it, so it is set after
  // wrapping.
  chain->dwChainKind = 1;
  return chain;
}

_TgActionChain* BuildOgreHit(const SActionElementInfo&, CActionParamList& params) {
  _TgActionChain* chain = EffectChain<_TAE_OgreBummHit>(FloatParam(params, 0), FloatParam(params, 1),
                                                static_cast<DWORD>(IntParam(params, 2)));
  chain->dwChainKind = 7;
  return chain;
}

_TgActionChain* BuildSetMineTrap(const SActionElementInfo&, CActionParamList&) {
  return EffectChain<_TAE_ECall_SetMineTrap1>();
}
_TgActionChain* BuildMineTrapAction(const SActionElementInfo&, CActionParamList&) {
  return EffectChain<_TAE_MineTrap1Action>();
}
_TgActionChain* BuildBless(const SActionElementInfo&, CActionParamList&) { return EffectChain<_TAE_Bless>(); }
_TgActionChain* BuildPrayer(const SActionElementInfo&, CActionParamList& params) {
  // The leading 0 is the starting state, which makes the first run the one that adds the hit
  // points.
  return EffectChain<_TAE_Prayer>(BYTE{0}, FloatParam(params, 0));
}
_TgActionChain* BuildPeasantHouses(const SActionElementInfo&, CActionParamList&) {
  return EffectChain<_TAE_UpgradePeasantHouses>();
}
_TgActionChain* BuildFortifyAll(const SActionElementInfo&, CActionParamList&) { return EffectChain<_TAE_Fortify>(); }
_TgActionChain* BuildSail(const SActionElementInfo&, CActionParamList&) { return EffectChain<_TAE_Sail>(); }
_TgActionChain* BuildRoc(const SActionElementInfo&, CActionParamList&) { return EffectChain<_TAE_RocLighterArmour>(); }

}  // namespace

// Ties each action number to its builder. The numbers are what action definitions refer to, so
// changing one here detaches the definitions that use it.
void XxxRegisterNamedEffectBuilders() {
  SetActionElementCreator(10007, &spell_build::KeepingDefinition<&BuildFireRain>);
  SetActionElementCreator(10011, &spell_build::KeepingDefinition<&BuildVortex>);
  SetActionElementCreator(10012, &spell_build::KeepingDefinition<&BuildImpSummon>);
  SetActionElementCreator(10030, &spell_build::KeepingDefinition<&BuildOgreHit>);
  SetActionElementCreator(10032, &spell_build::KeepingDefinition<&BuildSetMineTrap>);
  SetActionElementCreator(10033, &spell_build::KeepingDefinition<&BuildMineTrapAction>);
  SetActionElementCreator(10045, &spell_build::KeepingDefinition<&BuildCreate>);
  SetActionElementCreator(10046, &spell_build::KeepingDefinition<&BuildTeleport>);
  SetActionElementCreator(10055, &spell_build::KeepingDefinition<&BuildBless>);
  SetActionElementCreator(10080, &spell_build::KeepingDefinition<&BuildPrayer>);
  SetActionElementCreator(10084, &spell_build::KeepingDefinition<&BuildPeasantHouses>);
  SetActionElementCreator(10085, &spell_build::KeepingDefinition<&BuildFortifyAll>);
  SetActionElementCreator(10086, &spell_build::KeepingDefinition<&BuildSail>);
  SetActionElementCreator(10087, &spell_build::KeepingDefinition<&BuildRoc>);
}
