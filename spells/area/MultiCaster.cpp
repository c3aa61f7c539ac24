/*
 * Runs a spell that a group casts together, as a small state machine. StartCooperativeCast fills
 * one element per caster, and Apply then moves an element from gathering through closing in and
 * the circle to a paid start and repeated effects. The first id in m_Casters is the leader, and
 * ids are resolved again at each use, so a caster that is gone is passed over. When an element is
 * destroyed it releases its host and removes the triggers of the rest of the group, and the
 * leader's element first ends the shared effects. Serialize and Create carry the group through a
 * saved game.
 */
#include "spells/area/MultiCaster.h"

#include <cmath>

#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/errors/XxxLog.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "spells/toggles/EntityLocks.h"
#include "spells/items/SettleSpells.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/SpellTargetSearch.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// The name here has to stay the same string that GetClassName returns and that JoinCooperativeCast
// passes to FindByName.
const CVirtualClassCreator s_MultiCasterCreator("CSpellAction_MultiCaster", &CSpellAction_MultiCaster::Create);

constexpr float kCoopGatherAreaRadius = 0.5f;
constexpr DWORD kCoopCooperativeMoveType = 2;
constexpr DWORD kCoopCooperativeMoveFlags = 0x10;
constexpr float kCoopCloseInDistance = 10.0f;
constexpr float kCoopCentreSearchRange = 10.0f;
constexpr BYTE kCoopCentreSearchLevels = 2;
constexpr DWORD kCoopCooperativeCreateKind = 7;
constexpr int kCoopGateSearchSize = 8;
constexpr LONG kCoopFriendRelation = 0;
constexpr LONG kCoopEnemyRelation = 2;
constexpr BYTE kCoopNoKillerPlayer = 255;
constexpr LONG kCoopEffectForever = -1;
// The sizes of the saved pieces.
constexpr DWORD kCoopSavedIdBytes = 8;
constexpr DWORD kCoopSavedMapPosBytes = 26;
constexpr DWORD kCoopSavedOffsetBytes = 12;
// With 8 slots this is 2 * 8 + 26 + 8 * (12 + 26) + 4 = 350 bytes: the two gates, the centre, the
// offset and spot pairs and the caster count. It has to change together with Serialize and Create.
constexpr DWORD kCoopSavedHeadBytes = 2 * kCoopSavedIdBytes + kCoopSavedMapPosBytes +
                                  kMultiCasterSlots * (kCoopSavedOffsetBytes + kCoopSavedMapPosBytes) + 4;
// What follows the caster ids: host 8, caster count 4, three single bytes, five 4-byte values, 8
// reserved bytes and four costs, 59 bytes together.
constexpr DWORD kCoopSavedTailBytes = kCoopSavedIdBytes + 4 + 3 + 5 * 4 + 8 + 4 * 4;

// ---- the group

DWORD CoopGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// The environment that the maps of the place's chain play over game time;
// none for a place off every map or a chain without a ready one.
CMapEnvironment* CoopEnvironmentOf(const MapPos& place) {
  // Each link from the map to its environment may be absent, and callers take null as nothing to
  // play.
  CMap* map = place.GetMap();
  if (map == nullptr || map->m_pScenario == nullptr) return nullptr;
  CMapEnvironment* environment = map->m_pScenario->pEnvironment;
  return environment != nullptr && environment->IsReady() ? environment : nullptr;
}

// The caster's count of cooperative casts it takes part in (the Attack
// data's hold word: while it is above 0 the caster looks for no target of
// its own). Lowering never goes below 0 (a group loaded from a saved game
// lowers a count that the load did not raise).
void CoopChangeCastCount(SEntity* caster, bool raise) {
  CAttackPart* part = CAAttack::GetAttackPart(caster);
  if (part == nullptr) return;
  DWORD& count = part->m_adwWords[kAttackHoldWord];
  if (raise)
    ++count;
  else if (count > 0)
    --count;
}

bool CoopCasterIsDead(const SEntity* entity) { return g_pCADie != nullptr && g_pCADie->IsDead(entity); }

const SEntityType* CoopCooperativeType(DWORD uniqueId, const SEntity* owner) { return GetSettledItemType(uniqueId, owner); }

// An unknown id gives null, which EndAttachedVisualEffects accepts and answers by doing nothing.
const SVisualSet* CoopVisualOf(DWORD uniqueId) {
  const SEntityType* type = GetEntityTypeByUniqueId(uniqueId);
  return type != nullptr ? &type->vsDefault : nullptr;
}

void CoopSendTo(SEntity* entity, const Complexid& target) {
  if (g_pCAMove != nullptr)
    g_pCAMove->MoveTo(entity, target, kCoopCooperativeMoveType, kCoopCooperativeMoveFlags, nullptr, 0.0f, 0.0f);
}

Complexid CoopEntityTarget(const SEntity* entity) {
  Complexid target;
  target.AssignEntity(entity);
  return target;
}

Complexid CoopPlaceTarget(const MapPos& pos) { return Complexid(Complexid::KIND_MAPPOS, EntityId(), pos); }

