/*
 * Keeps named groups of entities as campaign data: saving writes matching entities as consecutive
 * records into a byte buffer, loading makes them again at a point, and copying puts buffer and
 * count under another name. The items belong to the global trigger component; saving and copying
 * make a missing one, loading does not. An item's count must agree with the records in its buffer,
 * since loading reads that many from the front. The trigger actions at the end read their
 * parameters and call these functions.
 */
#include "triggers/TriggerEntityGroups.h"

#include <memory>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

TriggerCampaignDataItem* FindEntityGroup(const char* name) {
  return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->FindCampaignData(name) : nullptr;
}

namespace {

TriggerCampaignDataItem* FindOrMakeEntityGroup(const char* name) {
  if (g_pScenarioTriggers == nullptr) return nullptr;
  if (TriggerCampaignDataItem* item = g_pScenarioTriggers->FindCampaignData(name)) return item;
  auto item = std::make_unique<TriggerCampaignDataItem>();
  item->strName = name;
  // The list owns the item from here on and the caller only borrows it. The item has its own place
  // on the heap, so the pointer stays valid when the list grows.
  g_pScenarioTriggers->m_CampaignData.push_back(std::move(item));
  return g_pScenarioTriggers->m_CampaignData.back().get();
}

// A unit made at the point moves to the nearest place free for it that
// the path finder finds; a unit that cannot move, or for which no place
// is found, stays at the point.
void MoveToFreePlace(SEntity* entity) {
  MovePart* move = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(entity) : nullptr;
  MapPos spot;
  if (move == nullptr || g_pPathFinder == nullptr || !g_pPathFinder->FindFreeSpot(&spot, entity, entity->mpPos))
    return;
  Complexid target;
  target.AssignMapPos(spot);
  move->Teleport(target, false);
}

// Ends what a refused record left of an entity: every record in use whose
// unique number was handed out after the mark.
void RemoveEntitiesAfter(DWORD uniqueMark) {
  SEntity* table = g_pEntityManager->GetTable();
  for (DWORD slot = 1; slot <= g_pEntityManager->GetHighestSlot(); ++slot) {
    SEntity* entity = &table[slot];
    // Unique numbers rise as entities are made: with a mark of 500, entity 500 stays and entity
    // 501 is ended.
    if (entity->Id.uqId <= uniqueMark) continue;
    if (g_pCADie != nullptr)
      g_pCADie->Remove(entity, 0);
    else
      g_pEntityManager->ReleaseEntitySlot(entity);
  }
}

}  // namespace

LONG TriggerSaveEntityGroup(const char* name, BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG,
                            bool append) {
  TriggerCampaignDataItem* item = FindOrMakeEntityGroup(name != nullptr ? name : "");
  if (item == nullptr || g_pEntityManager == nullptr) return 0;
  // The old content goes before the loop runs, so a save that matches nothing leaves an empty
  // group under the name.
  if (!append) {
    item->data.clear();
    item->iCount = 0;
  }
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  CWorldStream stream(1);
  const LONG stored = ForEachEntityInLocation(selection, location, [&stream](SEntity* entity) {
    g_pEntityManager->SaveEntity(entity, stream, true);
    // Every selected entity is accepted, so the loop's result equals the number of records
    // written.
    return true;
  });
  const std::vector<BYTE>& bytes = stream.GetBuffer();
  item->data.insert(item->data.end(), bytes.begin(), bytes.end());
  // Bytes and count must grow together: 4 records held and 3 appended make 7, with the older ones
  // in front.
  item->iCount += stored;
  return stored;
}

