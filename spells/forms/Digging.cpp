/*
 * Sends a caster underground to another place or level, and runs traps, rolling boulders and sight
 * on the levels above and below. For a dig, CSpellAction_WormDig picks a cell and hangs an item on
 * the caster whose chain holds a CSpellAction_WormDiging; that toggle locks the entity in
 * SwitchOn, takes it off the map in Apply and sets it down in SwitchOff. A trap's chain stays in
 * the holder's attack part until SetTrap replaces it. Each action is saved by Serialize and
 * rebuilt by its static Create, so the field order of the two has to agree.
 */
#include "spells/forms/Digging.h"
#include "spells/toggles/EntityLocks.h"

#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/context/SpellFailureRecord.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/math/Vectors.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// These objects tie a class name to its Create function during static initialisation. The name has
// to stay in step with saved data, since a saved action starts with its class id.
const CVirtualClassCreator s_WormDigCreator("CSpellAction_WormDig", &CSpellAction_WormDig::Create);
const CVirtualClassCreator s_WormDigingCreator("CSpellAction_WormDiging", &CSpellAction_WormDiging::Create);
const CVirtualClassCreator s_StartTrapCreator("CSpellAction_StartTrap", &CSpellAction_StartTrap::Create);
const CVirtualClassCreator s_BoulderRollCreator("CSpellAction_BoulderRoll", &CSpellAction_BoulderRoll::Create);
const CVirtualClassCreator s_VerticalSightCreator("CSpellAction_VerticalSight",
                                                  &CSpellAction_VerticalSight::Create);

// The placement mode of digs, the range of the search around a
// destination, and the shape it walks.
constexpr int kDigPlacementMode = 6;
constexpr int kDigSearchRange = 16;
constexpr int kDigSearchShape = 0;
// The bytes of a saved destination and of an entity id.
constexpr DWORD kDigMapPosBytes = 26;
constexpr DWORD kDigIdBytes = 8;
// A trap's world move: its mode and option.
constexpr BYTE kTrapMoveMode = 4;
constexpr DWORD kTrapAttackFlags = 0x40;
// A boulder's reach, how far ahead it looks, its damage type and the slot
// of its death.
constexpr float kBoulderReach = 1.0f;
constexpr float kBoulderLookAhead = 1.0f;
constexpr DWORD kBoulderDamageType = 999;
constexpr BYTE kBoulderNoKiller = 255;

// Returns null when the entity is null, when neither source gives a level record, or when the link
// names no existing entity. Callers take null to mean that there is no level in that direction.
SEntity* DigLevelLink(const SEntity* entity, bool upper) {
  if (entity == nullptr) return nullptr;
  // The level's record: that of the entity's world, else that of the map
  // entity its position names.
  CWorldAttribute* world = GetEntityWorld(entity);
  const SOnShelterData* layer = world != nullptr ? GetPlacementMapLayer(world) : nullptr;
  if (layer == nullptr) {
    const SEntity* map = entity->mpPos.eidMap.Resolve();
    layer = map != nullptr ? map->GetOnShelter() : nullptr;
  }
  if (layer == nullptr) return nullptr;
  return (upper ? layer->eidMapLink1 : layer->eidMapLink2).Resolve();
}

// The carrier of the running item: the current trigger's, else the
// context's caster.
SEntity* DigCarrier(const SActionContext* context) {
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_pCurrentTrigger != nullptr &&
      g_pCAOnTrigger->m_pCurrentTrigger->m_pOwner != nullptr)
    return g_pCAOnTrigger->m_pCurrentTrigger->m_pOwner;
  return GetCaster(context);
}

// The cell must lie on a grid before the path finder is asked. Without a path finder, being on the
// grid is enough. The test uses the entity's own type, shape, layer and owner, so the same cell
// can suit one entity and refuse another.
bool DigCanStandAt(const SEntity* entity, const MapPos& pos) {
  CMapGrid* grid = GridOfPos(pos);
  if (grid == nullptr || !IPathFinder::IsCellOnGrid(grid, pos)) return false;
  if (g_pPathFinder == nullptr) return true;
  const SEntityType* type = entity->pType;
  return g_pPathFinder->PlacementTest(grid, entity, pos.sp, GetEntityTypeShape(type), entity->ucLayer,
                                      kDigPlacementMode, 0, entity->Owner, type);
}

