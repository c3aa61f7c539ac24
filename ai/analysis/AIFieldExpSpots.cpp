/*
 * Groups the map's gold sources and gem mines into fields, each grown from one seed source by a
 * walking search. Update picks the seeds, CreateSpot runs the search through the replaceable field
 * facts, and the Add methods store record handles in the field and link each record back to it.
 * Those links decide whether a later source still needs a field of its own. Handles carry a unique
 * number, so an entry whose record has passed to another entity is recognised and left out.
 * SerializeFields saves the entries only; the links are rebuilt on reading.
 */
#include "ai/analysis/AIFieldExpSpots.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "ai/analysis/AIMapPart.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AISave.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// The world's reach, the path finder's reach query: the cells a walker of
// the race's worker type (the player's entity type number 3; the first
// walking class without one) reaches from the seed's position within the
// limit, in the order the query reaches them; each reached map cell shows
// the entities of its world-grid cell and of the four beside it (a source
// or a mine is met from the cells around its footprint). The query's cost
// counts map cells, two to a world cell: its limit is twice the AI's.
constexpr BYTE kReachCellTest = 2;
constexpr int kAIWorkerTypeNumber = 3;

// The state of one reach query. It lives on the stack of GameReach and the query gets a plain
// pointer to it, so it serves only while that call runs.
struct SReach {
  CWorldAttribute* pWorld = nullptr;
  void (*pfnVisit)(SEntity*, void*) = nullptr;
  void* pContext = nullptr;
  // The world cells shown already, each once.
  std::unordered_set<DWORD> shown;
};

void ReachVisitWorldCell(SReach& reach, LONG x, LONG y) {
  // The row goes in the high half and the column in the low half: cell (3, 5) gives 0x00050003.
  // The casts to WORD keep a negative column, such as -1, from spilling into the row's bits.
  const DWORD key = (static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x);
  // The cell is marked before it is opened, so one that cannot be opened is not tried again
  // either.
  if (!reach.shown.insert(key).second) return;
  CCellQuery cell;
  if (!cell.Begin(reach.pWorld, x, y)) return;
  std::vector<SEntity*> standing;
  while (SEntity* entity = cell.Next()) standing.push_back(entity);
  cell.End();
  // Visited after the walk: a visit may change what stands there.
  for (SEntity* entity : standing) reach.pfnVisit(entity, reach.pContext);
}

void ReachOnCell(void* data, CMapGrid* /*grid*/, LONG x, LONG y) {
  auto& reach = *static_cast<SReach*>(data);
  // The cell itself and its four direct neighbours, no diagonals. Map cells (10, 6) and (11, 7)
  // both halve to world cell (5, 3), so the repeats this causes are dropped by the shown set.
  static constexpr LONG kAround[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (const auto& d : kAround) ReachVisitWorldCell(reach, (x >> 1) + d[0], (y >> 1) + d[1]);
}

void GameReach(CAIPlayer* player, SEntity* seed, float limit, void (*visit)(SEntity*, void*), void* context) {
  if (seed == nullptr || visit == nullptr || g_pPathCore == nullptr) return;
  SReach reach;
  reach.pWorld = GetMapPosWorld(seed->mpPos);
  reach.pfnVisit = visit;
  reach.pContext = context;
  if (reach.pWorld == nullptr) return;
  const SEntityType* worker = player != nullptr ? GetPlayerEntityType(kAIWorkerTypeNumber, player->GetSlot()) : nullptr;
  BYTE moveClass = 0;
  // The worker's move shell decides its class when it has one, otherwise its terrain index does. A
  // number with no move class behind it falls back to class 0 below.
  if (worker != nullptr)
    moveClass = worker->MoveShell != nullptr ? worker->MoveShell->cMoveType : static_cast<BYTE>(worker->cTerrainIndex);
  const SMoveClass* walker = GetMoveClass(moveClass);
  if (walker == nullptr) {
    moveClass = 0;
    walker = GetMoveClass(0);
  }
  // The seed is the query's searcher: the cells it stands on do not stop
  // the walk out of them.
  StartPathQuery(seed, nullptr, nullptr, nullptr, &ReachOnCell, &reach, kReachCellTest, 0, 2.0f * limit, 0,
                 moveClass, walker != nullptr ? walker->ucLayer : 0, 0, 0, 0, &seed->mpPos, nullptr);
}

// Without a garrison test every entity of resource kind 0 counts as a gold source, while
// GameIsGemMine answers false in that case, as a mine must be shown to have a garrison.
bool GameIsGoldSource(const SEntity* entity) {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  return entity != nullptr && facts.pfnResourceKind != nullptr && facts.pfnResourceKind(entity) == 0 &&
         (facts.pfnIsGarrisonHost == nullptr || !facts.pfnIsGarrisonHost(entity));
}

bool GameIsGemMine(const SEntity* entity) {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  return entity != nullptr && facts.pfnResourceKind != nullptr && facts.pfnResourceKind(entity) == 3 &&
         facts.pfnIsGarrisonHost != nullptr && facts.pfnIsGarrisonHost(entity);
}

const SAIFieldFacts g_DefaultFieldFacts{&GameReach, &GameIsGoldSource, &GameIsGemMine};
const SAIFieldFacts* g_pFieldFacts = &g_DefaultFieldFacts;

// The record's slot can be taken over by another entity, so a filled record is not enough: its
// unique number must still be the one the handle was made with.
bool HandleIsCurrent(const SAIEntityHandle& handle) {
  return handle.pRecord != nullptr && handle.pRecord->pEntity != nullptr &&
         handle.pRecord->hSelf.dwUnique == handle.dwUnique && handle.pRecord->IsCurrent();
}

}  // namespace

