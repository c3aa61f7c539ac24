// The map part's saved state: the path state, lands, pending cells, land
// maps and the slot-12 player's spot tables.
#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIFieldExpSpots.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {

// A labelled map's words as read, before they are applied.
struct SAISavedLandMap {
  EntityId id;
  // Points into the live land map. The words wait beside it until the whole state has been read,
  // so a failed read leaves the map's labels alone.
  DWORD* pTarget;
  std::vector<DWORD> words;
};

// The bytes of the smallest spot: index, a map position's byte count,
// two entity ids and the two values.
constexpr DWORD kSpotMinBytes = 4 + 4 + 2 * kAIEntityIdBytes + 8;

}  // namespace

// Saves or reads the state in one fixed order: path state, lands, pending cells, land maps, views,
// then the flagged spot tables and field object. Both halves spell out that order, so a change to
// one needs the same change in the other. Saving a player without a map part writes the same
// layout with zeros and empty lists.
void CAIP_Map::SerializeTail(CXxxMemStream& stream, CAIPlayer* player) {
  CAIP_Map* map = AIGetMapPart(player);
  if (stream.IsSaving()) {
    // The path state a threat-aware query left (its timer is statistics).
    BYTE crossed = map != nullptr ? map->m_PathState.bCrossedOldPath : 0;
    DWORD stamp = map != nullptr ? map->m_PathState.dwFrameStamp : 0;
    SerializeValue(stream, crossed);
    SerializeValue(stream, stamp);
    // Lands merged away, whose number is 0, are written too: land n sits at index n - 1, and
    // leaving one out would shift all the lands behind it.
    const DWORD lands = map != nullptr ? static_cast<DWORD>(map->m_Lands.size()) : 0;
    AISerializeCount(stream, lands, kSavedLandLimit, kLandRecordBytes, XXX_E_STREAMREAD);
    for (DWORD i = 0; i < lands; ++i) {
      SAILand land = map->m_Lands[i];
      SerializeValue(stream, land.dwNumber);
      SerializeValue(stream, land.dwCellCount);
      for (DWORD& word : land.adwFar) SerializeValue(stream, word);
      for (DWORD& word : land.adwWords) SerializeValue(stream, word);
    }
    const DWORD pending = map != nullptr ? static_cast<DWORD>(map->m_PendingLandCells.size()) : 0;
    AISerializeCount(stream, pending, kSavedPendingLimit, 4, XXX_E_STREAMREAD);
    for (DWORD i = 0; i < pending; ++i) {
      MapPos pos = map->m_PendingLandCells[i];
      AISerializeMapPos(stream, pos);
    }
    // Only the maps whose land maps are there.
    std::vector<EntityId> ids;
    if (map != nullptr)
      for (const EntityId& id : map->m_LandMapIds) {
        MapPos on;
        on.eidMap = id;
        LONG w = 0;
        LONG d = 0;
        // The loop below reads through this pointer without another test, and the reading half
        // refuses a map that has no land map, so such ids must be left out here.
        if (map->LandMapOf(on, &w, &d) != nullptr) ids.push_back(id);
      }
    AISerializeCount(stream, static_cast<DWORD>(ids.size()), kSavedLandMapLimit, kAIEntityIdBytes + 8,
                     XXX_E_STREAMREAD);
    for (EntityId id : ids) {
      MapPos on;
      on.eidMap = id;
      LONG w = 0;
      LONG d = 0;
      const DWORD* words = map->LandMapOf(on, &w, &d);
      AISerializeEntityId(stream, id);
      DWORD width = static_cast<DWORD>(w);
      DWORD depth = static_cast<DWORD>(d);
      SerializeValue(stream, width);
      SerializeValue(stream, depth);
      // Row by row, as the cells are indexed: on a map 4 wide and 3 deep, 12 words follow and cell
      // (1, 2) is word 9.
      for (std::size_t i = 0; i < static_cast<std::size_t>(width) * depth; ++i) XxxWriteDword(stream, words[i]);
    }
    // The player's views of the tables as it took them.
    for (int race = 0; race < CAISpotTables::kRaceCount; ++race) {
      const CAISpotView* view = map != nullptr ? &map->m_aViews[race] : nullptr;
      DWORD count = view != nullptr ? view->GetCount() : 0;
      DWORD typeIndex = view != nullptr ? view->GetTypeIndex() : 0;
      DWORD uniqueId = view != nullptr ? view->GetUniqueId() : 0;
      SerializeValue(stream, count);
      SerializeValue(stream, typeIndex);
      SerializeValue(stream, uniqueId);
    }
    // The tables are shared by all players, so they go out once, with the player in kSpotSlot. The
    // others save only their views.
    BYTE spots = map != nullptr && player->GetSlot() == kSpotSlot ? 1 : 0;
    SerializeValue(stream, spots);
    // The state ends here for the other players; the flag for the field object is written only
    // behind the tables, and the reading half expects it only there.
    if (spots == 0) return;
    for (int race = 0; race < CAISpotTables::kRaceCount; ++race) {
      const SAISpotTable* table = g_AISpotTables.Get(race);
      DWORD typeIndex = table->dwTypeIndex;
      DWORD uniqueId = table->dwUniqueId;
      SerializeValue(stream, typeIndex);
      SerializeValue(stream, uniqueId);
      AISerializeCount(stream, table->dwCount, kAISpotLimit, kSpotMinBytes, XXX_E_STREAMREAD);
      for (DWORD i = 0; i < table->dwCount; ++i) {
        SAISpot spot = table->spots[i];
        SerializeValue(stream, spot.dwIndex);
        AISerializeMapPos(stream, spot.mpPos);
        AISerializeEntityId(stream, spot.eidSource);
        AISerializeEntityId(stream, spot.eidGem);
        SerializeValue(stream, spot.dwFirst);
        SerializeValue(stream, spot.dwSecond);
      }
    }
    // The expansion field object, once made.
    BYTE fields = map->m_pFieldExpSpots != nullptr ? 1 : 0;
    SerializeValue(stream, fields);
    if (fields != 0) map->m_pFieldExpSpots->SerializeFields(stream);
    return;
  }

  // Read everything first; the part takes it only when all of it holds.
  // Every computer player has its map part; one made here holds nothing
  // until the read succeeds.
  if (map == nullptr && player != nullptr) map = AIEnsureMapPart(player);
  BYTE crossed = 0;
  DWORD stamp = 0;
  SerializeValue(stream, crossed);
  SerializeValue(stream, stamp);
  // Saved as a flag, so any value but 0 and 1 means the stream does not hold this state.
  if (crossed > 1) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD landCount = AISerializeCount(stream, 0, kSavedLandLimit, kLandRecordBytes, XXX_E_STREAMREAD);
  std::vector<SAILand> lands(landCount);
  for (DWORD i = 0; i < landCount; ++i) {
    SAILand& land = lands[i];
    SerializeValue(stream, land.dwNumber);
    SerializeValue(stream, land.dwCellCount);
    for (DWORD& word : land.adwFar) SerializeValue(stream, word);
    for (DWORD& word : land.adwWords) SerializeValue(stream, word);
    // The number has to match the place, because GetLand finds land n at index n - 1. The third
    // land (i is 2) may hold 3, or 0 when it was merged into another.
    if (land.dwNumber != 0 && land.dwNumber != i + 1) throw CXxxException(XXX_E_BADFORMAT);
  }
  const DWORD pendingCount = AISerializeCount(stream, 0, kSavedPendingLimit, 4, XXX_E_STREAMREAD);
  std::vector<MapPos> pending(pendingCount);
  for (MapPos& pos : pending) AISerializeMapPos(stream, pos);
  const DWORD mapCount =
      AISerializeCount(stream, 0, kSavedLandMapLimit, kAIEntityIdBytes + 8, XXX_E_STREAMREAD);
  std::vector<SAISavedLandMap> maps(mapCount);
  for (SAISavedLandMap& saved : maps) {
    AISerializeEntityId(stream, saved.id);
    DWORD width = 0;
    DWORD depth = 0;
    SerializeValue(stream, width);
    SerializeValue(stream, depth);
    const unsigned long long cells = static_cast<unsigned long long>(width) * depth;
    if (cells * 4 > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
    // The map must be there with a land map of that size.
    MapPos on;
    on.eidMap = saved.id;
    LONG w = 0;
    LONG d = 0;
    saved.pTarget = map != nullptr ? map->LandMapOf(on, &w, &d) : nullptr;
    // The size must match exactly, since the saved words are later copied over the whole live map.
    if (saved.pTarget == nullptr || static_cast<DWORD>(w) != width || static_cast<DWORD>(d) != depth)
      throw CXxxException(XXX_E_BADFORMAT);
    // Compares with the entries already read and stops at this one, as those behind it have no id
    // yet. A map listed twice would have its words applied twice and its id entered twice.
    for (const SAISavedLandMap& other : maps) {
      if (&other == &saved) break;
      if (other.id.SameEntity(saved.id)) throw CXxxException(XXX_E_BADFORMAT);
    }
    saved.words.resize(static_cast<std::size_t>(cells));
    for (DWORD& word : saved.words) {
      word = XxxReadDword(stream);
      // A word is a land number or 0 for a cell without a label. With 2 lands, 0, 1 and 2 pass and
      // 3 is refused, so no cell names a land outside the list.
      if (word > landCount) throw CXxxException(XXX_E_BADFORMAT);
    }
  }
  // One row per race, holding count, type index and unique id in the order they were saved.
  DWORD views[CAISpotTables::kRaceCount][3] = {};
  for (auto& view : views) {
    for (DWORD& word : view) SerializeValue(stream, word);
    if (view[0] > kAISpotLimit) throw CXxxException(XXX_E_BADFORMAT);
  }
  BYTE hasSpots = 0;
  SerializeValue(stream, hasSpots);
  // Only the player in kSpotSlot may bring tables; from any other they would overwrite the ones
  // shared by all.
  if (hasSpots > 1 || (hasSpots == 1 && (player == nullptr || player->GetSlot() != kSpotSlot)))
    throw CXxxException(XXX_E_BADFORMAT);
  // Holds the tables until all checks are done, because g_AISpotTables is shared and must not be
  // left half filled by a failed read.
  struct SSavedTable {
    DWORD typeIndex = 0;
    DWORD uniqueId = 0;
    std::vector<SAISpot> spots;
  } tables[CAISpotTables::kRaceCount];
  if (hasSpots == 1)
    for (SSavedTable& table : tables) {
      SerializeValue(stream, table.typeIndex);
      SerializeValue(stream, table.uniqueId);
      const DWORD count = AISerializeCount(stream, 0, kAISpotLimit, kSpotMinBytes, XXX_E_STREAMREAD);
      table.spots.resize(count);
      for (DWORD i = 0; i < count; ++i) {
        SAISpot& spot = table.spots[i];
        SerializeValue(stream, spot.dwIndex);
        AISerializeMapPos(stream, spot.mpPos);
        AISerializeEntityId(stream, spot.eidSource);
        AISerializeEntityId(stream, spot.eidGem);
        SerializeValue(stream, spot.dwFirst);
        SerializeValue(stream, spot.dwSecond);
        // A spot's index is its position in the table, and the spots are appended in this order
        // further down.
        if (spot.dwIndex != i) throw CXxxException(XXX_E_BADFORMAT);
      }
    }
  // The field object is read into one of its own, taken with the rest.
  BYTE hasFields = 0;
  CAIFieldExpSpots* fields = nullptr;
  if (hasSpots == 1) {
    SerializeValue(stream, hasFields);
    if (hasFields > 1) throw CXxxException(XXX_E_BADFORMAT);
  }
  if (hasFields == 1) {
    // A player is certain here: hasFields can be 1 only after hasSpots was, and that was refused
    // for a null player.
    fields = AINew<CAIFieldExpSpots>(player, player);
    try {
      fields->SerializeFields(stream);
    } catch (...) {
      // Nothing else holds the new object yet, so it has to be deleted here before the error goes
      // on.
      fields->Delete();
      throw;
    }
  }

  // Without a part there is no one to take the object over. It is deleted before the throw below,
  // which would otherwise lose the last pointer to it.
  if (map == nullptr && fields != nullptr) fields->Delete();
  if (map == nullptr) {
    // A state with nothing in it is accepted without a part, as that is what saving writes for a
    // player who has none. Anything else would be lost and is refused.
    const bool anyState = crossed != 0 || stamp != 0 || landCount != 0 || pendingCount != 0 || mapCount != 0 || hasSpots != 0 || views[0][0] != 0 ||
                          views[1][0] != 0 || views[2][0] != 0;
    if (anyState) throw CXxxException(XXX_E_BADFORMAT);
    return;
  }
  map->m_PathState.bCrossedOldPath = crossed;
  map->m_PathState.dwFrameStamp = stamp;
  // The lands and the words copied below belong together, since the words are numbers into this
  // list.
  map->m_Lands = std::move(lands);
  map->m_PendingLandCells = std::move(pending);
  // The list is rebuilt from the saved maps. LabelLandFrom goes through it to renumber merged
  // lands, so each map whose words are restored has to be in it.
  map->m_LandMapIds.clear();
  for (SAISavedLandMap& saved : maps) {
    std::copy(saved.words.begin(), saved.words.end(), saved.pTarget);
    map->m_LandMapIds.push_back(saved.id);
  }
  // The tables are filled in place (the generation stays): the views of
  // the players read before this one hold.
  if (hasSpots == 1) {
    CAIFieldExpSpots* previous = map->m_pFieldExpSpots;
    // The part gets the new object before the old one is deleted, so it never points at a deleted
    // one. When the state had no field object, fields is null and the part ends up without one.
    map->m_pFieldExpSpots = fields;
    if (previous != nullptr) previous->Delete();
    for (int race = 0; race < CAISpotTables::kRaceCount; ++race) {
      g_AISpotTables.Begin(race, tables[race].typeIndex, tables[race].uniqueId);
      for (const SAISpot& spot : tables[race].spots) g_AISpotTables.Append(race, spot);
    }
  }
  // Done for every player with a part, whether or not tables came along, and after the tables have
  // been filled.
  for (int race = 0; race < CAISpotTables::kRaceCount; ++race)
    map->m_aViews[race].Restore(race, views[race][0], views[race][1], views[race][2]);
}