// The first cell of the search shape around the position where the entity
// can stand.
bool DigFindCell(const SEntity* entity, const MapPos& around, MapPos* out) {
  CShapeIterator it;
  // The range is 16 around the position, and the order of the shape's cells decides which free
  // cell wins. The map stays that of the given position; just the cell changes, and the float
  // position is then derived from it. The output is written on success alone.
  it.InitAtMapPos(around, kDigSearchRange, const_cast<CGridShape*>(FindGridShape(kDigSearchShape)));
  CellPos cell;
  while (it.Next(&cell)) {
    MapPos pos = around;
    pos.sp.x = cell.x;
    pos.sp.y = cell.y;
    pos.FloatFromCell();
    if (DigCanStandAt(entity, pos)) {
      *out = pos;
      return true;
    }
  }
  return false;
}

void DigPostImpossible(const SEntity* caster) {
  if (g_pGameServer != nullptr) g_pGameServer->PostMessage(kDigImpossibleMessage, &caster->Id, nullptr, 0, 0, nullptr);
}

// The simulation knows no animation lengths (they live with the loaded
// objects): a set counts as one without an animation.
DWORD DigShowLength(const SVisualSet&) { return 0; }

// Hangs the effect item on the entity and gives it the length as its duration. If no item could be
// added, nothing is shown and the caller goes on.
void DigShowThroughItem(SEntity* entity, DWORD length) {
  if (g_pCAOnTrigger == nullptr) return;
  if (_EntityTriggerElement* item = g_pCAOnTrigger->AddItemTriggerFor(entity, kDigEffectItemUid, entity))
    item->m_dwDuration = length;
}

void DigSetImmunity(SEntity* entity, bool on) {
  SOnDamageRecord* record = AOnDamage::GetRecord(entity);
  if (record == nullptr) return;
  // Switching on adds this vector to each valid index and switching off takes the same vector
  // away, so the two calls have to come in pairs: a second switch-on would need a second
  // switch-off.
  const Vec3 immunity{0.0f, 0.0f, kDigImmunity};
  for (int i = 0; AOnDamage::IsValidIndex(i); ++i) {
    if (on)
      AOnDamage::AddOffset(record, i, immunity);
    else
      AOnDamage::RemoveOffset(record, i, immunity);
  }
}