// Only the pointer is kept, so the caller's facts must outlive their use. It is never null, which
// lets AIFieldFacts return a reference unchecked.
void AISetFieldFacts(const SAIFieldFacts* facts) { g_pFieldFacts = facts != nullptr ? facts : &g_DefaultFieldFacts; }

const SAIFieldFacts& AIFieldFacts() { return *g_pFieldFacts; }

CAIFieldExpSpots::~CAIFieldExpSpots() {
  std::vector<CSpot*> spots;
  // The list and the links are emptied before the first delete, so a look-up made during the
  // deletes finds no field instead of one already gone.
  spots.swap(m_Spots);
  m_Links.clear();
  for (CSpot* spot : spots) spot->Delete();
}

// A record has at most one link. Linking it again overwrites both the number and the field, so the
// last field to take a record is the one GetFieldOf names.
void CAIFieldExpSpots::Link(const SAIEntity* record, CSpot* spot) {
  for (SLink& link : m_Links)
    if (link.hRecord.pRecord == record) {
      link.hRecord.dwUnique = record->hSelf.dwUnique;
      link.pSpot = spot;
      return;
    }
  m_Links.push_back({{const_cast<SAIEntity*>(record), record->hSelf.dwUnique}, spot});
}

CAIFieldExpSpots::CSpot* CAIFieldExpSpots::GetFieldOf(const SAIEntity* record) const {
  if (record == nullptr) return nullptr;
  // A link with an old unique number answers null, so a new source in a reused record is treated
  // as having no field, and Link then renews that same entry.
  for (const SLink& link : m_Links)
    if (link.hRecord.pRecord == record) return link.hRecord.dwUnique == record->hSelf.dwUnique ? link.pSpot : nullptr;
  return nullptr;
}

void CAIFieldExpSpots::Update() {
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  const CAIP* sources = manager != nullptr ? manager->GetResPlanner3() : nullptr;
  if (sources == nullptr) return;
  const SAIFieldFacts& facts = AIFieldFacts();
  // The list is copied first: a field's search may not change it, but the
  // walk must not depend on that.
  std::vector<CAIE*> elements;
  for (const _VElement* node = sources->GetElements().head; node != nullptr; node = node->next)
    if (CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement) elements.push_back(element);
  // Each CreateSpot links what its search meets, so the order of the list decides the seeds. If A
  // reaches B but not C, then A starts a field, B is skipped and C starts its own. Existing fields
  // are kept, so repeated calls only add.
  for (CAIE* element : elements) {
    SAIEntity* record = element->GetRecord();
    if (record == nullptr || GetFieldOf(record) != nullptr) continue;
    if (facts.pfnIsGoldSource == nullptr || !facts.pfnIsGoldSource(element->GetEntity())) continue;
    CreateSpot(element);
  }
}

// The seed is taken without asking whether it is a gold source; Update has tested that. The field
// is stored before the search, so it stays, holding the seed alone, when there is nothing to
// search with.
void CAIFieldExpSpots::CreateSpot(CAIE* seed) {
  if (seed == nullptr || seed->GetRecord() == nullptr) return;
  auto* spot = AINew<CSpot>(m_pAIPlayer, m_pAIPlayer);
  m_Spots.push_back(spot);
  AddSource(spot, seed);
  SEntity* seedEntity = seed->GetEntity();
  const SAIFieldFacts& facts = AIFieldFacts();
  if (seedEntity == nullptr || facts.pfnReach == nullptr) return;
  // The entities met, each once: the seed is marked before the search.
  struct SSearch {
    // The visitor is a plain function pointer and cannot capture, so all it needs travels in this
    // struct through the context argument.
    CAIFieldExpSpots* self;
    CSpot* spot;
    const SAIFieldFacts* facts;
    std::vector<const SEntity*> marked;
  } search{this, spot, &facts, {seedEntity}};
  facts.pfnReach(
      m_pAIPlayer, seedEntity, kReachLimit,
      [](SEntity* entity, void* context) {
        auto& s = *static_cast<SSearch*>(context);
        // The world's own reach shows each cell once, not each entity, so repeats of an entity are
        // filtered here. Without this a source met twice would be entered twice.
        if (entity == nullptr || std::find(s.marked.begin(), s.marked.end(), entity) != s.marked.end()) return;
        s.marked.push_back(entity);
        if (s.facts->pfnIsGoldSource != nullptr && s.facts->pfnIsGoldSource(entity))
          s.self->AddSourceOfEntity(s.spot, entity);
        else if (s.facts->pfnIsGemMine != nullptr && s.facts->pfnIsGemMine(entity))
          s.self->AddMine(s.spot, entity);
      },
      &search);
}