// The mean of the living casters' centre positions; false without one.
bool CoopMeanCentre(const std::vector<EntityId>& casters, LONG count, Vec3* mean, SEntity** last) {
  Vec3 sum{0.0f, 0.0f, 0.0f};
  int found = 0;
  for (LONG i = 0; i < count && i < static_cast<LONG>(casters.size()); ++i) {
    SEntity* caster = casters[static_cast<std::size_t>(i)].Resolve();
    // Casters that no longer resolve count neither in the sum nor in the divisor: with x at 4 and
    // 8 and a third caster gone, the mean is 12 / 2 = 6. The last caster found is handed back too,
    // so that the caller can take a map from it.
    if (caster == nullptr) continue;
    sum.x += caster->fpCenterPos.x;
    sum.y += caster->fpCenterPos.y;
    sum.z += caster->fpCenterPos.z;
    *last = caster;
    ++found;
  }
  if (found == 0) return false;
  const float n = static_cast<float>(found);
  *mean = Vec3{sum.x / n, sum.y / n, sum.z / n};
  return true;
}

// The cooperative trigger of the entity, when it holds one.
_EntityTriggerElement* CoopCooperativeTrigger(const SEntity* entity) {
  if (entity == nullptr || g_pCAOnTrigger == nullptr) return nullptr;
  return g_pCAOnTrigger->FindEntityTrigger(entity, kCooperativeItemUniqueId);
}

void CoopRemoveCooperativeTrigger(SEntity* entity) {
  _EntityTriggerElement* trigger = CoopCooperativeTrigger(entity);
  // A trigger that already bears the end mark is left alone. The mark is set before the removal
  // call, so if the removal leads back here for the same entity, the second pass stops at this
  // test.
  if (trigger == nullptr || trigger->m_dwStamp2 == kCooperativeEndMark) return;
  trigger->m_dwStamp2 = kCooperativeEndMark;
  g_pCAOnTrigger->RemoveEntityTrigger(entity, trigger);
}

// A gate of the type near the caster: the first cell of grid shape 0 of
// size 8 round it where the type may stand, else the caster's own place.
SEntity* CoopMakeGate(const SEntityType* type, const SEntity* caster, BYTE owner) {
  if (type == nullptr || g_pEntityManager == nullptr) return nullptr;
  const MapPos start = GetEntityMapPos(caster);
  // The caster's own place stands unless a cell passes the test below, so a crowded surrounding or
  // a missing shape, grid or path finder still yields a position for the gate.
  MapPos place = start;
  CGridShape* shape = FindGridShape(0);
  CMapGrid* grid = GridOfPos(start);
  if (shape != nullptr && grid != nullptr && g_pPathFinder != nullptr) {
    CShapeIterator cells;
    cells.InitAtMapPos(start, kCoopGateSearchSize, shape);
    CellPos cell;
    while (cells.Next(&cell)) {
      if (g_pPathFinder->PlacementTest(grid, nullptr, cell, GetEntityTypeShape(type), type->cTerrainIndex != 0 ? 2 : 0, 0,
                                       0, owner, type)) {
        place.sp.x = cell.x;
        place.sp.y = cell.y;
        // The search changes only the cell, so the float position has to be brought into line with
        // it before the gate is created there.
        place.FloatFromCell();
        break;
      }
    }
  }
  SEntityCreateParams params;
  params.createKind = kCoopCooperativeCreateKind;
  params.pos = place;
  params.typeIndex = static_cast<DWORD>(type->etiIndex.index);
  params.owner = owner;
  return g_pEntityManager->CreateEntityFromParams(params);
}

// 10201: mode 0 and no costs; the cooperative code fills the rest.
_TgActionChain* CoopBuildMultiCaster(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<CSpellAction_MultiCaster>();
}

}  // namespace

CSpellAction_MultiCaster::~CSpellAction_MultiCaster() {
  // Images made by Create share the ids of live casters, so letting one run the steps below would
  // stop those casters and lower their cast counts.
  if (m_Image.value != 0) return;
  // EndStep reads the caster list, the centre effect and the gate ids, so it has to run before the
  // list is cleared.
  if (m_bLeaderFlag != 0) EndStep();
  if (SEntity* host = m_Host.Resolve()) {
    if (g_pCAMove != nullptr) g_pCAMove->Stop(host);
    // Matches the raise made in JoinCooperativeCast or SwitchOn. An element whose host was never
    // set, or no longer resolves, skips this whole block.
    CoopChangeCastCount(host, false);
    if (g_pCAMove != nullptr) g_pCAMove->SetAnchored(host, false);
    if (_EntityTriggerElement* visual = FindVisualEffectTrigger(m_VisualHandle)) visual->m_dwStamp1 = 1;
    // The host is normally in m_Casters as well. Marking its trigger here makes the loop below
    // pass over it, so the trigger that belongs to this element is not removed from inside the
    // element's own destructor.
    if (_EntityTriggerElement* own = CoopCooperativeTrigger(host)) own->m_dwStamp2 = kCooperativeEndMark;
  }
  // The end of one member's element ends the cast for the whole group, because the triggers of the
  // other casters go with it.
  for (const EntityId& id : m_Casters)
    if (SEntity* caster = id.Resolve()) CoopRemoveCooperativeTrigger(caster);
  m_Casters.clear();
}