void DigSaveBytes(CXxxMemStream& stream, const CWorldStream& world) {
  const std::vector<BYTE>& bytes = world.GetBuffer();
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The list writes itself to a CWorldStream, so its bytes are gathered there first and then copied
// into the save. DigLoadList relies on the layout: a 4-byte count, then 8 bytes for each id.
void DigSaveList(CXxxMemStream& stream, CEntityList& list) {
  CWorldStream world(1);
  list.Serialize(world);
  DigSaveBytes(stream, world);
}

// A saved entity list appended to the list: the count is checked against
// what the record still holds before anything is read.
void DigLoadList(CXxxMemStream& stream, CEntityList& list) {
  stream.EnsureReadable(4);
  const DWORD count = XxxReadDword(stream);
  // Dividing the remaining bytes, rather than multiplying the count, keeps a huge count from
  // overflowing the test. With 20 bytes left, 20 / 8 = 2 ids fit, so a count of 3 throws. This
  // also bounds the buffer allocated next.
  if (count > kSavedEntityListLimit || stream.GetRemaining() / kDigIdBytes < count) throw CXxxException(XXX_E_STREAMREAD);
  std::vector<BYTE> bytes(4 + static_cast<std::size_t>(count) * kDigIdBytes);
  // The count was already taken from the stream, so it is put back in front of the ids, low byte
  // first, for the list to read. A count of 258 becomes the bytes 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(count >> (8 * i));
  if (count != 0) stream.Read(bytes.data() + 4, count * kDigIdBytes);
  CWorldStream world(0, bytes.data(), bytes.size());
  list.Serialize(world);
}


void DigLoadSets(CXxxMemStream& stream, SVisualSet (&sets)[kDigVisualCount]) {
  for (SVisualSet& set : sets) {
    // What the set held before is released first, then the saved one is read in its place. A
    // failed read leaves through an exception, which the Create functions catch to delete their
    // half-loaded object.
    set.Release();
    set.Serialize(stream);
  }
}

void DigKill(SEntity* entity) {
  if (g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0, nullptr, kBoulderNoKiller);
}

// A missing or empty text leaves the set as it was, so an action may name some of its visuals and
// omit the others.
void DigSetText(SVisualSet& set, const SActionTextParam* text) {
  IShellTables* tables = GetVisualSetTables();
  if (text == nullptr || tables == nullptr || text->strFirst.GetText() == nullptr || text->strFirst.GetText()[0] == 0)
    return;
  set.SetSingle(*tables, text->strFirst.GetText(), text->iNumber, text->strSecond.GetText());
}

// ---- Builders

// 10209: time per cell, level change time, base time, then the four visual
// texts.
_TgActionChain* BuildWormDig(const SActionElementInfo&, CActionParamList& params) {
  auto* dig = XxxNewStruct<CSpellAction_WormDig>(0, spell_build::IntParam(params, 0), spell_build::IntParam(params, 1),
                                                 spell_build::IntParam(params, 2));
  // Visual texts start at parameter 3. With five parameters, 3 and 4 fill sets 0 and 1 and the
  // remaining sets keep their initial state. A parameter of another kind is passed over without
  // shifting those after it.
  for (int i = 0; i < kDigVisualCount; ++i)
    if (params.GetCount() > 3 + i && params[3 + i].cKind == kActionParamText)
      DigSetText(dig->m_avs[i], &params[3 + i].text);
  return spell_build::Wrap(dig);
}

// 10226: damage per hit, damage limit.
_TgActionChain* BuildBoulderRoll(const SActionElementInfo&, CActionParamList& params) {
  // The limit comes second in the action's parameters but first in the constructor, hence the
  // swapped indexes.
  return spell_build::ChainOf<CSpellAction_BoulderRoll>(spell_build::FloatParam(params, 1),
                                                        spell_build::FloatParam(params, 0));
}

// 10227: the upper and the lower sight type.
_TgActionChain* BuildVerticalSight(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpellAction_VerticalSight>(spell_build::RefParam(params, 0),
                                                          spell_build::RefParam(params, 1));
}

}  // namespace

SEntity* GetUpperLevel(const SEntity* entity) { return DigLevelLink(entity, true); }
SEntity* GetLowerLevel(const SEntity* entity) { return DigLevelLink(entity, false); }

// ---- CSpellAction_WormDig

CSpellAction_WormDig::CSpellAction_WormDig(const CSpellAction_WormDig& other)
    : CSpellAction(other),
      m_iTimePerCell(other.m_iTimePerCell),
      m_iLevelChangeTime(other.m_iLevelChangeTime),
      m_iBaseTime(other.m_iBaseTime) {
  for (int i = 0; i < kDigVisualCount; ++i) m_avs[i] = other.m_avs[i];
}

void CSpellAction_WormDig::Serialize(CXxxMemStream& stream) {
  // Handles saving alone; loading goes through Create. The class id is written first and Create
  // begins at the field after it, so the id has been consumed by then.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteDword(stream, static_cast<DWORD>(m_iTimePerCell));
  XxxWriteDword(stream, static_cast<DWORD>(m_iLevelChangeTime));
  XxxWriteDword(stream, static_cast<DWORD>(m_iBaseTime));
  for (SVisualSet& set : m_avs) set.Serialize(stream);
}

_VirtualStruct* CSpellAction_WormDig::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(12);
  const LONG perCell = static_cast<LONG>(XxxReadDword(stream));
  const LONG levelChange = static_cast<LONG>(XxxReadDword(stream));
  const LONG base = static_cast<LONG>(XxxReadDword(stream));
  auto* dig = XxxNewStruct<CSpellAction_WormDig>(0, perCell, levelChange, base);
  // Reading a visual set can throw. Nobody else holds the new action at that point, so it is
  // deleted here before the exception goes on.
  try {
    DigLoadSets(stream, dig->m_avs);
  } catch (...) {
    dig->Delete();
    throw;
  }
  return dig;
}

SVisualSet* CSpellAction_WormDig::GetVisualSetParam(int index) {
  // Hands out a pointer to the member itself, so it is valid just as long as this action. Indexes
  // outside the dig's own sets go to the base class.
  return index >= 0 && index < kDigVisualCount ? &m_avs[index] : CSpellAction::GetVisualSetParam(index);
}