LONG LoadEntityGroupRecords(const TriggerCampaignDataItem& item, const MapPos& point) {
  // A place on no map (a location that names nothing) takes no units.
  if (g_pEntityManager == nullptr || item.iCount <= 0 || item.data.empty() || point.eidMap.Resolve() == nullptr)
    return 0;
  CWorldStream stream(3, item.data.data(), item.data.size());
  LONG made = 0;
  for (LONG i = 0; i < item.iCount; ++i) {
    // Taken anew for each record, so a failure ends only what that record made and spares the
    // entities of earlier ones.
    const DWORD mark = g_pEntityManager->GetUniqueCounter();
    try {
      // A count higher than the records present ends in the same exception as a damaged record,
      // and both leave through the handler below.
      if (stream.GetRemaining() == 0) throw CXxxException(XXX_E_BADFORMAT);
      SEntity* entity = g_pEntityManager->LoadEntityAt(stream, point);
      // Clears any scenario id the record brought along, so a group loaded twice does not give two
      // entities one id.
      entity->dwScenarioId = 0;
      // All records are made at the same point; without this step the units would stand on top of
      // each other.
      MoveToFreePlace(entity);
      ++made;
    } catch (const CXxxException&) {
      RemoveEntitiesAfter(mark);
      XxxLog("Entity group \"%s\": record %d of %d cannot be made; the %d before it stay\n",
             item.strName.GetText(), static_cast<int>(i + 1), static_cast<int>(item.iCount), static_cast<int>(made));
      // Records follow one another without an index, so after a failed one the start of the next
      // is unknown. If record 3 of 5 fails, two entities stay and 2 is returned.
      break;
    }
  }
  return made;
}

LONG TriggerLoadEntityGroup(const char* name, const TriggerLocation& location) {
  const TriggerCampaignDataItem* item = FindEntityGroup(name);
  return item != nullptr ? LoadEntityGroupRecords(*item, location.mpPos) : 0;
}

void TriggerCopyEntityGroup(const char* source, const char* destination) {
  const TriggerCampaignDataItem* from = FindEntityGroup(source);
  // Leaves before the destination is looked up, so a missing source neither makes a group nor
  // empties one.
  if (from == nullptr) return;
  TriggerCampaignDataItem* to = FindOrMakeEntityGroup(destination != nullptr ? destination : "");
  if (to == nullptr || to == from) return;
  to->iCount = from->iCount;
  to->data = from->data;
}

// ---- Elements.

void TrigActionSaveEntityGroup::ParseParams(ParamCursor& cursor) {
  cursor.Expect("ID:").ReadQuoted(m_szGroup, kEntityGroupNameSize).Expect("Owner:").ReadInt(m_iOwner);
  cursor.Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  cursor.Expect("amount:").ReadInt(m_iAmount).Expect("bAppend:").ReadInt(m_iAppend);
  // The text gives the unique type id, but the selection works with the table index, so it is
  // translated once, when the line is read.
  m_iTypeIndex = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iTypeId));
}

void TrigActionSaveEntityGroup::Execute() {
  RandomPointInTriggerLocation(m_Location);
  // Owner codes are single bytes: 254 passes unchanged, while 256 would become 0.
  TriggerSaveEntityGroup(m_szGroup, static_cast<BYTE>(m_iOwner & 0xFF), m_iTypeIndex, m_Location, m_iAmount,
                         m_iAppend != 0);
}

void TrigActionSaveEntityGroup::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szGroup, kEntityGroupNameSize);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iAmount, &m_iAppend})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

template <LONG Id>
void TrigActionPlaceEntityGroup<Id>::ParseParams(ParamCursor& cursor) {
  cursor.ReadQuoted(m_szGroup, kEntityGroupNameSize).Expect("To").ReadLocation(m_Location);
}

template <LONG Id>
void TrigActionPlaceEntityGroup<Id>::Execute() {
  // Must run before the load, which takes its point from the location.
  RandomPointInTriggerLocation(m_Location);
  if constexpr (Id == 122) TriggerLoadEntityGroup(m_szGroup, m_Location);
}

template <LONG Id>
void TrigActionPlaceEntityGroup<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szGroup, kEntityGroupNameSize);
  SerializeTriggerLocation(stream, m_Location);
}

// The member templates are defined in this source file, so each id in use needs its explicit
// instantiation here; without it the program would not link.
template class TrigActionPlaceEntityGroup<122>;
template class TrigActionPlaceEntityGroup<157>;

void TrigActionCopyEntityGroup::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Source:").ReadQuoted(m_szSource, kEntityGroupCopyNameSize);
  cursor.Expect("Dest:").ReadQuoted(m_szDestination, kEntityGroupCopyNameSize);
}

void TrigActionCopyEntityGroup::Execute() { TriggerCopyEntityGroup(m_szSource, m_szDestination); }

void TrigActionCopyEntityGroup::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The destination goes before the source, the reverse of the order in the trigger text; swapping
  // the two would exchange the names in stored data.
  SerializeTriggerChars(stream, m_szDestination, kEntityGroupCopyNameSize);
  SerializeTriggerChars(stream, m_szSource, kEntityGroupCopyNameSize);
}