void CSpellAction_MultiCaster::SwitchOn(SEntity* pEntity) {
  // Outside a load, JoinCooperativeCast does the raising. Raising here as well would count one
  // cast twice, while the destructor lowers the count just once.
  if (g_bLoadingGameState && pEntity != nullptr) CoopChangeCastCount(pEntity, true);
}

// The leader is entry 0 and no other caster moves up when it is gone. The result is then null,
// which Apply takes as the end of the group.
SEntity* CSpellAction_MultiCaster::Leader() const { return m_Casters.empty() ? nullptr : m_Casters[0].Resolve(); }

void CSpellAction_MultiCaster::Serialize(CXxxMemStream& stream) {
  // Only saving happens here; reading is the work of Create, which takes the fields in the same
  // order but does not read the class id. The context, the image mark, the centre effect and the
  // visual handle are not written.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  SaveImageEntityId(stream, m_GateA);
  SaveImageEntityId(stream, m_GateB);
  SaveImageMapPos(stream, m_Centre);
  for (int i = 0; i < kMultiCasterSlots; ++i) {
    XxxWriteFloat(stream, m_avOffsets[i].x);
    XxxWriteFloat(stream, m_avOffsets[i].y);
    XxxWriteFloat(stream, m_avOffsets[i].z);
    SaveImageMapPos(stream, m_aSpots[i]);
  }
  XxxWriteDword(stream, static_cast<DWORD>(m_Casters.size()));
  for (const EntityId& id : m_Casters) SaveImageEntityId(stream, id);
  SaveImageEntityId(stream, m_Host);
  XxxWriteDword(stream, static_cast<DWORD>(m_iCasterCount));
  stream.Write(&m_bLeaderFlag, 1);
  stream.Write(&m_bMode, 1);
  stream.Write(&m_bState, 1);
  XxxWriteDword(stream, static_cast<DWORD>(m_iShapeSize));
  XxxWriteFloat(stream, m_fRadius);
  XxxWriteDword(stream, static_cast<DWORD>(m_iEffectCount));
  XxxWriteFloat(stream, m_fStartMana);
  XxxWriteFloat(stream, m_fSustainMana);
  stream.Write(m_abReserved, sizeof(m_abReserved));
  for (float cost : m_afResourceCosts) XxxWriteFloat(stream, cost);
}

_VirtualStruct* CSpellAction_MultiCaster::Create(CXxxMemStream& stream) {
  // Checks the fixed part in one go before anything is allocated. The part whose length depends on
  // the caster count gets its own check once that count is known.
  stream.EnsureReadable(kCoopSavedHeadBytes);
  auto* group = XxxNewStruct<CSpellAction_MultiCaster>(0);
  // Set before the first read, so that the destructor stays passive even if loading fails halfway.
  // SImageMark does not pass its value on when copied, so an element copied from this image starts
  // with 0 and acts as a normal member.
  group->m_Image.value = 1;
  try {
    group->m_GateA = LoadImageEntityId(stream);
    group->m_GateB = LoadImageEntityId(stream);
    group->m_Centre = LoadImageMapPos(stream);
    for (int i = 0; i < kMultiCasterSlots; ++i) {
      group->m_avOffsets[i].x = XxxReadFloat(stream);
      group->m_avOffsets[i].y = XxxReadFloat(stream);
      group->m_avOffsets[i].z = XxxReadFloat(stream);
      group->m_aSpots[i] = LoadImageMapPos(stream);
    }
    const DWORD count = XxxReadDword(stream);
    // The count comes from the stream, so it is held to the limit before it is multiplied and used
    // to reserve memory. The throw lands in the catch block below, which deletes the group.
    if (count > kSavedEntityListLimit) throw CXxxException(0x80048811);
    // For 3 casters this asks for 3 * 8 + 59 = 83 bytes.
    stream.EnsureReadable(count * kCoopSavedIdBytes + kCoopSavedTailBytes);
    group->m_Casters.reserve(count);
    for (DWORD i = 0; i < count; ++i) group->m_Casters.push_back(LoadImageEntityId(stream));
    group->m_Host = LoadImageEntityId(stream);
    group->m_iCasterCount = static_cast<LONG>(XxxReadDword(stream));
    stream.Read(&group->m_bLeaderFlag, 1);
    stream.Read(&group->m_bMode, 1);
    stream.Read(&group->m_bState, 1);
    group->m_iShapeSize = static_cast<LONG>(XxxReadDword(stream));
    group->m_fRadius = XxxReadFloat(stream);
    group->m_iEffectCount = static_cast<LONG>(XxxReadDword(stream));
    group->m_fStartMana = XxxReadFloat(stream);
    group->m_fSustainMana = XxxReadFloat(stream);
    stream.Read(group->m_abReserved, sizeof(group->m_abReserved));
    for (float& cost : group->m_afResourceCosts) cost = XxxReadFloat(stream);
  } catch (...) {
    // A half-read group is no group: nothing of it acts when it goes.
    group->m_bLeaderFlag = 0;
    group->m_Host = EntityId();
    group->m_Casters.clear();
    group->Delete();
    throw;
  }
  return group;
}