// Half the time per cell is charged for each unit of distance, on top of the base time, and the
// fraction is cut off. With 75 per cell, distance 3 and base 500, 75 * 3 / 2 = 112.5 becomes 112,
// giving 612.
LONG CSpellAction_WormDig::TravelTime(float distance) const {
  const float product = static_cast<float>(m_iTimePerCell) * distance / 2.0f;
  return m_iBaseTime + static_cast<LONG>(product);
}

// Serves both the estimate and the real cast. The destination is worked out the same way for both;
// an estimate then reports its result and stops, while a real cast hangs the digging item on the
// caster and adjusts the lifetimes. The caster itself is not moved here.
void CSpellAction_WormDig::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  const bool carryingOut = IsCarryingOut(pContext);
  SEntity* target = GetTargetEntity(pContext);
  MapPos destination;
  // Aiming at oneself means changing level. The upper level is preferred and the lower one is used
  // when there is no upper one.
  if (target == caster) {
    SEntity* level = GetUpperLevel(caster);
    if (level == nullptr) level = GetLowerLevel(caster);
    if (level == nullptr) {
      if (carryingOut)
        DigPostImpossible(caster);
      else
        SetContextResult(pContext, 0);
      RecordSpellFailure(kSpellFailureNoLevel);
      return;
    }
    // The cell is kept and the map exchanged, so the caster comes out directly above or below
    // where it stood.
    destination = caster->mpPos;
    destination.eidMap = level->Id;
    destination.FloatFromCell();
  } else if (target != nullptr) {
    destination = target->mpPos;
  } else {
    return;
  }
  // The wanted cell is used as it is when the caster can stand there; otherwise the nearby cells
  // are searched. A target standing on its own cell is a typical reason for the search.
  if (!DigCanStandAt(caster, destination)) {
    MapPos found;
    if (!DigFindCell(caster, destination, &found)) {
      RecordSpellFailure(kSpellFailureNoDestination);
      if (carryingOut) DigPostImpossible(caster);
      return;
    }
    destination = found;
  }
  if (!carryingOut) {
    SetContextResult(pContext, 1);
    CountEstimate(pContext);
    return;
  }
  if (g_pCAOnTrigger == nullptr) return;
  const WORD itemIndex = GetEntityTypeIndexByUniqueId(kDiggingItemUid);
  const SEntityType* itemType = itemIndex != 0 ? GetPlayerEntityType(itemIndex, caster->Owner) : nullptr;
  if (itemType == nullptr) return;
  // Copied before the item is added, so the journey is measured from where the caster stood at the
  // cast.
  const MapPos start = caster->mpPos;
  _EntityTriggerElement* item =
      g_pCAOnTrigger->AddItemTrigger(caster, itemType, caster->Id, nullptr, BuildDiggingChain(destination, m_avs));
  if (item == nullptr) return;
  LONG travel = TravelTime(MapPos::CellDistance(start, destination));
  if (!destination.eidMap.SameEntity(start.eidMap)) travel += m_iLevelChangeTime;
  // The sum is signed, so a negative travel time ends at kDigShortestLifetime instead of turning
  // into a huge unsigned duration. An item duration of 1000 and a travel of 800 give 1800,
  // provided that is above the minimum.
  const LONG lifetime = static_cast<LONG>(item->m_dwDuration) + travel;
  item->m_dwDuration = lifetime > static_cast<LONG>(kDigShortestLifetime) ? static_cast<DWORD>(lifetime)
                                                                           : kDigShortestLifetime;
  // The show lengths are added after the digging item's lifetime is set, because SwitchOn
  // lengthens that item by its own show. They count just for the reserved item below.
  travel += static_cast<LONG>(DigShowLength(m_avs[kDigVisualIn]) + DigShowLength(m_avs[kDigVisualOut]));
  _EntityTriggerElement* reserved = g_pCAOnTrigger->FindEntityTrigger(caster, kDigReservedItemUid);
  // A duration of zero is left at zero; adding the travel time would turn it into a limited one.
  if (reserved != nullptr && reserved->m_dwDuration != 0)
    reserved->m_dwDuration = static_cast<DWORD>(static_cast<LONG>(reserved->m_dwDuration) + travel);
}