void CAIFieldExpSpots::AddSource(CSpot* spot, CAIE* element) {
  SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
  if (spot == nullptr || record == nullptr) return;
  // No check is made for another field that already holds the record. A source within reach of two
  // seeds is listed in both fields, and its link names the later one.
  spot->m_Sources.push_back({record->hSelf});
  Link(record, spot);
}

void CAIFieldExpSpots::AddSourceOfEntity(CSpot* spot, SEntity* entity) {
  SAIEntity* record = entity != nullptr && m_pAIPlayer != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
  // An entity that the player has no record or no resource source element for is passed over, even
  // when the facts call it a gold source.
  if (record == nullptr || record->apElements[eAIElementResourceSource] == nullptr) return;
  AddSource(spot, record->apElements[eAIElementResourceSource]);
}

void CAIFieldExpSpots::AddMine(CSpot* spot, SEntity* entity) {
  SAIEntity* record = entity != nullptr && m_pAIPlayer != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
  if (spot == nullptr || record == nullptr || record->apElements[eAIElementResourceSource] == nullptr) return;
  spot->m_Mines.push_back({record->hSelf});
  Link(record, spot);
}

std::vector<SAIExpansionField> CAIFieldExpSpots::GetExpansionFields() const {
  std::vector<SAIExpansionField> fields;
  fields.reserve(m_Spots.size());
  for (const CSpot* spot : m_Spots) {
    SAIExpansionField field;
    for (const CField& source : spot->GetSources())
      if (HandleIsCurrent(source.hRecord)) field.goldSources.push_back(source.hRecord.pRecord->pEntity);
    // A field is added even when none of its sources is current any more, so entry i always
    // belongs to m_Spots[i].
    fields.push_back(std::move(field));
  }
  return fields;
}

void CAIFieldExpSpots::SerializeFields(CXxxMemStream& stream) {
  auto idOf = [](const SAIEntityHandle& handle) {
    EntityId id;
    if (handle.pRecord != nullptr) {
      id = handle.pRecord->eid;
      // The number comes from the handle and not from the record, so an entry that was out of date
      // when saved is still out of date when read.
      id.uqId = handle.dwUnique;
    }
    return id;
  };
  if (stream.IsSaving()) {
    // The 8 is the least a field can take up: two u32 counts with no entries behind them.
    AISerializeCount(stream, static_cast<DWORD>(m_Spots.size()), kSavedFieldLimit, 8, XXX_E_STREAMREAD);
    for (const CSpot* spot : m_Spots)
      for (const std::vector<CField>* entries : {&spot->m_Sources, &spot->m_Mines}) {
        AISerializeCount(stream, static_cast<DWORD>(entries->size()), kAIEntityRecordCount, kAIEntityIdBytes,
                         XXX_E_STREAMREAD);
        for (const CField& entry : *entries) {
          EntityId id = idOf(entry.hRecord);
          AISerializeEntityId(stream, id);
        }
      }
    return;
  }
  SAIEntity* records = m_pAIPlayer != nullptr ? m_pAIPlayer->GetEntityRecords() : nullptr;
  const DWORD count = AISerializeCount(stream, 0, kSavedFieldLimit, 8, XXX_E_STREAMREAD);
  // Sources and mines alternate: three fields make six lists, and field 1 owns read[2] and
  // read[3].
  std::vector<std::vector<CField>> read(static_cast<std::size_t>(count) * 2);
  for (std::vector<CField>& entries : read) {
    const DWORD n = AISerializeCount(stream, 0, kAIEntityRecordCount, kAIEntityIdBytes, XXX_E_STREAMREAD);
    entries.resize(n);
    for (CField& entry : entries) {
      EntityId id;
      AISerializeEntityId(stream, id);
      // The slot number comes from the stream and indexes the record table on the next line, so it
      // is checked first.
      if (records == nullptr || id.wId >= kAIEntityRecordCount) throw CXxxException(XXX_E_BADFORMAT);
      entry.hRecord = {&records[id.wId], id.uqId};
    }
  }
  // The old fields go only now, after the last read that can throw on a bad stream; until here the
  // object is unchanged.
  std::vector<CSpot*> old;
  old.swap(m_Spots);
  m_Links.clear();
  for (CSpot* spot : old) spot->Delete();
  for (DWORD i = 0; i < count; ++i) {
    auto* spot = AINew<CSpot>(m_pAIPlayer, m_pAIPlayer);
    m_Spots.push_back(spot);
    spot->m_Sources = std::move(read[2 * i]);
    spot->m_Mines = std::move(read[2 * i + 1]);
    for (const std::vector<CField>* entries : {&spot->m_Sources, &spot->m_Mines})
      for (const CField& entry : *entries)
        if (entry.hRecord.pRecord->hSelf.dwUnique == entry.hRecord.dwUnique && entry.hRecord.dwUnique != 0)
          Link(entry.hRecord.pRecord, spot);
  }
}
