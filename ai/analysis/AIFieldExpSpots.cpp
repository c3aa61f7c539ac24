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
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// The world's reach: the path finder's wave of the cells a walker reaches
// from the seed (its radius in grid cells, twice the limit), then every
// entity of the game standing within a footprint's reach of a reached
// cell, in slot order.
constexpr BYTE kReachWaveMode = 2;
constexpr BYTE kReachWaveTest = 15;
constexpr LONG kFootprintReach = 4;

struct SCellKey {
  const void* world;
  LONG x;
  LONG y;
  bool operator==(const SCellKey& other) const { return world == other.world && x == other.x && y == other.y; }
};
struct SCellKeyHash {
  std::size_t operator()(const SCellKey& key) const {
    return std::hash<const void*>()(key.world) ^ (static_cast<std::size_t>(key.x) * 73856093u) ^
           (static_cast<std::size_t>(key.y) * 19349663u);
  }
};

SCellKey KeyOf(const MapPos& pos, LONG dx = 0, LONG dy = 0) {
  const CMapGrid* grid = pos.GetMapGrid();
  return {pos.GetWorld(), pos.sp.x + dx + (grid != nullptr ? grid->m_sOriginX : 0),
          pos.sp.y + dy + (grid != nullptr ? grid->m_sOriginY : 0)};
}

void GameReach(CAIPlayer* /*player*/, SEntity* seed, float limit, void (*visit)(SEntity*, void*), void* context) {
  if (seed == nullptr) return;
  std::unordered_set<SCellKey, SCellKeyHash> reached;
  CPlasmaPos* wave = CPlasmaPos::Init(__FILE__, __LINE__);
  if (wave == nullptr) return;
  try {
    const SMoveClass* walker = GetMoveClass(0);
    wave->Start(kReachWaveMode, seed->mpPos, nullptr, nullptr, 0, walker != nullptr ? walker->ucLayer : 0,
                kReachWaveTest, 2.0f * limit, 1, nullptr);
    MapPos cell;
    while (wave->Next(&cell)) reached.insert(KeyOf(cell));
  } catch (...) {
    CPlasmaPos::Release(wave);
    throw;
  }
  CPlasmaPos::Release(wave);
  if (reached.empty()) return;
  const SCellKey seedKey = KeyOf(seed->mpPos);
  const LONG far = static_cast<LONG>(2.0f * limit) + kFootprintReach;
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    const SCellKey at = KeyOf(entity->mpPos);
    if (at.world != seedKey.world || std::abs(at.x - seedKey.x) > far || std::abs(at.y - seedKey.y) > far) continue;
    bool near = false;
    for (LONG dy = -kFootprintReach; dy <= kFootprintReach && !near; ++dy)
      for (LONG dx = -kFootprintReach; dx <= kFootprintReach && !near; ++dx)
        near = reached.count({at.world, at.x + dx, at.y + dy}) != 0;
    if (near) visit(entity, context);
  }
}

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

bool HandleIsCurrent(const SAIEntityHandle& handle) {
  return handle.pRecord != nullptr && handle.pRecord->pEntity != nullptr &&
         handle.pRecord->hSelf.dwUnique == handle.dwUnique && handle.pRecord->IsCurrent();
}

}  // namespace

void AISetFieldFacts(const SAIFieldFacts* facts) { g_pFieldFacts = facts != nullptr ? facts : &g_DefaultFieldFacts; }

const SAIFieldFacts& AIFieldFacts() { return *g_pFieldFacts; }

CAIFieldExpSpots::~CAIFieldExpSpots() {
  std::vector<CSpot*> spots;
  spots.swap(m_Spots);
  m_Links.clear();
  for (CSpot* spot : spots) spot->Delete();
}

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
  for (CAIE* element : elements) {
    SAIEntity* record = element->GetRecord();
    if (record == nullptr || GetFieldOf(record) != nullptr) continue;
    if (facts.pfnIsGoldSource == nullptr || !facts.pfnIsGoldSource(element->GetEntity())) continue;
    CreateSpot(element);
  }
}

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
    CAIFieldExpSpots* self;
    CSpot* spot;
    const SAIFieldFacts* facts;
    std::vector<const SEntity*> marked;
  } search{this, spot, &facts, {seedEntity}};
  facts.pfnReach(
      m_pAIPlayer, seedEntity, kReachLimit,
      [](SEntity* entity, void* context) {
        auto& s = *static_cast<SSearch*>(context);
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
  spot->m_Sources.push_back({record->hSelf});
  Link(record, spot);
}

void CAIFieldExpSpots::AddSourceOfEntity(CSpot* spot, SEntity* entity) {
  SAIEntity* record = entity != nullptr && m_pAIPlayer != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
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
    fields.push_back(std::move(field));
  }
  return fields;
}

void CAIFieldExpSpots::SerializeFields(CXxxMemStream& stream) {
  auto idOf = [](const SAIEntityHandle& handle) {
    EntityId id;
    if (handle.pRecord != nullptr) {
      id = handle.pRecord->eid;
      id.uqId = handle.dwUnique;
    }
    return id;
  };
  if (stream.IsSaving()) {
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
  std::vector<std::vector<CField>> read(static_cast<std::size_t>(count) * 2);
  for (std::vector<CField>& entries : read) {
    const DWORD n = AISerializeCount(stream, 0, kAIEntityRecordCount, kAIEntityIdBytes, XXX_E_STREAMREAD);
    entries.resize(n);
    for (CField& entry : entries) {
      EntityId id;
      AISerializeEntityId(stream, id);
      if (records == nullptr || id.wId >= kAIEntityRecordCount) throw CXxxException(XXX_E_BADFORMAT);
      entry.hRecord = {&records[id.wId], id.uqId};
    }
  }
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