// ---- CSpellAction_WormDiging

CSpellAction_WormDiging::CSpellAction_WormDiging(const CSpellAction_WormDiging& other)
    : CToggleSpellAction(other), m_Lock(other.m_Lock), m_Destination(other.m_Destination) {
  for (int i = 0; i < kDigVisualCount; ++i) m_avs[i] = other.m_avs[i];
}

void CSpellAction_WormDiging::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  m_Lock.Save(stream);
  SaveImageMapPos(stream, m_Destination);
  for (SVisualSet& set : m_avs) set.Serialize(stream);
}

_VirtualStruct* CSpellAction_WormDiging::Create(CXxxMemStream& stream) {
  // Lock, entity id and position take 4 + 8 + 26 = 38 bytes and are checked together. They are
  // read before the action is made, so just the visual sets need the catch below.
  stream.EnsureReadable(4 + kDigIdBytes + kDigMapPosBytes);
  SEntityLockState lock;
  lock.Load(stream);
  const MapPos destination = LoadImageMapPos(stream);
  auto* diging = XxxNewStruct<CSpellAction_WormDiging>(0);
  diging->m_Lock = lock;
  diging->m_Destination = destination;
  try {
    DigLoadSets(stream, diging->m_avs);
  } catch (...) {
    diging->Delete();
    throw;
  }
  return diging;
}

SVisualSet* CSpellAction_WormDiging::GetVisualSetParam(int index) {
  return index >= 0 && index < kDigVisualCount ? &m_avs[index] : CToggleSpellAction::GetVisualSetParam(index);
}

// Locks the entity and makes it immune, also when a loaded game attaches the toggle again. The
// show and the item's timing are set up on a fresh dig alone; repeating them after a load would
// lengthen the digging item a second time.
void CSpellAction_WormDiging::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  m_Lock.Lock(pEntity, kDigLockFlags);
  DigSetImmunity(pEntity, true);
  // Attached again by a loaded game: the digging item's lifetime and
  // interval and the shown visual are in the saved items already.
  if (g_bLoadingGameState) return;
  DWORD length = DigShowLength(m_avs[kDigVisualIn]);
  // DigShowLength gives 0 for a set without an animation, so the default length is what the item
  // is shown for in that case.
  if (length == 0) length = kDigDefaultShowMs;
  // Taken before the show item is added, so that the interval and the extra duration go to the
  // digging item and not to the one made in between.
  _EntityTriggerElement* digging = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->m_pCurrentTrigger : nullptr;
  DigShowThroughItem(pEntity, length);
  if (digging != nullptr) {
    digging->m_iInterval = static_cast<LONG>(length);
    digging->m_dwDuration += length;
  }
}

// Takes the entity out of the world while it is underway: out of its areas, its footprint, the
// cells and its sight marks. The entity still exists afterwards, and SwitchOff brings it back.
void CSpellAction_WormDiging::Apply(SActionContext* pContext) {
  // The interval that SwitchOn set to the show's length has done its work with this run and is
  // cleared.
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_pCurrentTrigger != nullptr)
    g_pCAOnTrigger->m_pCurrentTrigger->m_iInterval = 0;
  SEntity* entity = DigCarrier(pContext);
  if (entity == nullptr) return;
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(entity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(entity);
  CAOnWorld::RemoveFromCells(entity);
  if (g_pCASight != nullptr) g_pCASight->ClearMarks(entity);
}

// Ends the journey. The cell is searched for anew around the destination, since the place found at
// the cast may have been taken in the meantime. If no cell is free within the range, the entity is
// killed.
void CSpellAction_WormDiging::SwitchOff(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  MapPos place;
  if (!DigFindCell(pEntity, m_Destination, &place)) {
    if (g_pCADie != nullptr) g_pCADie->ForceKill(pEntity, 0);
    return;
  }
  // The entity has to be back on the map before its sight is updated, since sight depends on where
  // it stands.
  CAOnWorld::TeleportEntity(pEntity, place);
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(pEntity);
  // The mask has one bit per owner: owner 3 sets 0x8. Owners from 32 up have no bit, and shifting
  // by that much would be undefined.
  if (CMap* map = place.GetMap(); map != nullptr && pEntity->Owner < 32) map->m_dwExploredMask |= 1u << pEntity->Owner;
  m_Lock.Unlock();
  DWORD length = DigShowLength(m_avs[kDigVisualOut]);
  if (length == 0) length = kDigDefaultShowMs;
  DigShowThroughItem(pEntity, length);
  DigSetImmunity(pEntity, false);
}