void CSpellAction_MultiCaster::DropExtraCasters() {
  if (m_Casters.size() <= static_cast<std::size_t>(kMultiCasterSlots)) return;
  XxxLog("cooperative group of %u casters: the casters past %d leave it", static_cast<unsigned>(m_Casters.size()),
         kMultiCasterSlots);
  // Copies the surplus ids before the list is cut. In a group of 10, entries 0 to 7 stay and the
  // last two lose their triggers.
  std::vector<EntityId> extra(m_Casters.begin() + kMultiCasterSlots, m_Casters.end());
  m_Casters.resize(kMultiCasterSlots);
  for (const EntityId& id : extra) {
    SEntity* caster = id.Resolve();
    // The element's own host keeps its trigger here, since this runs inside Apply and removing
    // that trigger would pull away the element that is at work.
    if (caster == nullptr || caster->Id.SameEntity(m_Host)) continue;
    CoopRemoveCooperativeTrigger(caster);
  }
}

void CSpellAction_MultiCaster::Apply(SActionContext* pContext) {
  m_pContext = pContext;
  // When the context is not carrying the action out, only the estimate is counted. The group's
  // state, mana and orders stay untouched. A null context, by contrast, runs the step.
  if (pContext != nullptr && !IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // Has to come before the count is taken: it keeps m_iCasterCount at 8 or less, the size of the
  // offset and spot arrays.
  DropExtraCasters();
  SEntity* leader = Leader();
  m_iCasterCount = static_cast<LONG>(m_Casters.size());
  // Set afresh at each step, so values from a saved game have no effect here. ComputeOffsets
  // doubles the radius, which puts the casters 3.0 from the centre.
  m_fRadius = 1.5f;
  m_iShapeSize = 4;
  if (leader == nullptr || CoopCasterIsDead(leader)) {
    if (pContext != nullptr) pContext->dwResultFlags |= (kActionResultStop | kActionResultStopOther);
    return;
  }
  switch (m_bState) {
    case kMultiCasterGather:
      Gather(leader);
      // The walking orders are given once. Staying in the gather state would clear the casters'
      // commands and start their walk again at each step.
      m_bState = kMultiCasterCloseIn;
      return;
    case kMultiCasterCloseIn:
      if (AllClose(leader)) m_bState = kMultiCasterCircle;
      return;
    case kMultiCasterCircle:
      PlaceCircle(leader);
      // A group that is not ready stays in the circle state, so the next step checks the centre
      // and the casters again. The refusal message goes out at each such step on which the
      // summoning is not allowed, even if the casters are also still walking.
      if (!Ready(leader)) {
        if (!MorphAllowed(leader) && g_pGameServer != nullptr)
          g_pGameServer->PostMessage(kCooperativeMorphRefusedMessage, &leader->Id, nullptr, 0, 0, nullptr);
        return;
      }
      [[fallthrough]];
    case kMultiCasterStart:
      // Reached from the circle state in the same call once the group is ready, or directly by a
      // gates group, which JoinCooperativeCast puts in the start state and which therefore neither
      // gathers nor forms a circle.
      PayMana(m_fStartMana);
      StartStep(leader);
      m_bState = kMultiCasterSustain;
      return;
    case kMultiCasterSustain:
      // The payment is all or nothing: if one caster is short, nobody pays and the trigger is
      // asked to end. With a start cost of 50 and a sustain cost of 5, a caster holding 60 that
      // regains nothing pays for the start and two more steps, and the third fails because 0 - 5
      // is below 0.
      if (AllHaveMana(m_fSustainMana)) {
        PayMana(m_fSustainMana);
        EffectStep(leader);
      } else if (pContext != nullptr) {
        pContext->dwResultFlags |= (kActionResultEndTrigger | kActionResultEndTriggerToo);
      }
      return;
    default:
      return;
  }
}

void CSpellAction_MultiCaster::Gather(SEntity* leader) {
  for (const EntityId& id : m_Casters) {
    SEntity* caster = id.Resolve();
    if (caster == nullptr) continue;
    // Attacks and queued commands are cleared for the whole group before any move is ordered, so
    // the clearing cannot wipe out the walks given below.
    CAAttack::StopAttack(caster);
    if (g_pACommand != nullptr) g_pACommand->ClearCommands(caster);
    if (g_pAArea != nullptr) g_pAArea->SetRadius(caster, kCoopGatherAreaRadius);
  }
  SEntity* second = m_Casters.size() > 1 ? m_Casters[1].Resolve() : nullptr;
  // The leader walks towards the second caster while the others walk towards the leader, so the
  // group meets in between. A leader without a second caster gets no order.
  if (second != nullptr) CoopSendTo(leader, CoopEntityTarget(second));
  for (std::size_t i = 1; i < m_Casters.size(); ++i)
    if (SEntity* caster = m_Casters[i].Resolve()) CoopSendTo(caster, CoopEntityTarget(leader));
}

bool CSpellAction_MultiCaster::AllClose(SEntity* leader) const {
  for (std::size_t i = 1; i < m_Casters.size(); ++i) {
    const SEntity* caster = m_Casters[i].Resolve();
    // The limit itself is not close enough: 9.9 passes and 10.0 does not. Casters that no longer
    // resolve do not hold the group back.
    if (caster != nullptr && !(EntityOutlineDistanceHalf(leader, caster, true) < kCoopCloseInDistance)) return false;
  }
  return true;
}

bool CSpellAction_MultiCaster::IsFreeSpot(const MapPos& spot) const {
  CGridShape* shape = FindGridShape(0);
  if (shape == nullptr) return false;
  CMapGrid* grid = GridOfPos(spot);
  // The leader's movement class: the ground it can stand on.
  const SEntity* leader = Leader();
  const SMoveClass* moveClass = leader != nullptr ? GetMoveClass(EntityMoveClass(leader)) : nullptr;
  CShapeIterator cells;
  // Tests the cells of the shape round the spot one by one. The spot fails at the first cell that
  // the leader's movement class cannot pass or that has an entity from outside the group near it.
  cells.InitAtMapPos(spot, m_iShapeSize, shape);
  CellPos cell;
  while (cells.Next(&cell)) {
    MapPos at = spot;
    at.sp.x = cell.x;
    at.sp.y = cell.y;
    if (grid == nullptr || !IPathFinder::IsCellOnGrid(grid, at)) continue;
    if (moveClass != nullptr && !CellPassesClass(grid->GetCell(moveClass->ucLayer, cell.x, cell.y), moveClass))
      return false;
    at.FloatFromCell();
    CEntityRangeQuery query;
    query.StartAtPos(at, 0.5f);
    bool foreign = false;
    while (SEntity* entity = query.Next()) {
      bool member = false;
      // Members are ignored because they may already stand on the spot, and a centre that is in
      // use would otherwise stop being free as soon as the casters arrive.
      for (const EntityId& id : m_Casters) member = member || id.SameEntity(entity->Id);
      if (!member) {
        foreign = true;
        break;
      }
    }
    // Placed after the loop so that the query is also ended when the search breaks off at the
    // first outsider.
    query.End();
    if (foreign) return false;
  }
  return true;
}

void CSpellAction_MultiCaster::ComputeOffsets() {
  // Never more than the 8 entries of m_avOffsets, even if the count were higher.
  const LONG n = m_iCasterCount < kMultiCasterSlots ? m_iCasterCount : kMultiCasterSlots;
  if (n <= 0) return;
  const float step = 360.0f / static_cast<float>(n);
  float angle = 0.0f;
  for (LONG i = 0; i < n; ++i) {
    if (i > 0) {
      angle += step;
      // Keeps the angle above -180 and up to 180. Four casters get steps of 90: 0, 90, 180, and
      // then 270, which becomes -90. Exactly 180 stays as it is.
      if (angle > 180.0f) angle -= 360.0f;
      if (angle <= -180.0f) angle += 360.0f;
    }
    const Vec3 direction = Vec3::FromAngle(angle);
    const float length = 2.0f * m_fRadius;
    m_avOffsets[i] = Vec3{length * direction.x, length * direction.y, length * direction.z};
  }
}

void CSpellAction_MultiCaster::PlaceCircle(SEntity* leader) {
  // With the centre still free, the orders already given stand. Sending them again at each step
  // would restart the walks, and Ready waits until nobody moves.
  if (m_Centre.IsValid() && IsFreeSpot(m_Centre)) return;
  // Cleared before the search, so that finding nothing leaves the centre invalid. Ready then
  // refuses, and the next circle step searches again.
  m_Centre = MapPos();
  if (CPlasmaPos* search = CPlasmaPos::Init(__FILE__, __LINE__)) {
    try {
      const BYTE moveType = g_pCAMove != nullptr ? g_pCAMove->GetMoveType(leader) : 0;
      search->Start(kCoopCentreSearchLevels, GetEntityMapPos(leader), leader, nullptr, moveType, 0, 0, kCoopCentreSearchRange,
                    0, nullptr);
      MapPos pos;
      while (search->Next(&pos)) {
        if (IsFreeSpot(pos)) {
          m_Centre = pos;
          break;
        }
      }
    } catch (...) {
      // The search object has to be given back on this path as well, before the exception travels
      // on.
      CPlasmaPos::Release(search);
      throw;
    }
    CPlasmaPos::Release(search);
  }
  if (!m_Centre.IsValid()) return;
  // The spots are built from the float position, so it is set from the chosen cell before the
  // offsets are added.
  m_Centre.FloatFromCell();
  ComputeOffsets();
  // Indexes m_Casters by m_iCasterCount, so the two have to agree; Apply sets the count from the
  // list before it calls this. Casters that are gone keep their slot, which leaves a gap in the
  // circle.
  for (LONG i = 0; i < m_iCasterCount && i < kMultiCasterSlots; ++i) {
    MapPos& spot = m_aSpots[i];
    spot = m_Centre;
    spot.fp.x += m_avOffsets[i].x;
    spot.fp.y += m_avOffsets[i].y;
    spot.fp.z += m_avOffsets[i].z;
    // The offset moved only the float position, so the cell is worked out again before the spot
    // serves as a move target.
    spot.CellFromFloatFloor();
    SEntity* caster = m_Casters[static_cast<std::size_t>(i)].Resolve();
    if (caster == nullptr) continue;
    CoopSendTo(caster, CoopPlaceTarget(spot));
    // Each caster ends its walk facing the centre.
    const Complexid centre = CoopPlaceTarget(m_Centre);
    if (g_pCAMove != nullptr) g_pCAMove->SetStopDirection(caster, &centre, 0.0f);
  }
}

bool CSpellAction_MultiCaster::MorphAllowed(SEntity* leader) const {
  // Only the summoning mode depends on the morph check; the other modes pass at once.
  if (m_bMode != kMultiCasterSummon) return true;
  const SEntityType* summoned = CoopCooperativeType(kCooperativeSummonUniqueId, leader);
  return CAMorph::CanAffordMorph(leader->pType, summoned, leader->Owner, static_cast<int>(m_iCasterCount));
}

bool CSpellAction_MultiCaster::AllHaveMana(float cost) const {
  for (const EntityId& id : m_Casters) {
    const SEntity* caster = id.Resolve();
    // Spending the last of the mana is allowed: 50 held against a cost of 50 leaves 0, which is
    // not below 0.
    if (caster != nullptr && caster->fMana - cost < 0.0f) return false;
  }
  return true;
}

void CSpellAction_MultiCaster::PayMana(float cost) {
  // Makes no check of its own. For the sustain cost, Apply asks AllHaveMana first; for the
  // circle's start, Ready does.
  for (const EntityId& id : m_Casters)
    if (SEntity* caster = id.Resolve()) caster->SetMana(caster->fMana - cost);
}

bool CSpellAction_MultiCaster::Ready(SEntity* leader) const {
  if (!m_Centre.IsValid()) return false;
  for (const EntityId& id : m_Casters) {
    const SEntity* caster = id.Resolve();
    // All casters have to stand still before the start, because StartStep anchors them where they
    // are and takes the mean of their positions.
    if (caster != nullptr && g_pCAMove != nullptr && g_pCAMove->IsMoving(caster)) return false;
  }
  // Owners outside the player slots have no record in the array, so the resource check is skipped
  // for them. StartStep guards its spending with the same test.
  if (leader->Owner < kPlayerSlotCount &&
      !CPlayerResources::CanAfford(g_aPlayerRecords[leader->Owner], m_afResourceCosts, nullptr))
    return false;
  return AllHaveMana(m_fStartMana) && MorphAllowed(leader);
}

void CSpellAction_MultiCaster::StartStep(SEntity* leader) {
  for (LONG i = 0; i < m_iCasterCount && i < static_cast<LONG>(m_Casters.size()); ++i) {
    SEntity* caster = m_Casters[static_cast<std::size_t>(i)].Resolve();
    if (caster == nullptr) continue;
    if (g_pCAMove != nullptr) g_pCAMove->SetAnchored(caster, true);
    if (m_bMode == kMultiCasterSummon)
      CreateVisualEffectAt(caster, CoopVisualOf(kCooperativeSummonCasterVisual), kCoopEffectForever);
    else if (m_bMode == kMultiCasterFriends)
      m_VisualHandle = AttachVisualEffect(caster, CoopVisualOf(kCooperativeFriendCasterVisual), 0);
    else if (m_bMode == kMultiCasterEnemies)
      m_VisualHandle = AttachVisualEffect(caster, CoopVisualOf(kCooperativeEnemyCasterVisual), 0);
  }
  if (m_bMode == kMultiCasterFriends || m_bMode == kMultiCasterEnemies) {
    Vec3 mean;
    SEntity* last = nullptr;
    m_CentreEffect = EntityId();
    if (CoopMeanCentre(m_Casters, m_iCasterCount, &mean, &last)) {
      const DWORD visual =
          m_bMode == kMultiCasterFriends ? kCooperativeFriendCentreVisual : kCooperativeEnemyCentreVisual;
      // The mean carries no map, so the map of the last caster found is used. The id is kept for
      // EndStep, which kills this effect when the group ends.
      if (SEntity* effect = CreateVisualEffectEntity(GetEntityMapPos(last).eidMap, mean, CoopVisualOf(visual), 0))
        m_CentreEffect = effect->Id;
    }
  }
  if (m_bMode == kMultiCasterEnemies) {
    CMapEnvironment* environment = CoopEnvironmentOf(m_Centre.IsValid() ? m_Centre : GetEntityMapPos(leader));
    if (environment != nullptr) environment->PlayForward(CoopGameTime());
  }
  if (leader->Owner < kPlayerSlotCount) CPlayerResources::Spend(g_aPlayerRecords[leader->Owner], m_afResourceCosts, leader);
  // The first effect belongs to the start and is covered by the start mana; the sustain cost is
  // first taken at the next step.
  EffectStep(leader);
}

void CSpellAction_MultiCaster::EffectStep(SEntity* leader) {
  // Counted in all modes, and saved with the group. The gates mode relies on it to act once, so a
  // loaded group does not make a second pair.
  ++m_iEffectCount;
  switch (m_bMode) {
    case kMultiCasterSummon: {
      Vec3 mean;
      SEntity* last = nullptr;
      const SEntityType* type = CoopCooperativeType(kCooperativeSummonUniqueId, leader);
      if (type == nullptr || g_pEntityManager == nullptr || !CoopMeanCentre(m_Casters, m_iCasterCount, &mean, &last))
        return;
      SEntityCreateParams params;
      params.createKind = kCoopCooperativeCreateKind;
      params.pos = GetEntityMapPos(leader);
      params.pos.fp = mean;
      // The position starts as the leader's, which supplies the map. After the mean replaces the
      // float part, the cell has to be worked out from it again.
      params.pos.CellFromFloatFloor();
      params.typeIndex = static_cast<DWORD>(type->etiIndex.index);
      params.owner = leader->Owner;
      SEntity* summoned = g_pEntityManager->CreateEntityFromParams(params);
      if (summoned != nullptr) {
        // Its centre comes to stand on the casters' mean, on the ground.
        Vec3 at = mean;
        if (const OnWorldShell* shell = type->OnWorldShell.get()) {
          at.x -= shell->fpCenterOffsetX;
          at.y -= shell->fpCenterOffsetZ;
        }
        CAOnWorld::SetPosition(summoned, at, nullptr, true);
        if (g_pAArea != nullptr) {
          g_pAArea->ReleaseEntityData(summoned);
          g_pAArea->PlaceEntity(summoned, summoned->pType);
        }
        CreateVisualEffectAt(summoned, CoopVisualOf(kCooperativeSummonVisual), kCoopEffectForever);
      }
      // The casters die only after the mean has been taken from them and the creation has been
      // asked for. The leader is among them, so the next Apply finds it dead or gone and stops.
      for (const EntityId& id : m_Casters) {
        SEntity* caster = id.Resolve();
        if (caster == nullptr || g_pCADie == nullptr) continue;
        // The casters went into the summoned: none of them comes back.
        if (CDiePart* die = g_pCADie->GetDiePart(caster)) die->m_ucFollowUp = 1;
        g_pCADie->Kill(caster, 0, 0, nullptr, kCoopNoKillerPlayer);
      }
      return;
    }
    case kMultiCasterFriends:
    case kMultiCasterEnemies: {
      if (g_pCAOnTrigger == nullptr) return;
      const bool friends = m_bMode == kMultiCasterFriends;
      const SEntityType* item =
          CoopCooperativeType(friends ? kCooperativeFriendItemUniqueId : kCooperativeEnemyItemUniqueId, leader);
      if (item == nullptr) return;
      std::vector<SEntity*> chosen;
      SEntityIterator entities(nullptr);
      while (SEntity* entity = entities.Next()) {
        // Friends have to be of kind 1, while enemies may be of kind 1 or 2. Distance plays no
        // part in the choice.
        const bool kindFits = friends ? entity->Id.kind == 1 : (entity->Id.kind == 1 || entity->Id.kind == 2);
        const LONG wanted = friends ? kCoopFriendRelation : kCoopEnemyRelation;
        if (kindFits && SpellTargetRelation(leader->Owner, entity->Owner) == wanted) chosen.push_back(entity);
      }
      // The targets are collected first and given their triggers afterwards, so nothing is added
      // to an entity while the iterator is still walking. This runs again at each paid sustain
      // step.
      for (SEntity* entity : chosen) {
        bool added = false;
        g_pCAOnTrigger->AddItemTrigger(entity, item, leader->Id, &added, nullptr);
      }
      return;
    }
    case kMultiCasterGates: {
      // Needs two entries in the list, one for each end, and runs only on the first effect. Later
      // sustain steps pay but create nothing.
      if (m_iEffectCount != 1 || m_Casters.size() < 2) return;
      SEntity* caster = m_pContext != nullptr ? GetCaster(m_pContext) : nullptr;
      const BYTE owner = caster != nullptr ? caster->Owner : leader->Owner;
      const SEntityType* type = CoopCooperativeType(kCooperativeGateUniqueId, caster != nullptr ? caster : leader);
      SEntity* first = m_Casters[0].Resolve();
      SEntity* second = m_Casters[1].Resolve();
      SEntity* gateA = first != nullptr ? CoopMakeGate(type, first, owner) : nullptr;
      SEntity* gateB = second != nullptr ? CoopMakeGate(type, second, owner) : nullptr;
      m_GateA = gateA != nullptr ? gateA->Id : EntityId();
      m_GateB = gateB != nullptr ? gateB->Id : EntityId();
      // The link is made in both directions, and only when both gates exist.
      if (gateA != nullptr && gateB != nullptr && g_pCAOnGarrison != nullptr) {
        g_pCAOnGarrison->LinkPartner(gateA, gateB->Id, 0);
        g_pCAOnGarrison->LinkPartner(gateB, gateA->Id, 0);
      }
      return;
    }
    default:
      return;
  }
}

void CSpellAction_MultiCaster::EndStep() {
  // The count dates from the last Apply, so it is 0 for an element that never ran a step, and the
  // loop then does nothing.
  for (LONG i = 0; i < m_iCasterCount && i < static_cast<LONG>(m_Casters.size()); ++i) {
    SEntity* caster = m_Casters[static_cast<std::size_t>(i)].Resolve();
    if (caster == nullptr) continue;
    EndAttachedVisualEffects(caster, CoopVisualOf(kCooperativeFriendCasterVisual));
    EndAttachedVisualEffects(caster, CoopVisualOf(kCooperativeEnemyCasterVisual));
  }
  if (SEntity* effect = m_CentreEffect.Resolve())
    if (g_pCADie != nullptr) g_pCADie->Kill(effect, 0, 0, nullptr, kCoopNoKillerPlayer);
  if (m_bMode == kMultiCasterEnemies) {
    MapPos place = m_Centre;
    // Without a valid centre, the leader's place supplies the map whose environment is played
    // back.
    if (!place.IsValid())
      if (const SEntity* leader = Leader()) place = GetEntityMapPos(leader);
    if (CMapEnvironment* environment = CoopEnvironmentOf(place)) environment->PlayBack(CoopGameTime());
  }
  if (m_bMode != kMultiCasterGates || g_pCAOnTrigger == nullptr) return;
  // The gates outlast the group for a limited time: each one that still exists gets a timed
  // trigger of 6000 ms.
  for (const EntityId* id : {&m_GateA, &m_GateB})
    if (SEntity* gate = id->Resolve()) g_pCAOnTrigger->AddTimedItemTrigger(gate, kCooperativeGateLifeMs);
}

void EndAttachedVisualEffects(SEntity* entity, const SVisualSet* visual) {
  if (entity == nullptr || visual == nullptr || visual->GetFirst() == nullptr) return;
  const EntityTriggerPart* part = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerPart(entity) : nullptr;
  if (part == nullptr) return;
  for (int i = 0; i < part->GetCount(); ++i) {
    _EntityTriggerElement* trigger = part->GetAt(i);
    // Matching triggers are shortened rather than removed, so the list keeps its length while the
    // loop walks it by index.
    if (trigger != nullptr && trigger->m_pVisual != nullptr && trigger->m_pVisual->GetFirst() == visual->GetFirst())
      trigger->m_dwDuration = 1;
  }
}

bool JoinCooperativeCast(SEntity* caster, const std::vector<EntityId>& group, BYTE mode, float startMana,
                         float sustainMana, const float resourceCosts[4], bool leader) {
  if (g_pCAOnTrigger == nullptr || caster == nullptr) return false;
  _EntityTriggerElement* trigger = g_pCAOnTrigger->AddItemTriggerFor(caster, kCooperativeItemUniqueId, caster);
  if (trigger == nullptr || trigger->m_pActionChain == nullptr) return false;
  // The trigger's chain is searched by class name, and the cast confirms the type before the
  // group's data is written into the element.
  auto* element = dynamic_cast<CSpellAction_MultiCaster*>(trigger->m_pActionChain->FindByName("CSpellAction_MultiCaster"));
  if (element == nullptr) return false;
  element->m_Casters = group;
  // The destructor reaches the caster through this id when it lowers the cast count and releases
  // the anchor.
  element->m_Host = caster->Id;
  element->m_bMode = mode;
  element->m_fStartMana = startMana;
  element->m_fSustainMana = sustainMana;
  // A null cost array means that the cast costs no resources.
  for (int r = 0; r < 4; ++r) element->m_afResourceCosts[r] = resourceCosts != nullptr ? resourceCosts[r] : 0.0f;
  element->m_bLeaderFlag = leader ? 1 : 0;
  if (mode == kMultiCasterGates) element->m_bState = kMultiCasterStart;
  trigger->m_dwStamp1 = leader ? kCooperativeLeaderTiming : 0;
  // Raised last, once the element is found and filled, so the early returns above leave the
  // caster's count unchanged.
  CoopChangeCastCount(caster, true);
  return true;
}

int StartCooperativeCast(const std::vector<SEntity*>& casters, BYTE mode, float startMana, float sustainMana,
                         const float resourceCosts[4]) {
  if (g_pCAOnTrigger == nullptr || casters.empty()) return 0;
  // The id list is complete before the first caster joins, since each element receives its own
  // full copy of it.
  std::vector<EntityId> group;
  for (SEntity* caster : casters)
    if (caster != nullptr) group.push_back(caster->Id);
  int given = 0;
  for (std::size_t i = 0; i < casters.size(); ++i)
    if (JoinCooperativeCast(casters[i], group, mode, startMana, sustainMana, resourceCosts, i == 0)) ++given;
  return given;
}

void XxxRegisterMultiCasterBuilder() { SetActionElementCreator(10201, &CoopBuildMultiCaster); }