// Copies the destination and the sets into a new toggle, so the digging item does not depend on
// the CSpellAction_WormDig that started it.
_TgActionChain* BuildDiggingChain(const MapPos& destination, const SVisualSet (&sets)[kDigVisualCount]) {
  auto* diging = XxxNewStruct<CSpellAction_WormDiging>(0);
  diging->m_Destination = destination;
  for (int i = 0; i < kDigVisualCount; ++i) diging->m_avs[i] = sets[i];
  return spell_build::Wrap(diging);
}

// ---- CSpellAction_StartTrap

CSpellAction_StartTrap::CSpellAction_StartTrap(DWORD mode, const EntityId& holder, const CEntityList* entities)
    : m_dwMode(mode), m_Holder(holder) {
  // The ids are copied one by one, so the action keeps no pointer to the caller's list. A null
  // list gives an empty trap, which Create uses before it loads the saved ids.
  if (entities != nullptr)
    for (CEntityListNode* node = entities->GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      m_Entities.AddId(node->m_Id);
}

CSpellAction_StartTrap::CSpellAction_StartTrap(const CSpellAction_StartTrap& other)
    : CSpellAction(other), m_dwMode(other.m_dwMode), m_Holder(other.m_Holder) {
  // The loop cursor m_pCurrent is not taken over, because it points into the other action's list.
  for (CEntityListNode* node = other.m_Entities.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    m_Entities.AddId(node->m_Id);
}

void CSpellAction_StartTrap::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteDword(stream, m_dwMode);
  SaveImageEntityId(stream, m_Holder);
  DigSaveList(stream, m_Entities);
}

_VirtualStruct* CSpellAction_StartTrap::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(4 + kDigIdBytes);
  const DWORD mode = XxxReadDword(stream);
  const EntityId holder = LoadImageEntityId(stream);
  auto* trap = XxxNewStruct<CSpellAction_StartTrap>(0, mode, holder, nullptr);
  try {
    DigLoadList(stream, trap->m_Entities);
  } catch (...) {
    trap->Delete();
    throw;
  }
  return trap;
}

// Runs the trap for its listed entities, passing over dead ones. The mode decides what each does:
// launched entities fly to the caster's centre, firing ones get an attack order. An estimate just
// counts itself and touches no entity.
void CSpellAction_StartTrap::Apply(SActionContext* pContext) {
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  SEntity* caster = GetCaster(pContext);
  for (m_pCurrent = m_Entities.GetHead(); m_pCurrent != nullptr; m_pCurrent = CEntityList::NextOf(m_pCurrent)) {
    SEntity* entity = m_pCurrent->m_Id.Resolve();
    if (entity == nullptr) break;
    if (entity->DeadTime != 0) continue;
    if (m_dwMode == kModeLaunch) {
      // Launching needs a caster to aim at and an entity that has both world-move and trigger
      // data. One already in flight keeps its present course.
      if (caster == nullptr || g_pCAWorldMove == nullptr || entity->apData[ED_WORLDMOVE] == nullptr ||
          entity->apData[ED_ONTRIGGER] == nullptr || g_pCAWorldMove->IsFlying(entity))
        continue;
      g_pCAWorldMove->StartFlightToPoint(entity, caster->fpCenterPos.x, caster->fpCenterPos.y, caster->fpCenterPos.z,
                                         kTrapMoveMode, 0);
    } else if (m_dwMode == kModeFire) {
      CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
      if (weapon == nullptr || g_pGameServer == nullptr || g_pGameServer->GetCommandContainer() == nullptr) continue;
      Complexid ground;
      // The order is aimed at the ground where the entity itself stands. It names the weapon's
      // shell by unique id, or 0 if the weapon has none.
      ground.AssignMapPos(entity->mpPos);
      g_pGameServer->GetCommandContainer()->IssueAttack(CommandContainer::Alone(entity), entity->Owner, 0,
                                                        kTrapAttackFlags, ground,
                                                        weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0);
    }
  }
  m_pCurrent = nullptr;
}

_TgActionChain* BuildTrapChain(DWORD mode, const EntityId& holder, const CEntityList* entities) {
  return spell_build::ChainOf<CSpellAction_StartTrap>(mode, holder, entities);
}

// The attack part owns the chain. A holder without an attack part gets no trap, and nothing is
// built for it.
void SetTrap(SEntity* holder, const CEntityList* entities, DWORD mode) {
  CAttackPart* part = holder != nullptr ? CAAttack::GetAttackPart(holder) : nullptr;
  if (part == nullptr) return;
  _TgActionChain* chain = BuildTrapChain(mode, holder->Id, entities);
  // The new chain is built before the old one is deleted, so the list passed in may even be the
  // one inside the old trap.
  DeleteActionChain(&part->m_pTrapChain);
  part->m_pTrapChain = chain;
}

_TgActionChain* GetTrapChain(const SEntity* holder) {
  // The result still belongs to the attack part: callers must not delete it, and it becomes
  // invalid with the next SetTrap on this holder.
  const CAttackPart* part = holder != nullptr ? CAAttack::GetAttackPart(holder) : nullptr;
  return part != nullptr ? part->m_pTrapChain : nullptr;
}

// ---- CSpellAction_BoulderRoll

CSpellAction_BoulderRoll::CSpellAction_BoulderRoll(const CSpellAction_BoulderRoll& other)
    : CSpellAction(other), m_fLimit(other.m_fLimit), m_fPerHit(other.m_fPerHit), m_fDealt(other.m_fDealt) {
  for (CEntityListNode* node = other.m_Hit.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    m_Hit.AddId(node->m_Id);
}

void CSpellAction_BoulderRoll::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  stream.Write(&m_fLimit, 4);
  stream.Write(&m_fPerHit, 4);
  stream.Write(&m_fDealt, 4);
  // The damage dealt so far and the entities already hit are saved too, so a loaded boulder
  // neither starts its limit afresh nor strikes the same entity twice.
  DigSaveList(stream, m_Hit);
}

_VirtualStruct* CSpellAction_BoulderRoll::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(12);
  auto* boulder = XxxNewStruct<CSpellAction_BoulderRoll>(0);
  try {
    stream.Read(&boulder->m_fLimit, 4);
    stream.Read(&boulder->m_fPerHit, 4);
    stream.Read(&boulder->m_fDealt, 4);
    DigLoadList(stream, boulder->m_Hit);
  } catch (...) {
    boulder->Delete();
    throw;
  }
  return boulder;
}

void CSpellAction_BoulderRoll::Apply(SActionContext* pContext) {
  SEntity* boulder = GetCaster(pContext);
  if (boulder == nullptr || boulder->DeadTime != 0) return;
  MapPos ahead = boulder->mpPos;
  // Direction 0 looks along positive y and 90 along positive x: from (10, 20) with direction 90
  // the point tested is (11, 20). The cell is then taken from the float position by rounding down.
  ahead.fp.x = boulder->fpPos.x + SinDeg(boulder->Dir) * kBoulderLookAhead;
  ahead.fp.y = boulder->fpPos.y + CosDeg(boulder->Dir) * kBoulderLookAhead;
  ahead.CellFromFloatFloor();
  if (!ahead.IsInPlayableArea(0)) DigKill(boulder);
  CEntityRangeQuery query;
  query.StartAtEntity(boulder, kBoulderReach, false);
  // The entities are gathered and the query ended before anything is damaged or killed, so the
  // query does not run while the world changes under it. DeadTime is therefore looked at when each
  // one's turn comes.
  std::vector<SEntity*> touched;
  while (SEntity* entity = query.Next()) touched.push_back(entity);
  query.End();
  for (SEntity* entity : touched) {
    if (entity == boulder || entity->DeadTime != 0) continue;
    // An entity of kind 2 or 3 with a square base stops the boulder at once; those later in the
    // list are not hit.
    if ((entity->Id.kind == 2 || entity->Id.kind == 3) && entity->apData[ED_SQUAREBASE] != nullptr) {
      DigKill(boulder);
      return;
    }
    if (entity->apData[ED_MOVE] == nullptr || m_Hit.Contains(entity)) continue;
    // Noted before the damage is dealt. The boulder touches the same entity on several runs, and
    // this list keeps it to one hit each.
    m_Hit.AddEntity(entity);
    DealDamage(boulder, entity, kBoulderDamageType, m_fPerHit, 1, nullptr, 0, 0, 0);
    // Counts the nominal damage per hit, whatever the target really lost. With a limit of 100 and
    // 40 per hit the total goes 40, 80, 120, so the third hit breaks the boulder.
    m_fDealt += m_fPerHit;
    if (m_fDealt >= m_fLimit) {
      DigKill(boulder);
      return;
    }
  }
}

// ---- CSpellAction_VerticalSight

void CSpellAction_VerticalSight::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteDword(stream, m_Upper.dwValue);
  XxxWriteDword(stream, m_Upper.dwUniqueId);
  XxxWriteDword(stream, m_Lower.dwValue);
  XxxWriteDword(stream, m_Lower.dwUniqueId);
  SaveImageEntityId(stream, m_UpperSight);
  SaveImageEntityId(stream, m_LowerSight);
}

_VirtualStruct* CSpellAction_VerticalSight::Create(CXxxMemStream& stream) {
  // The record is four dwords and two ids with nothing of variable length after them, so it is
  // checked once, before the action is made.
  stream.EnsureReadable(kRecordBytes);
  auto* sight = XxxNewStruct<CSpellAction_VerticalSight>(0);
  sight->m_Upper.dwValue = XxxReadDword(stream);
  sight->m_Upper.dwUniqueId = XxxReadDword(stream);
  sight->m_Lower.dwValue = XxxReadDword(stream);
  sight->m_Lower.dwUniqueId = XxxReadDword(stream);
  sight->m_UpperSight = LoadImageEntityId(stream);
  sight->m_LowerSight = LoadImageEntityId(stream);
  return sight;
}

namespace {

void SightRemove(EntityId& id) {
  if (SEntity* entity = id.Resolve(); entity != nullptr && g_pCADie != nullptr) g_pCADie->ForceKill(entity, 0);
  // The id is cleared even if the entity was already gone, so that SightMake starts from an empty
  // one.
  id = EntityId();
}

void SightMake(EntityId& id, const SActionRef& type, SEntity* level, const SEntity* caster) {
  // An id that still resolves means the sight entity exists and is kept, which lets Apply run
  // repeatedly without making more. Once that entity is gone, the next run replaces it.
  if (id.Resolve() != nullptr || level == nullptr || g_pEntityManager == nullptr) return;
  WORD index = static_cast<WORD>(type.dwValue);
  // The unique id takes precedence over the stored index. If it is unknown, the index becomes 0
  // and no entity is made.
  if (type.dwUniqueId != 0) index = GetEntityTypeIndexByUniqueId(type.dwUniqueId);
  SEntity* made = index != 0 ? g_pEntityManager->CreateEntity(CSpellAction_VerticalSight::kSightCreateKind, level,
                                                             caster->mpPos.sp, index, caster->Owner, nullptr, 0,
                                                             nullptr, nullptr, 0.0f)
                             : nullptr;
  id = made != nullptr ? made->Id : EntityId();
}

}  // namespace

void CSpellAction_VerticalSight::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  // The sight entities stand on the caster's cell of the other levels and do not follow it. They
  // are removed while it moves and made again at the new cell by the first run after it stops.
  if (g_pCAMove != nullptr && g_pCAMove->IsMoving(caster)) {
    SightRemove(m_UpperSight);
    SightRemove(m_LowerSight);
    return;
  }
  SightMake(m_UpperSight, m_Upper, GetUpperLevel(caster), caster);
  SightMake(m_LowerSight, m_Lower, GetLowerLevel(caster), caster);
}

void XxxRegisterDiggingBuilders() {
  // Just these three actions can be named by number in an action tree. The digging toggle and the
  // trap action are built in code, by BuildDiggingChain and BuildTrapChain.
  SetActionElementCreator(10209, &spell_build::KeepingDefinition<&BuildWormDig>);
  SetActionElementCreator(10226, &spell_build::KeepingDefinition<&BuildBoulderRoll>);
  SetActionElementCreator(10227, &spell_build::KeepingDefinition<&BuildVerticalSight>);
}
